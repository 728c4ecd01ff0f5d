#include "core/qc/mendel.h"

#include "core/qc/mendel_kernels.h"
#include "core/qc/mendel_table.h"
#include "core/qc/trio_state.h"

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

// Variants from q to stop, one at a time. Returns false at the first
// complete, consistent trio with a code outside 0 to 2.
bool classify_plain(const int32_t* x, const int32_t* p1, const int32_t* p2, int32_t q,
                    int32_t stop, uint8_t* state_row, int32_t* complete, int32_t* errors,
                    int32_t& bad_variant)
{
    for (; q < stop; ++q) {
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

// Plain first: no vector form, the plain loop alone.
const MendelKernels kernel_table[] = {
    {},
#if defined(__x86_64__)
    {},
    {classify_blocks_avx2},
#endif
};

} // namespace

const MendelKernels& mendel_kernels_at(SimdLevel level)
{
    if (level > best_simd_level())
        level = best_simd_level();
    return kernel_table[static_cast<int>(level)];
}

bool classify_trio(const int32_t* x, const int32_t* p1, const int32_t* p2, int32_t n_variants,
                   uint8_t* state_row, int32_t* complete, int32_t* errors,
                   int32_t& bad_variant)
{
    const MendelBlocks blocks = mendel_kernels_at(simd_level()).blocks;
    if (!blocks)
        return classify_plain(x, p1, p2, 0, n_variants, state_row, complete, errors, bad_variant);
    // Vector blocks; a block with an unusual trio, and the tail, one variant
    // at a time.
    int32_t q = 0;
    while (q < n_variants) {
        q = blocks(x, p1, p2, q, n_variants, state_row, complete, errors);
        int32_t stop = n_variants - q > mendel_block ? q + mendel_block : n_variants;
        if (!classify_plain(x, p1, p2, q, stop, state_row, complete, errors, bad_variant))
            return false;
        q = stop;
    }
    return true;
}
