// One trio at one variant on X outside the pseudo-autosomal regions: is it
// tested, complete, consistent, and what does it give the region test.
#pragma once
#include <cstdint>

#include "core/xchrom/x_trio.h"

enum class XTrioCheck : uint8_t {
    untested,    // no parent of each sex, or an offspring of unknown sex
    missing,     // code sum above 8 (a 9 anywhere): not counted, cleared
    error,       // complete and inconsistent: counted, cleared
    consistent,  // complete, consistent, codes inside the model
    outside,     // complete, consistent, a code outside the model
};

struct XTrioOutcome {
    XTrioCheck check = XTrioCheck::untested;
    float residual = 0.0f;       // 0 unless consistent
    int32_t parent_alleles = 0;  // father's + mother's code, 0 unless consistent
};

// x, p1, p2: the codes of the offspring and of the first and second parent
// column, as the trio file gives them.
XTrioOutcome x_trio_outcome(const XTrio& who, int32_t x, int32_t p1, int32_t p2);
