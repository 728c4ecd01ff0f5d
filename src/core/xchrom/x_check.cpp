#include "core/xchrom/x_check.h"

#include "core/xchrom/x_mendel.h"
#include "core/xchrom/x_residual.h"

XTrioOutcome x_trio_outcome(const XTrio& who, int32_t x, int32_t p1, int32_t p2)
{
    XTrioOutcome out;
    if (who.offspring == XOffspring::untested)
        return out;
    // As on the autosomes: a trio with any member missing is missing, the
    // father of a son included. 64 bits, so huge codes cannot wrap round.
    if (int64_t{x} + p1 + p2 > 8) {
        out.check = XTrioCheck::missing;
        return out;
    }
    const int32_t m = who.mother_first ? p1 : p2;
    const int32_t f = who.mother_first ? p2 : p1;
    const bool son = who.offspring == XOffspring::son;
    const int error = son ? x_mendel_error_son(m, x) : x_mendel_error_daughter(f, m, x);
    if (error) {
        out.check = XTrioCheck::error;
        return out;
    }
    if (!x_code_valid(x, son) || !x_code_valid(f, true) || !x_code_valid(m, false)) {
        out.check = XTrioCheck::outside;
        return out;
    }
    out.check = XTrioCheck::consistent;
    out.residual = son ? x_residual_son(x, m) : x_residual_daughter(x, f, m);
    out.parent_alleles = f + m;
    return out;
}
