/*
 * Works out, for each possible trio state, which copies heterozygous parents transmitted, and
 * stores the answers in a table so that counting is a lookup. The autosomal and X rules each find
 * the copy a heterozygous parent gave and pass it to one_copy, which books it under T or U and
 * under that parent. The table builder decodes each state and puts the parents in father, mother
 * order before it applies the rules.
 */
#include "core/counts/trio_transmission.h"

namespace {

// One heterozygous parent's copy: transmitted when got is 1.
void one_copy(TrioTransmission& r, int got, bool paternal)
{
    // A value other than 0 or 1 counts as neither transmitted nor untransmitted.
    const uint8_t t = got == 1 ? 1 : 0;
    const uint8_t u = got == 0 ? 1 : 0;
    r.t = static_cast<uint8_t>(r.t + t);
    r.u = static_cast<uint8_t>(r.u + u);
    if (paternal) {
        r.t_paternal = static_cast<uint8_t>(r.t_paternal + t);
        r.u_paternal = static_cast<uint8_t>(r.u_paternal + u);
    } else {
        r.t_maternal = static_cast<uint8_t>(r.t_maternal + t);
        r.u_maternal = static_cast<uint8_t>(r.u_maternal + u);
    }
}

} // namespace

TrioTransmission autosomal_transmission(int x, int f, int m)
{
    TrioTransmission r;
    if (f == 1 && m == 1) {
        // Either parent may have given the one copy, so the parental counts stay 0 and T can
        // exceed their sum.
        if (x == 1) {
            r.t = 1;
            r.u = 1;
        } else {
            // Offspring 0 or 2 got the same from both parents: x / 2 is 0 or 1 for each.
            one_copy(r, x / 2, true);
            one_copy(r, x / 2, false);
        }
        return r;
    }
    // A homozygous parent gave the copy half its code says.
    if (f == 1)
        one_copy(r, x - m / 2, true);
    else if (m == 1)
        one_copy(r, x - f / 2, false);
    return r;
}

TrioTransmission x_transmission(bool son, int x, int f, int m)
{
    TrioTransmission r;
    if (m != 1)
        return r;
    // A daughter of code 2 with a father of code 1 got 2 - 1 = 1 from her mother: transmitted.
    one_copy(r, son ? x : x - f, false);
    return r;
}

TransmissionTable build_transmission_table()
{
    TransmissionTable tab{};
    for (int s = 0; s < n_trio_states; ++s) {
        const uint8_t st = static_cast<uint8_t>(s);
        const int x = state_offspring(st), p1 = state_parent1(st), p2 = state_parent2(st);
        tab.autosome[0][s] = autosomal_transmission(x, p1, p2);
        tab.autosome[1][s] = autosomal_transmission(x, p2, p1);
        // Role 0 is skipped and keeps the zeros the table starts with.
        for (uint8_t role = 1; role < n_x_roles; ++role) {
            const XTrio who = x_trio_of_role(role);
            const int m = who.mother_first ? p1 : p2;
            const int f = who.mother_first ? p2 : p1;
            tab.x[role][s] = x_transmission(who.offspring == XOffspring::son, x, f, m);
        }
    }
    return tab;
}
