// The blocks law of the variance component against every sign pattern:
// its cumulants are the exact ones wherever the construction says so.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/analytic/region_matrix.h"
#include "core/exact/exact_tail.h"
#include "core/exact/exact_units.h"
#include "core/vctail/vc_law.h"
#include "core/vctail/vc_saddlepoint.h"

namespace {

// A small region from a list of columns, each a list of (trio, residual);
// phenotypes spread so that no two products agree by accident.
struct Fixture {
    std::vector<std::vector<std::pair<int32_t, float>>> columns;
    std::vector<float> weight;
    int32_t n = 0;
    bool affected = false;
};

ExactUnits units_of(const Fixture& f)
{
    RegionMatrix a;
    region_matrix_clear(a);
    for (const auto& c : f.columns) {
        region_matrix_add_column(a);
        for (auto [t, g] : c)
            region_matrix_add_entry(a, t, g);
    }
    std::vector<float> pheno(static_cast<size_t>(f.n));
    for (int32_t t = 0; t < f.n; ++t)
        pheno[static_cast<size_t>(t)] =
            f.affected ? 1.0f : static_cast<float>(std::sin(1.7 * t + 0.3) * 1.5);
    ExactUnits u;
    std::vector<int32_t> index;
    exact_units(a, f.weight, pheno, f.affected ? 0.05f : 0.0f, {}, u, index);
    return u;
}

// Mean and the second to fourth cumulants over every pattern.
struct Moments {
    double k1 = 0, k2 = 0, k3 = 0, k4 = 0;
};
Moments exact_moments(const ExactUnits& u)
{
    std::vector<double> q, b;
    exact_pattern_values(u, q, b);
    Moments m;
    for (double v : q)
        m.k1 += v;
    m.k1 /= static_cast<double>(q.size());
    double m2 = 0, m3 = 0, m4 = 0;
    for (double v : q) {
        const double d = v - m.k1;
        m2 += d * d;
        m3 += d * d * d;
        m4 += d * d * d * d;
    }
    const double n = static_cast<double>(q.size());
    m.k2 = m2 / n;
    m.k3 = m3 / n;
    m.k4 = m4 / n - 3.0 * m.k2 * m.k2;
    return m;
}

// A chain: variant c carried by trios 3c .. 3c + 2, trio 3c + 2 also by
// variant c + 1 (single links, no cycle), residuals of both signs.
Fixture chain(int32_t variants)
{
    Fixture f;
    f.n = 3 * variants + 1;
    for (int32_t c = 0; c < variants; ++c) {
        std::vector<std::pair<int32_t, float>> col;
        if (c > 0)
            col.push_back({3 * c - 1, -0.5f});
        for (int32_t j = 0; j < 3; ++j)
            col.push_back({3 * c + j, j == 1 ? -1.0f : (j == 0 ? 0.5f : 1.0f)});
        f.columns.push_back(col);
        f.weight.push_back(1.0f + 0.37f * static_cast<float>(c));
    }
    return f;
}

// One variant carried by k trios (rank-one A).
Fixture one_variant(int32_t k)
{
    Fixture f;
    f.n = k;
    f.columns.resize(1);
    for (int32_t t = 0; t < k; ++t)
        f.columns[0].push_back({t, t % 3 == 0 ? -1.0f : 0.5f});
    f.weight = {3.0f};
    return f;
}

// Two variants sharing many of their carriers (links of several units).
Fixture two_shared(int32_t k, bool affected, bool positive = false)
{
    Fixture f;
    f.n = k;
    f.affected = affected;
    f.columns.resize(2);
    for (int32_t t = 0; t < k; ++t) {
        if (t % 3 != 2)
            f.columns[0].push_back({t, t % 4 == 1 ? (positive ? 0.5f : -0.5f) : 1.0f});
        if (t % 3 != 0)
            f.columns[1].push_back({t, t % 5 == 2 ? (positive ? 1.0f : -1.0f) : 0.5f});
    }
    f.weight = {2.0f, 1.3f};
    return f;
}

void expect_near_rel(double got, double want, double rel, const char* what)
{
    EXPECT_NEAR(got, want, rel * std::fmax(std::fabs(want), 1e-300)) << what;
}

VcLaw law_of(const ExactUnits& u, int32_t enumerate_max, bool cut)
{
    VcLawSettings s;
    s.enumerate_max = enumerate_max;
    s.cut = cut;
    VcLaw law;
    VcLawScratch scratch;
    vc_law(u, s, law, scratch);
    return law;
}

} // namespace

