#include "qc/mendel.h"

#include "qc/trio_state.h"

int mendel_error(int32_t p1, int32_t p2, int32_t x)
{
    if (x == 1 && p1 == 0 && p2 == 0)
        return 1;
    if (x == 1 && p1 == 2 && p2 == 2)
        return 1;
    if (x == 0 && (p1 == 2 || p2 == 2))
        return 1;
    if (x == 2 && (p1 == 0 || p2 == 0))
        return 1;
    return 0;
}

namespace {

// Inconsistency of each valid code triple, indexed by its state.
struct MendelTable {
    uint8_t error[n_trio_states];
    constexpr MendelTable() : error{}
    {
        for (int x = 0; x < 3; ++x)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    error[x * 9 + a * 3 + b] =
                        static_cast<uint8_t>((x == 1 && a == 0 && b == 0) ||
                                             (x == 1 && a == 2 && b == 2) ||
                                             (x == 0 && (a == 2 || b == 2)) ||
                                             (x == 2 && (a == 0 || b == 0)));
    }
};
constexpr MendelTable mendel_table;

} // namespace

bool classify_trio(const int32_t* x, const int32_t* p1, const int32_t* p2, int32_t nall,
                   uint8_t* state_row, int32_t* complete, int32_t* errors,
                   int32_t& bad_variant)
{
    for (int32_t q = 0; q < nall; ++q) {
        uint32_t ux = static_cast<uint32_t>(x[q]);
        uint32_t ua = static_cast<uint32_t>(p1[q]);
        uint32_t ub = static_cast<uint32_t>(p2[q]);
        if (ux <= 2 && ua <= 2 && ub <= 2) {
            // The usual case: three valid codes, so the trio is complete.
            uint8_t s = encode_trio_state(x[q], p1[q], p2[q]);
            uint8_t e = mendel_table.error[s];
            complete[q] += 1;
            errors[q] += e;
            state_row[q] = e ? cleared_trio_state : s;
            continue;
        }
        // The sum is taken in 64 bits so that huge codes cannot wrap round.
        int64_t sum = int64_t{x[q]} + p1[q] + p2[q];
        if (sum > 8) {
            state_row[q] = cleared_trio_state;
            continue;
        }
        complete[q] += 1;
        if (mendel_error(p1[q], p2[q], x[q])) {
            errors[q] += 1;
            state_row[q] = cleared_trio_state;
            continue;
        }
        bad_variant = q;
        return false;
    }
    return true;
}
