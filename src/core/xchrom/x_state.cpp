/*
 * Packs a trio's offspring kind and parent order into a small role number and back, then tabulates
 * residuals by role and state. The two conversions must stay inverse, because the table is built
 * by decoding each role.
 */
#include "core/xchrom/x_state.h"

#include "core/xchrom/x_residual.h"

uint8_t x_role_of(const XTrio& who)
{
    if (who.offspring == XOffspring::untested)
        return 0;
    // Mother first adds one, so such a daughter is 3 + 1 = 4.
    const uint8_t base = who.offspring == XOffspring::son ? 1 : 3;
    return static_cast<uint8_t>(base + (who.mother_first ? 1 : 0));
}

XTrio x_trio_of_role(uint8_t role)
{
    XTrio t;
    // A role outside the range decodes as untested too.
    if (role == 0 || role >= n_x_roles)
        return t;
    t.offspring = role <= 2 ? XOffspring::son : XOffspring::daughter;
    t.mother_first = role == 2 || role == 4;
    return t;
}

XStateResiduals build_x_state_residuals()
{
    // The zeroing fills row 0, which the loop skips.
    XStateResiduals r{};
    for (uint8_t role = 1; role < n_x_roles; ++role) {
        const XTrio who = x_trio_of_role(role);
        for (int s = 0; s < n_trio_states; ++s) {
            const uint8_t st = static_cast<uint8_t>(s);
            const int32_t x = state_offspring(st);
            const int32_t m = who.mother_first ? state_parent1(st) : state_parent2(st);
            const int32_t f = who.mother_first ? state_parent2(st) : state_parent1(st);
            r.v[role][s] = who.offspring == XOffspring::son ? x_residual_son(x, m)
                                                            : x_residual_daughter(x, f, m);
        }
    }
    return r;
}