TEST(VcLaw, EnumeratedAndGaussianFormsHaveTheExactCumulants)
{
    // Each at most 11 units: no block has more values than block_bins.
    const Fixture cases[] = {chain(3), one_variant(9), two_shared(11, false), two_shared(10, true)};
    for (const Fixture& f : cases) {
        const ExactUnits u = units_of(f);
        const Moments m = exact_moments(u);
        // Every block enumerated: the law itself.
        const VcCgf e = vc_law_cgf(law_of(u, 24, false), 0.0, false);
        expect_near_rel(e.k1, m.k1, 1e-12, "enumerated k1");
        expect_near_rel(e.k2, m.k2, 1e-9, "enumerated k2");
        expect_near_rel(e.k3, m.k3, 1e-8, "enumerated k3");
        expect_near_rel(e.k4, m.k4, 1e-7, "enumerated k4");
        // Gaussian analogue: three cumulants, the fourth with the correction.
        const VcLaw g = law_of(u, 0, false);
        const VcCgf g0 = vc_law_cgf(g, 0.0, false), g4 = vc_law_cgf(g, 0.0, true);
        expect_near_rel(g0.k1, m.k1, 1e-12, "gaussian k1");
        expect_near_rel(g0.k2, m.k2, 1e-9, "gaussian k2");
        expect_near_rel(g0.k3, m.k3, 1e-8, "gaussian k3");
        expect_near_rel(g4.k4, m.k4, 1e-7, "gaussian k4 corrected");
        EXPECT_EQ(g.exact_blocks, 0);
    }
}

TEST(VcLaw, ABlockOfManyValuesIsBinnedKeepingItsMeanAndNearlyItsVariance)
{
    // 2^17 distinct values, merged into about block_bins (not cut: the
    // variant is enumerated).
    const ExactUnits u = units_of(one_variant(18));
    const VcLaw law = law_of(u, 24, false);
    EXPECT_LE(law.value.size(), static_cast<size_t>(block_bins) + 2);
    const Moments m = exact_moments(u);
    const VcCgf c = vc_law_cgf(law, 0.0, false);
    expect_near_rel(c.k1, m.k1, 1e-12, "binned k1");
    expect_near_rel(c.k2, m.k2, 1e-5, "binned k2");
    // The largest value and its probability are kept.
    EXPECT_EQ(law.prob.back(), std::ldexp(1.0, -17));
}

TEST(VcLaw, CuttingSingleLinksKeepsThreeCumulantsAndRecuttingKeepsTwo)
{
    // The chain cut at its links (pieces of at most 3 units): k1..k3 exact.
    {
        const ExactUnits u = units_of(chain(5));
        const Moments m = exact_moments(u);
        const VcLaw law = law_of(u, 4, true);
        EXPECT_GT(law.exact_blocks, 1);
        EXPECT_FALSE(law.cut_shared);
        EXPECT_FALSE(vc_tail_guarded(law));
        const VcCgf c = vc_law_cgf(law, 0.0, false);
        expect_near_rel(c.k1, m.k1, 1e-12, "cut k1");
        expect_near_rel(c.k2, m.k2, 1e-9, "cut k2");
        expect_near_rel(c.k3, m.k3, 1e-8, "cut k3");
    }
    // Two variants sharing units, affected-only with residuals of one sign
    // (every product positive): cut into the variants, the lost covariance
    // given back.
    {
        const ExactUnits u = units_of(two_shared(11, true, true));
        const Moments m = exact_moments(u);
        const VcLaw law = law_of(u, 6, true);
        EXPECT_TRUE(law.cut_shared);
        EXPECT_GT(law.normal_var, 0.0);
        EXPECT_TRUE(vc_tail_guarded(law));  // a large share of the variance
        const VcCgf c = vc_law_cgf(law, 0.0, false);
        expect_near_rel(c.k1, m.k1, 1e-12, "recut k1");
        expect_near_rel(c.k2, m.k2, 1e-9, "recut k2");
    }
}

