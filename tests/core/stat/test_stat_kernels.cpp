/*
 * Checks that the batch kernels return, for each lane, the same bits as get_kelvo_stat_fast run on
 * residuals flipped for that lane. Generated data and sign masks go two ways: reference_lanes
 * flips the residuals and calls the scalar statistic, while kernel_lanes precomputes products once
 * and runs a chosen SIMD level over the whole batch. expect_all_kernels_match compares the two for
 * every level the machine offers. Other tests show that the data would expose a changed summation
 * order, and check the precomputed products, the finiteness test and the reported kernel name.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/stat/stat_kernels.h"
#include "core/stat/statistic.h"

namespace {

// Data whose sums depend on their order: phenotypes with many significant
// digits, residuals from the five values a trio can give, and Beta(1, 25)
// density weights at varied rare frequencies.
struct KernelData {
    // The vectors have to agree with n and m: geno has n * m entries, pheno n and weight m. The
    // kernels get bare pointers, so a wrong size would read out of bounds.
    int32_t n = 0;
    int32_t m = 0;
    // Subtracted from every phenotype to give r. make_data sets it to the mean phenotype.
    float centre = 0.0f;
    std::vector<float> geno;  // n x m, trio-major
    std::vector<float> pheno;
    std::vector<float> weight;
};

// Keeps the top 24 bits of the draw, which a float holds exactly, so the result lies in [0, 1) and
// can't round up to 1.
float unit_float(std::mt19937& g)
{
    return static_cast<float>(g() >> 8) * 0x1p-24f;
}

// Sum of twelve uniforms, centred: close enough to N(0, 1) and full of digits.
float normal_like(std::mt19937& g)
{
    // Twelve uniforms have mean 6, so starting at -6 centres the sum.
    double s = -6.0;
    for (int i = 0; i < 12; ++i)
        s += static_cast<double>(g()) * 0x1p-32;
    return static_cast<float>(s);
}

// zeros: also every third column all zero, some trios exactly at the centre
// (r = 0) and some residuals -0.0f, so signed zeros meet every sum.
KernelData make_data(int32_t n, int32_t m, uint32_t seed, bool zeros)
{
    // One generator feeds phenotypes, residuals and weights in that order, so a seed fixes the
    // data. The zeros step draws nothing: both settings of the flag share the same centre and
    // weights.
    std::mt19937 g(seed);
    KernelData d;
    d.n = n;
    d.m = m;
    const size_t sn = static_cast<size_t>(n);
    const size_t sm = static_cast<size_t>(m);
    d.pheno.resize(sn);
    float sum = 0.0f;
    for (float& p : d.pheno) {
        p = 1.7f + normal_like(g);
        sum += p;
    }
    // With the mean as centre, r takes both signs and the sums partly cancel, which makes rounding
    // differences easier to see.
    d.centre = sum / static_cast<float>(n);
    const float residuals[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
    d.geno.resize(sn * sm);
    for (float& x : d.geno)
        x = residuals[g() % 5];
    d.weight.resize(sm);
    for (float& w : d.weight) {
        // p runs from 0.0005 to 0.05, which puts the weights between about 24.7 and 7.3.
        const double p = 0.0005 + 0.0495 * static_cast<double>(unit_float(g));
        w = static_cast<float>(25.0 * std::pow(1.0 - p, 24.0));
    }
    // This has to follow the centre's computation, since it copies the centre into some
    // phenotypes.
    if (zeros) {
        for (size_t t = 0; t < sn; ++t) {
            if (t % 7 == 3)
                d.pheno[t] = d.centre;
            for (size_t c = 0; c < sm; ++c) {
                float& x = d.geno[t * sm + c];
                // Columns 1, 4, 7 and so on become all -0, and columns 2, 5, 8 and so on all +0.
                // Columns 0, 3, 6 keep their non-zero values, and their zeros turn into -0 where t
                // + c is even.
                if (c % 3 == 1 || (x == 0.0f && (t + c) % 2 == 0))
                    x = -0.0f;
                if (c % 3 == 2)
                    x = 0.0f;
            }
        }
    }
    return d;
}

// One mask per trio and lane, stored at t * lanes + l. A mask is either the float sign bit or 0,
// so applying it by XOR negates a value or leaves it alone.
std::vector<uint32_t> random_masks(int32_t n, int32_t lanes, uint32_t seed)
{
    std::mt19937 g(seed);
    std::vector<uint32_t> masks(static_cast<size_t>(n) * static_cast<size_t>(lanes));
    for (uint32_t& k : masks)
        k = (g() & 1u) ? 0x80000000u : 0u;
    return masks;
}

// The statistic of every lane the way the resampling loop computes it:
// geno_p = (float)flip_sign * geno, then get_kelvo_stat_fast.
std::vector<float> reference_lanes(const KernelData& d, int32_t ro,
                                   const std::vector<uint32_t>& masks, int32_t lanes)
{
    const size_t sn = static_cast<size_t>(d.n);
    const size_t sm = static_cast<size_t>(d.m);
    std::vector<float> geno_p(sn * sm);
    std::vector<float> out(static_cast<size_t>(lanes));
    for (int32_t l = 0; l < lanes; ++l) {
        for (size_t t = 0; t < sn; ++t) {
            // Any non-zero mask counts as a flip here, which agrees with the kernels because the
            // masks hold only 0 or the sign bit.
            const int32_t flip_sign =
                masks[t * static_cast<size_t>(lanes) + static_cast<size_t>(l)] != 0 ? -1 : 1;
            const float s = static_cast<float>(flip_sign);
            // geno_p is reused between lanes; each lane rewrites every entry from d.geno, so no
            // flip carries over.
            for (size_t c = 0; c < sm; ++c)
                geno_p[t * sm + c] = s * d.geno[t * sm + c];
        }
        out[static_cast<size_t>(l)] = get_kelvo_stat_fast(geno_p.data(), d.pheno.data(),
                                                          d.weight.data(), d.n, d.m, d.centre, ro);
    }
    return out;
}

// Eight floats are one 256-bit register, enough to catch a full vector store that starts right
// after the last lane.
constexpr int32_t guard = 8;
// This pattern is a NaN, and a NaN never equals itself, so the guards are compared as bits.
constexpr uint32_t guard_bits = 0x7fc0dead;

// The kernel's answer for each lane; the guard floats past the last lane
// must come back untouched.
std::vector<float> kernel_lanes(SimdLevel k, const KernelData& d, int32_t ro,
                                const std::vector<uint32_t>& masks, int32_t lanes)
{
    const size_t sn = static_cast<size_t>(d.n);
    std::vector<float> out(static_cast<size_t>(lanes + guard), std::bit_cast<float>(guard_bits));
    // ro 0 takes the variance-component path and any other value the burden path; the tests pass
    // only 0 and 1.
    if (ro == 0) {
        // One product per trio and variant. The weights are not part of it, so the kernel receives
        // them separately.
        std::vector<float> a(sn * static_cast<size_t>(d.m));
        precompute_vc(d.geno.data(), d.pheno.data(), d.centre, d.n, d.m, a.data());
        vc_stat_lanes_with(k, a.data(), d.weight.data(), d.n, d.m, masks.data(), lanes,
                           out.data());
    } else {
        // One product per trio. The weights are already summed in, which is why the burden kernel
        // takes neither weights nor m.
        std::vector<float> b(sn);
        precompute_burden(d.geno.data(), d.weight.data(), d.pheno.data(), d.centre, d.n, d.m,
                          b.data());
        burden_stat_lanes_with(k, b.data(), d.n, masks.data(), lanes, out.data());
    }
    for (int32_t i = 0; i < guard; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(out[static_cast<size_t>(lanes + i)]), guard_bits)
            << "wrote past lane " << lanes;
    // Drops the guards so that the size matches the reference, as same_bits requires.
    out.resize(static_cast<size_t>(lanes));
    return out;
}

// Prints the values in hexadecimal floating point along with their raw bits, so even a last-bit or
// signed-zero difference is visible. It loops over want and expects got to be at least as long.
std::string first_difference(const std::vector<float>& want, const std::vector<float>& got)
{
    for (size_t l = 0; l < want.size(); ++l) {
        const uint32_t w = std::bit_cast<uint32_t>(want[l]);
        const uint32_t g = std::bit_cast<uint32_t>(got[l]);
        if (w != g) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "lane %zu: want %a (%08x), got %a (%08x)", l,
                          static_cast<double>(want[l]), w, static_cast<double>(got[l]), g);
            return buf;
        }
    }
    return "none";
}

bool same_bits(const std::vector<float>& x, const std::vector<float>& y)
{
    // The size test comes first, so memcmp never reads past the shorter vector.
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
}

// Levels the machine can't run are skipped, since calling them could stop the test on an illegal
// instruction.
std::vector<SimdLevel> available_kernels()
{
    std::vector<SimdLevel> ks;
    for (SimdLevel k : {SimdLevel::plain, SimdLevel::sse2, SimdLevel::avx2})
        if (simd_level_available(k))
            ks.push_back(k);
    return ks;
}

// Every available kernel gives the reference bytes on d under masks.
void expect_all_kernels_match(const KernelData& d, int32_t ro, const std::vector<uint32_t>& masks,
                              int32_t lanes, const std::string& what)
{
    // The reference doesn't depend on the level, so it is computed once for all kernels.
    const std::vector<float> want = reference_lanes(d, ro, masks, lanes);
    for (SimdLevel k : available_kernels()) {
        const std::vector<float> got = kernel_lanes(k, d, ro, masks, lanes);
        EXPECT_TRUE(same_bits(want, got)) << simd_level_name(k) << " ro " << ro << " " << what
                                          << ": " << first_difference(want, got);
    }
}

// The variance-component statistic with each inner sum taken over t from the
// last trio down: the same terms, reassociated.
float vc_reversed(const KernelData& d, const std::vector<uint32_t>& masks, int32_t lanes,
                  int32_t l)
{
    const size_t sm = static_cast<size_t>(d.m);
    float q = 0.0f;
    for (size_t c = 0; c < sm; ++c) {
        float s = 0.0f;
        // The index is unsigned, so it is tested before it is decremented: t runs from n - 1 down
        // to 0, and n = 0 gives no pass.
        for (size_t t = static_cast<size_t>(d.n); t-- > 0;) {
            const float sign = masks[t * static_cast<size_t>(lanes) + static_cast<size_t>(l)] != 0
                                   ? -1.0f
                                   : 1.0f;
            s = (d.pheno[t] - d.centre) * (sign * d.geno[t * sm + c]) + s;
        }
        // The weight is squared first and then multiplied by s twice, and the columns still run
        // forward. Only the order over trios differs from the forward sum.
        q = ((d.weight[c] * d.weight[c]) * s) * s + q;
    }
    return q;
}

// The burden statistic with the outer sum over t reversed.
float burden_reversed(const KernelData& d, const std::vector<uint32_t>& masks, int32_t lanes,
                      int32_t l)
{
    const size_t sm = static_cast<size_t>(d.m);
    float b = 0.0f;
    for (size_t t = static_cast<size_t>(d.n); t-- > 0;) {
        const float sign =
            masks[t * static_cast<size_t>(lanes) + static_cast<size_t>(l)] != 0 ? -1.0f : 1.0f;
        float tsum = 0.0f;
        // The sum over variants keeps its order, so any difference comes from the reversed loop
        // over trios alone.
        for (size_t c = 0; c < sm; ++c)
            tsum = (sign * d.geno[t * sm + c]) * d.weight[c] + tsum;
        b = (d.pheno[t] - d.centre) * tsum + b;
    }
    return b * b;
}

}  // namespace

TEST(StatKernels, EveryKernelMatchesReferenceBitForBit)
{
    // 256 and 999 cover whole and partial tiles of trios, 33 and 64 more than
    // one tile of columns.
    const int32_t ns[] = {1, 3, 256, 999};
    // m = 0 leaves the residuals and weights empty, and each lane must still match the reference.
    const int32_t ms[] = {0, 1, 17, 33, 64};
    uint32_t seed = 1;
    for (int32_t n : ns)
        for (int32_t m : ms)
            for (bool zeros : {false, true})
                for (int32_t lanes = 8; lanes <= 64; lanes += 8) {
                    // The seed advances for the data and again for the masks, so no two
                    // combinations share either.
                    const KernelData d = make_data(n, m, seed++, zeros);
                    const std::vector<uint32_t> masks = random_masks(n, lanes, seed++);
                    for (int32_t ro : {0, 1})
                        expect_all_kernels_match(d, ro, masks, lanes,
                                                 "n " + std::to_string(n) + " m " +
                                                     std::to_string(m) + " lanes " +
                                                     std::to_string(lanes) +
                                                     (zeros ? " with zeros" : ""));
                }
}

// 257 trios leave a single one after a block of 256, and 19 columns are not a multiple of 8, so
// leftovers meet the wide batches as well.
TEST(StatKernels, BatchesWiderThanSixtyFourLanes)
{
    for (int32_t lanes : {72, 128}) {
        const KernelData d = make_data(257, 19, 77u + static_cast<uint32_t>(lanes), false);
        const std::vector<uint32_t> masks = random_masks(d.n, lanes, 5);
        for (int32_t ro : {0, 1})
            expect_all_kernels_match(d, ro, masks, lanes, "lanes " + std::to_string(lanes));
    }
}

// With equal masks all lanes must agree. Flipping everything negates each sum before it is
// squared, yet the bits still have to match the reference.
TEST(StatKernels, UniformMasksGiveObservedAndAllFlippedStatistic)
{
    struct Case {
        const char* name;
        uint32_t mask;
    };
    const Case cases[] = {{"no flips", 0u}, {"all flipped", 0x80000000u}};
    for (const Case& c : cases)
        for (bool zeros : {false, true}) {
            const KernelData d = make_data(501, 23, 9, zeros);
            const int32_t lanes = 24;
            const std::vector<uint32_t> masks(static_cast<size_t>(d.n * lanes), c.mask);
            for (int32_t ro : {0, 1})
                expect_all_kernels_match(d, ro, masks, lanes, c.name);
        }
    // Without flips every lane is the observed statistic.
    const KernelData d = make_data(501, 23, 9, false);
    const std::vector<uint32_t> none(static_cast<size_t>(d.n * 8), 0u);
    for (int32_t ro : {0, 1}) {
        // This call takes the unflipped residuals directly, so the kernels are compared with the
        // statistic itself and not with the flipping code in reference_lanes.
        const float q_obs = get_kelvo_stat_fast(d.geno.data(), d.pheno.data(), d.weight.data(),
                                                d.n, d.m, d.centre, ro);
        for (SimdLevel k : available_kernels())
            for (float q : kernel_lanes(k, d, ro, none, 8))
                EXPECT_EQ(std::bit_cast<uint32_t>(q), std::bit_cast<uint32_t>(q_obs))
                    << simd_level_name(k) << " ro " << ro;
    }
}

TEST(StatKernels, AllZeroResidualsGivePositiveZero)
{
    for (bool negative : {false, true}) {
        KernelData d = make_data(33, 5, 3, false);
        // The random masks turn some of these zeros into the opposite sign, so both kinds meet in
        // the sums whichever one is stored.
        for (float& x : d.geno)
            x = negative ? -0.0f : 0.0f;
        const std::vector<uint32_t> masks = random_masks(d.n, 16, 4);
        for (int32_t ro : {0, 1}) {
            expect_all_kernels_match(d, ro, masks, 16, negative ? "-0 residuals" : "+0 residuals");
            for (SimdLevel k : available_kernels())
                for (float q : kernel_lanes(k, d, ro, masks, 16))
                    EXPECT_EQ(std::bit_cast<uint32_t>(q), 0u) << simd_level_name(k);
        }
    }
}

TEST(StatKernels, SingleTrioEdgeCase)
{
    // r = 1 - 0.05 = 0.95, G = 1, w = 2: both types give 1.9 squared.
    KernelData d;
    d.n = 1;
    d.m = 1;
    d.centre = 0.05f;
    d.pheno = {1.0f};
    d.geno = {1.0f};
    d.weight = {2.0f};
    std::vector<uint32_t> masks(8, 0u);
    // Even lanes are flipped: their sum is -1.9 instead of 1.9, and squaring gives 3.61 in both
    // cases.
    for (size_t l = 0; l < masks.size(); l += 2)
        masks[l] = 0x80000000u;
    for (int32_t ro : {0, 1}) {
        expect_all_kernels_match(d, ro, masks, 8, "single trio");
        for (SimdLevel k : available_kernels())
            for (float q : kernel_lanes(k, d, ro, masks, 8)) {
                char text[32];
                // Six decimals hide the last-bit error of single precision, so one text serves
                // both statistics; the exact bits are checked above.
                std::snprintf(text, sizeof text, "%f", static_cast<double>(q));
                EXPECT_STREQ(text, "3.610000") << simd_level_name(k) << " ro " << ro;
            }
    }
}

// The equality tests mean something only if a different summation order
// would change the bits on the same data; show that it does.
TEST(StatKernels, TestDataIsSensitiveToSummationOrder)
{
    const int32_t lanes = 64;
    const KernelData d = make_data(999, 17, 2024, false);
    const std::vector<uint32_t> masks = random_masks(d.n, lanes, 2025);
    const std::vector<float> vc_ref = reference_lanes(d, 0, masks, lanes);
    const std::vector<float> burden_ref = reference_lanes(d, 1, masks, lanes);
    int32_t vc_differ = 0;
    int32_t burden_differ = 0;
    for (int32_t l = 0; l < lanes; ++l) {
        const size_t sl = static_cast<size_t>(l);
        // Each comparison adds 1 for a lane whose bits changed. Some lanes may round to the same
        // value in both orders, so the test asks for only one difference per statistic.
        vc_differ += std::bit_cast<uint32_t>(vc_reversed(d, masks, lanes, l)) !=
                     std::bit_cast<uint32_t>(vc_ref[sl]);
        burden_differ += std::bit_cast<uint32_t>(burden_reversed(d, masks, lanes, l)) !=
                         std::bit_cast<uint32_t>(burden_ref[sl]);
    }
    EXPECT_GT(vc_differ, 0);
    EXPECT_GT(burden_differ, 0);
}

TEST(StatKernels, PrecomputedProductsMatchTheirDefinition)
{
    // With zeros on, the products include signed zeros, whose signs the bit comparison checks too.
    const KernelData d = make_data(13, 6, 11, true);
    const size_t sn = static_cast<size_t>(d.n);
    const size_t sm = static_cast<size_t>(d.m);
    std::vector<float> a(sn * sm);
    std::vector<float> b(sn);
    precompute_vc(d.geno.data(), d.pheno.data(), d.centre, d.n, d.m, a.data());
    precompute_burden(d.geno.data(), d.weight.data(), d.pheno.data(), d.centre, d.n, d.m,
                      b.data());
    for (size_t t = 0; t < sn; ++t) {
        const float r = d.pheno[t] - d.centre;
        float tsum = 0.0f;
        for (size_t c = 0; c < sm; ++c) {
            const float want = r * d.geno[t * sm + c];
            // The products are stored variant by variant while geno is stored trio by trio. With n
            // = 13 and m = 6, trio 3 of variant 2 is a[29] but geno[20].
            EXPECT_EQ(std::bit_cast<uint32_t>(a[c * sn + t]), std::bit_cast<uint32_t>(want));
            tsum = d.geno[t * sm + c] * d.weight[c] + tsum;
        }
        // The row total is built in variant order and multiplied by r last; multiplying each term
        // by r first could round differently.
        EXPECT_EQ(std::bit_cast<uint32_t>(b[t]), std::bit_cast<uint32_t>(r * tsum));
    }
}

TEST(AllFinite, RejectsAnyInfinityOrNan)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float qnan = std::numeric_limits<float>::quiet_NaN();
    const float snan = std::numeric_limits<float>::signaling_NaN();
    const float finite[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -3.5f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max()};
    // 37 is four groups of eight plus five, so a check that works on eight floats at a time also
    // has a tail to handle.
    std::vector<float> v(37);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = finite[i % std::size(finite)];
    EXPECT_TRUE(all_finite(v.data(), v.size()));
    // An empty range counts as finite, and the null pointer must not be read.
    EXPECT_TRUE(all_finite(nullptr, 0));

    // The last pattern lies one above the bits of +infinity, so it is the NaN closest to it.
    const float bad[] = {inf, -inf, qnan, -qnan, snan, std::bit_cast<float>(0x7f800001u)};
    // The first, a middle and the last element; 36 falls into the tail.
    const size_t places[] = {0, 17, 36};
    for (float x : bad)
        for (size_t at : places) {
            std::vector<float> w = v;
            w[at] = x;
            EXPECT_FALSE(all_finite(w.data(), w.size()))
                << std::hex << std::bit_cast<uint32_t>(x) << " at " << at;
            // Past the end it is not looked at.
            EXPECT_TRUE(all_finite(w.data(), at));
        }
}

TEST(StatKernels, NameIsTheLevelInForce)
{
    // Compares the text, so both functions may return different pointers.
    EXPECT_STREQ(stat_kernel_name(), simd_level_name(simd_level()));
    EXPECT_TRUE(simd_level_available(SimdLevel::plain));
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 baseline, so it must be reported on each such machine, whereas
    // AVX2 may be absent.
    EXPECT_TRUE(simd_level_available(SimdLevel::sse2));
#endif
}
