/*
 * Turns a region's genotypes and residuals into products formed once, then evaluates batches of
 * sign-flipped resamples on them with the kernel pair of a SIMD level. A caller runs precompute_vc
 * or precompute_burden, checks the result with all_finite, and only then passes it to the matching
 * lane function with the same n. The plain loops and the vector kernels share one signature, so
 * kernel_table can swap them by level without changing the results.
 */
#include "core/stat/stat_kernels.h"

#include <bit>

#include "core/stat/stat_kernels_simd.h"

namespace {

// The mask must be 0 or 0x80000000: 1.5f is 0x3fc00000, and the XOR makes it 0xbfc00000, which is
// -1.5f. Any other bit would alter the magnitude.
float flip_sign_bit(float x, uint32_t mask)
{
    return std::bit_cast<float>(std::bit_cast<uint32_t>(x) ^ mask);
}

// One lane at a time, literally the reference loops on flipped products:
// the plain kernel, and the plainest statement of what the others must
// reproduce.
void vc_stat_lanes_plain(const float* a, const float* weight, int32_t n, int32_t m,
                          const uint32_t* masks, int32_t lanes, float* out)
{
    const size_t sn = static_cast<size_t>(n);
    const size_t sl = static_cast<size_t>(lanes);
    for (size_t l = 0; l < sl; ++l) {
        float q = 0.0f;
        for (int32_t c = 0; c < m; ++c) {
            const float* ac = a + static_cast<size_t>(c) * sn;
            float s = 0.0f;
            for (size_t t = 0; t < sn; ++t)
                s = flip_sign_bit(ac[t], masks[t * sl + l]) + s;
            // The grouping fixes the rounding, so squaring s first could change the last bit. With
            // weight 2 and s = 3 it goes 4, 12, 36.
            q = ((weight[c] * weight[c]) * s) * s + q;
        }
        out[l] = q;
    }
}

// The weights are already inside b, so each lane needs one signed sum over the trios, squared once
// at the end.
void burden_stat_lanes_plain(const float* b, int32_t n, const uint32_t* masks, int32_t lanes,
                              float* out)
{
    const size_t sn = static_cast<size_t>(n);
    const size_t sl = static_cast<size_t>(lanes);
    for (size_t l = 0; l < sl; ++l) {
        float s = 0.0f;
        for (size_t t = 0; t < sn; ++t)
            s = flip_sign_bit(b[t], masks[t * sl + l]) + s;
        out[l] = s * s;
    }
}

// Plain first: the reference every other row is tested against.
const StatKernels kernel_table[] = {
    {vc_stat_lanes_plain, burden_stat_lanes_plain},
#if defined(__x86_64__)
    {vc_stat_lanes_sse2, burden_stat_lanes_sse2},
    {vc_stat_lanes_avx2, burden_stat_lanes_avx2},
#endif
};

}  // namespace

void precompute_vc(const float* geno, const float* pheno, float centre, int32_t n, int32_t m,
                   float* a)
{
    const size_t sn = static_cast<size_t>(n);
    const size_t sm = static_cast<size_t>(m);
    for (size_t t = 0; t < sn; ++t) {
        const float r = pheno[t] - centre;
        // This also transposes, from trio-major to one contiguous run of n per column. With n = 3
        // and m = 2, trio 1 of column 1 is read from geno[3] and written to a[4].
        for (size_t c = 0; c < sm; ++c)
            a[c * sn + t] = r * geno[t * sm + c];
    }
}

void precompute_burden(const float* geno, const float* weight, const float* pheno, float centre,
                       int32_t n, int32_t m, float* b)
{
    const size_t sn = static_cast<size_t>(n);
    const size_t sm = static_cast<size_t>(m);
    for (size_t t = 0; t < sn; ++t) {
        const float* row = geno + t * sm;
        float tsum = 0.0f;
        for (size_t c = 0; c < sm; ++c)
            tsum = row[c] * weight[c] + tsum;
        // The residual multiplies the finished row total, as in the reference; spreading it over
        // the columns would round differently.
        b[t] = (pheno[t] - centre) * tsum;
    }
}

bool all_finite(const float* v, size_t count)
{
    // An exponent field of all ones is an infinity or a NaN. No early exit,
    // so the loop vectorises.
    uint32_t bad = 0;
    for (size_t i = 0; i < count; ++i)
        bad |= static_cast<uint32_t>((std::bit_cast<uint32_t>(v[i]) & 0x7f800000u) == 0x7f800000u);
    // An empty range leaves bad at 0 and so counts as finite.
    return bad == 0;
}

const StatKernels& stat_kernels_at(SimdLevel level)
{
    // The level's numeric value is the row index, so the rows of kernel_table must stay in the
    // order of SimdLevel.
    if (level > best_simd_level())
        level = best_simd_level();
    return kernel_table[static_cast<int>(level)];
}

const char* stat_kernel_name()
{
    return simd_level_name(simd_level());
}

// A level above the machine's best is lowered without notice, so a caller comparing levels should
// check availability first.
void vc_stat_lanes_with(SimdLevel k, const float* a, const float* weight, int32_t n, int32_t m,
                        const uint32_t* masks, int32_t lanes, float* out)
{
    stat_kernels_at(k).vc(a, weight, n, m, masks, lanes, out);
}

void burden_stat_lanes_with(SimdLevel k, const float* b, int32_t n, const uint32_t* masks,
                            int32_t lanes, float* out)
{
    stat_kernels_at(k).burden(b, n, masks, lanes, out);
}

// The level is looked up on each call, so one batch runs wholly on one kernel.
void vc_stat_lanes(const float* a, const float* weight, int32_t n, int32_t m,
                   const uint32_t* masks, int32_t lanes, float* out)
{
    stat_kernels_at(simd_level()).vc(a, weight, n, m, masks, lanes, out);
}

void burden_stat_lanes(const float* b, int32_t n, const uint32_t* masks, int32_t lanes,
                       float* out)
{
    stat_kernels_at(simd_level()).burden(b, n, masks, lanes, out);
}