TEST(VcLaw, AVariantTooLargeToEnumerateKeepsItsExactGeneratingFunction)
{
    // 14 carriers, enumerated at most 6: the variant's own piece, whose
    // K(s) = log E exp(s Q) must match the patterns' at s > 0.
    const ExactUnits u = units_of(one_variant(14));
    const VcLaw law = law_of(u, 6, true);
    ASSERT_EQ(law.column_blocks, 1);
    std::vector<double> q, b;
    exact_pattern_values(u, q, b);
    const Moments m = exact_moments(u);
    for (double s : {0.1 / m.k1, 1.0 / m.k1, 5.0 / m.k1, 40.0 / m.k1}) {
        double top = 0.0;
        for (double v : q)
            top = std::max(top, s * v);
        double sum = 0.0;
        for (double v : q)
            sum += std::exp(s * v - top);
        const double want = top + std::log(sum / static_cast<double>(q.size()));
        const VcCgf k = vc_law_cgf(law, s, false);
        expect_near_rel(k.k0, want, 1e-9, "column K");
    }
    const VcCgf k0 = vc_law_cgf(law, 0.0, false);
    expect_near_rel(k0.k1, m.k1, 1e-12, "column k1");
    expect_near_rel(k0.k2, m.k2, 1e-9, "column k2");
}

TEST(VcLaw, BlocksAreTheIndependentGroupsOfUnits)
{
    // Two variants with no carrier in common, and a third carried by one
    // trio only (a constant).
    Fixture f;
    f.n = 7;
    f.columns = {{{0, 1.0f}, {1, -0.5f}, {2, 1.0f}}, {{3, 0.5f}, {4, 1.0f}, {5, -1.0f}}, {{6, 1.0f}}};
    f.weight = {1.0f, 2.0f, 4.0f};
    const ExactUnits u = units_of(f);
    const VcLaw law = law_of(u, 16, true);
    EXPECT_EQ(law.exact_blocks, 2);
    EXPECT_EQ(law.largest_block, 3);
    const Moments m = exact_moments(u);
    expect_near_rel(vc_law_cgf(law, 0.0, false).k1, m.k1, 1e-12, "k1");
}

TEST(VcLaw, AVariantOfManyEqualCarriersHasAFiniteFallingTail)
{
    // 400 carriers of one sign and size (affected-only, residual 1): the
    // fixed-point sum of the observed pattern passes 2^63 (it must wrap,
    // defined, not overflow), and the variant's piece has the exact mean
    // and variance, its tail finite and falling.
    Fixture f;
    f.n = 400;
    f.affected = true;
    f.columns.resize(1);
    for (int32_t t = 0; t < f.n; ++t)
        f.columns[0].push_back({t, 1.0f});
    f.weight = {5.0f};
    const ExactUnits u = units_of(f);
    const VcLaw law = law_of(u, 20, true);
    ASSERT_EQ(law.column_blocks, 1);
    const VcCgf c = vc_law_cgf(law, 0.0, false);
    const double a = 5.0 * 0.95;  // w r G
    const double v = 400.0 * a * a;
    expect_near_rel(c.k1, v, 1e-6, "mean");
    expect_near_rel(c.k2, 2.0 * (v * v - 400.0 * a * a * a * a), 1e-6, "variance");
    double last = 1.0;
    for (double z = 1.0; z <= 12.0; z += 1.0) {
        const double p = vc_saddlepoint_tail(law, c.k1 + z * std::sqrt(c.k2));
        ASSERT_TRUE(std::isfinite(p));
        EXPECT_LT(p, last);
        last = p;
    }
}

TEST(VcLaw, AVariantOfManyEqualCarriersFollowsItsBinomialLaw)
{
    // One variant, n carriers of equal contribution a: S = a (2 X - n),
    // X binomial(n, 1/2), so P(Q >= q) is a binomial tail; at the law's own
    // values (|S| = a d, d even), the saddlepoint through the variant's
    // generating function stays within 0.8-1.25 of it down to 1e-7.
    const int32_t n = 200;
    Fixture f;
    f.n = n;
    f.affected = true;
    f.columns.resize(1);
    for (int32_t t = 0; t < n; ++t)
        f.columns[0].push_back({t, 1.0f});
    f.weight = {1.0f};
    const ExactUnits u = units_of(f);
    const VcLaw law = law_of(u, 20, true);
    const double a = 0.95;
    // P(|2X - n| >= d) for even d (n even).
    auto exact = [&](int32_t d) {
        double p = 0.0;
        for (int32_t x = 0; x <= n; ++x)
            if (std::abs(2 * x - n) >= d)
                p += std::exp(std::lgamma(n + 1.0) - std::lgamma(x + 1.0) - std::lgamma(n - x + 1.0) -
                              n * std::log(2.0));
        return p;
    };
    for (int32_t d = 40; d <= 80; d += 4) {
        const double e = exact(d);
        if (e < 1e-7)
            break;
        const double q = (a * d) * (a * d);
        const double p = vc_saddlepoint_tail(law, q);
        EXPECT_GT(p / e, 0.8) << "d " << d << " exact " << e;
        EXPECT_LT(p / e, 1.25) << "d " << d << " exact " << e;
    }
}
