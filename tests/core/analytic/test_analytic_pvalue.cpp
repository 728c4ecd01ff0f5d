#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/analytic/analytic_pvalue.h"
#include "core/exact/exact_tail.h"
#include "core/exact/exact_units.h"
#include "core/analytic/mixture_pvalue.h"
#include "core/analytic/mixture_tail.h"
#include "core/analytic/region_matrix.h"
#include "core/analytic/saddlepoint.h"
#include "core/stat/statistic.h"

namespace {

// tests/core/analytic/make_mixture_table.py wrote the table: tails evaluated with
// mpmath along the saddlepoint's vertical line, eigenvalues by numpy.
struct MixRow {
    double c = 0, p = 0;
    std::vector<double> lambda;
};
struct RegionRow {
    int32_t ro = 0, n = 0, m = 0;
    float centre = 0, q = 0;
    double p = 0;
    double p_kurtosis = -1;  // the kurtosis-matched reference, variance component
    double p_skewness = -1;  // the skewness-matched one
    std::vector<float> weight, pheno, geno;
};

struct Table {
    std::vector<MixRow> mix;
    std::vector<RegionRow> regions;
};

Table read_table()
{
    Table t;
    std::ifstream in(ORVANE_SOURCE_DIR "/tests/core/analytic/mixture_table.txt");
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "mix") {
            MixRow r;
            s >> r.c >> r.p;
            double l;
            while (s >> l)
                r.lambda.push_back(l);
            t.mix.push_back(r);
        } else if (kind == "region") {
            RegionRow r;
            s >> r.ro >> r.n >> r.m >> r.centre >> r.q >> r.p;
            auto take = [&](std::vector<float>& v, int32_t count) {
                v.resize(static_cast<size_t>(count));
                for (float& x : v)
                    s >> x;
            };
            take(r.weight, r.m);
            take(r.pheno, r.n);
            take(r.geno, r.n * r.m);
            EXPECT_FALSE(s.fail()) << line;
            t.regions.push_back(r);
        } else if (kind == "kurtosis") {
            EXPECT_FALSE(t.regions.empty());
            s >> t.regions.back().p_kurtosis;
        } else if (kind == "skewness") {
            EXPECT_FALSE(t.regions.empty());
            s >> t.regions.back().p_skewness;
        }
    }
    return t;
}

const Table& table()
{
    static const Table t = read_table();
    return t;
}

} // namespace

TEST(MixtureTail, DaviesWithinItsBoundOfTheReference)
{
    ASSERT_GE(table().mix.size(), 30u);
    int davies = 0;
    for (const MixRow& r : table().mix) {
        // Several asked accuracies: the bound must hold at each, not only
        // at the one the p-value policy settles on.
        for (double acc : {1e-3, 1e-6, 1e-9, 1e-12}) {
            const MixtureTail d = davies_upper_tail(r.lambda, r.c, acc, 500000);
            if (!d.ok)
                continue;
            ++davies;
            EXPECT_LE(std::fabs(d.p - r.p), d.bound)
                << "c " << r.c << " acc " << acc << " want " << r.p << " got " << d.p;
            EXPECT_LE(d.bound, acc) << "c " << r.c;
        }
    }
    EXPECT_GE(davies, 80);
}

TEST(MixtureTail, PolicyGivesItsAccuracyOrTheSaddlepoint)
{
    for (const MixRow& r : table().mix) {
        const MixturePValue v = mixture_upper_tail(r.lambda, r.c);
        ASSERT_NE(v.method, TailMethod::none);
        if (v.method == TailMethod::davies) {
            EXPECT_LE(std::fabs(v.p - r.p), v.bound) << r.c;
            EXPECT_LE(v.bound, 1e-3 * v.p) << r.c;
        } else {
            // The saddlepoint has no bound: within 6 % here.
            EXPECT_NEAR(v.p / r.p, 1.0, 0.06) << "c " << r.c << " want " << r.p;
        }
    }
}

TEST(MixtureTail, SaddlepointRelativeErrorInTheFarTail)
{
    for (const MixRow& r : table().mix) {
        if (r.p > 1e-3)
            continue;
        EXPECT_NEAR(saddlepoint_upper_tail(r.lambda, r.c) / r.p, 1.0, 0.06)
            << "c " << r.c << " want " << r.p;
    }
    // One chi-square, the hardest shape: about 3 % low far out.
    for (double c : {30.0, 100.0, 600.0}) {
        const double exact = std::erfc(std::sqrt(0.5 * c));
        const double sp = saddlepoint_upper_tail(std::vector<double>{1.0}, c);
        EXPECT_NEAR(sp / exact, 1.0, 0.04) << c;
    }
}

TEST(MixtureTail, EdgeCases)
{
    const std::vector<double> two{1.0, 1.0};
    // Two equal weights: exp(-c / 2) exactly, down to where Davies stops.
    for (double c : {0.01, 1.0, 10.0, 50.0}) {
        const MixturePValue v = mixture_upper_tail(two, c);
        EXPECT_NEAR(v.p / std::exp(-0.5 * c), 1.0, v.method == TailMethod::davies ? 1e-3 : 0.05)
            << c;
    }
    const MixturePValue far = mixture_upper_tail(two, 1400.0);
    EXPECT_EQ(far.method, TailMethod::saddlepoint);
    EXPECT_NEAR(far.p / std::exp(-700.0), 1.0, 0.05);
    // One weight (others below 1e-12 of it): a scaled chi-square, exact.
    const MixturePValue one =
        mixture_upper_tail(std::vector<double>{0.0, 4.0, 1e-13}, 4.0 * 3.841459);
    EXPECT_EQ(one.method, TailMethod::exact);
    EXPECT_NEAR(one.p, 0.05, 1e-7);
    EXPECT_EQ(mixture_upper_tail(two, 0.0).p, 1.0);
    EXPECT_EQ(mixture_upper_tail(two, -1.0).p, 1.0);
    EXPECT_TRUE(std::isnan(mixture_upper_tail(std::vector<double>{0.0, 0.0}, 1.0).p));
    EXPECT_TRUE(std::isnan(mixture_upper_tail(two, std::nan("")).p));
    EXPECT_TRUE(std::isnan(mixture_upper_tail(std::vector<double>{1.0, std::nan("")}, 1.0).p));
    // Scale-free: weights and statistic times 1e30 or 1e-30.
    const std::vector<double> l{1.0, 0.3, 0.1};
    const double p = mixture_upper_tail(l, 5.0).p;
    for (double k : {1e-30, 1e30}) {
        const std::vector<double> lk{k, 0.3 * k, 0.1 * k};
        EXPECT_NEAR(mixture_upper_tail(lk, 5.0 * k).p / p, 1.0, 1e-9) << k;
    }
}

TEST(AnalyticPValue, SmallRegionsAgainstTheReference)
{
    ASSERT_GE(table().regions.size(), 10u);
    AnalyticScratch s;
    RegionMatrix a;
    int kurtosis = 0;
    for (const RegionRow& r : table().regions) {
        region_matrix_from_dense(r.geno.data(), r.n, r.m, a);
        AnalyticInput in{r.pheno, r.centre, r.ro};
        in.shape = SignFlipShape::mixture;  // the reference is the mixture form
        const MixturePValue v = analytic_pvalue(a, r.weight, in, r.q, s);
        if (r.ro == 1) {
            // The reference is the normal tail; the saddlepoint is checked
            // against the exact law of these trios' signs instead (their
            // every pattern), or is that same normal tail beyond B's largest
            // value, where the saddlepoint equation has no solution.
            ExactUnits u;
            std::vector<int32_t> index;
            exact_units(a, r.weight, r.pheno, r.centre, {}, u, index);
            std::vector<double> q_vc, q_burden;
            exact_pattern_values(u, q_vc, q_burden);
            double at = 0;
            for (double x : q_burden)
                at += x >= static_cast<double>(r.q);
            const double exact = at / static_cast<double>(q_burden.size());
            if (exact > 0) {
                EXPECT_LT(std::max(v.p / exact, exact / v.p), 1.2) << "n " << r.n;
            } else {
                EXPECT_NEAR(v.p / r.p, 1.0, 1e-9) << "n " << r.n;
            }
        } else if (v.method == TailMethod::exact) {
            EXPECT_NEAR(v.p / r.p, 1.0, 1e-9) << "n " << r.n << " m " << r.m;
        } else if (v.method == TailMethod::davies) {
            // The reference used numpy's eigenvalues: they agree with GSL's
            // far inside the bound.
            EXPECT_LE(std::fabs(v.p - r.p), v.bound + 1e-12 * r.p) << "n " << r.n << " m " << r.m;
        } else {
            EXPECT_NEAR(v.p / r.p, 1.0, 0.06) << "n " << r.n << " m " << r.m;
        }
        if (r.ro == 1)
            continue;
        // The chi-square forms: the reference took the cumulants from matrix
        // powers of K - diag K, the program from its eigenvalues.
        ASSERT_GE(r.p_kurtosis, 0.0);
        ASSERT_GE(r.p_skewness, 0.0);
        in.shape = SignFlipShape::kurtosis;
        const MixturePValue k = analytic_pvalue(a, r.weight, in, r.q, s);
        EXPECT_NEAR(k.p / r.p_kurtosis, 1.0, 1e-8) << "n " << r.n << " m " << r.m;
        in.shape = SignFlipShape::skewness;
        const MixturePValue sk = analytic_pvalue(a, r.weight, in, r.q, s);
        EXPECT_NEAR(sk.p / r.p_skewness, 1.0, 1e-8) << "n " << r.n << " m " << r.m;
        ++kurtosis;
    }
    EXPECT_GE(kurtosis, 10);
}

TEST(AnalyticPValue, BurdenAtItsLargestValueIsTheNormalTail)
{
    // b = r_t sum_c w_c G[t][c]; two trios, r = +-0.5 around the centre 0.5.
    const std::vector<float> pheno{1.0f, 0.0f, 0.0f};
    const std::vector<float> geno{1.0f, 0.5f, 0.0f, -1.0f, 0.0f, 0.0f};  // 3 x 2
    const std::vector<float> w{2.0f, 4.0f};
    RegionMatrix a;
    region_matrix_from_dense(geno.data(), 3, 2, a);
    AnalyticScratch s;
    const AnalyticInput in{pheno, 0.5f, 1};
    // b_1 = 0.5 (2 + 2) = 2, b_2 = -0.5 (-4) = 2, b_3 = 0: V = 8, and B = 4 is
    // the largest value: no saddlepoint, the normal tail.
    const float q = get_kelvo_stat_fast(geno.data(), pheno.data(), w.data(), 3, 2, 0.5f, 1);
    const MixturePValue v = analytic_pvalue(a, w, in, q, s);
    EXPECT_FLOAT_EQ(q, 16.0f);
    EXPECT_NEAR(v.p, std::erfc(std::sqrt(16.0 / 16.0)), 1e-15);
}

TEST(AnalyticPValue, UndefinedAndDegenerate)
{
    const std::vector<float> pheno{1.0f, 0.0f};
    const std::vector<float> zeros{0.0f, 0.0f};
    const std::vector<float> w{3.0f};
    RegionMatrix a;
    AnalyticScratch s;
    for (int32_t ro : {0, 1}) {
        const AnalyticInput in{pheno, 0.5f, ro};
        region_matrix_from_dense(zeros.data(), 2, 1, a);  // nothing moves
        EXPECT_TRUE(std::isnan(analytic_pvalue(a, w, in, 0.0f, s).p)) << ro;
        region_matrix_from_dense(zeros.data(), 2, 0, a);  // no variant
        EXPECT_TRUE(std::isnan(analytic_pvalue(a, {}, in, 0.0f, s).p)) << ro;
        const std::vector<float> g{1.0f, 1.0f};
        region_matrix_from_dense(g.data(), 2, 1, a);
        EXPECT_TRUE(std::isnan(analytic_pvalue(a, w, in, std::nanf(""), s).p)) << ro;
        const std::vector<float> bad{std::nanf(""), 0.0f};
        EXPECT_TRUE(std::isnan(analytic_pvalue(a, w, AnalyticInput{bad, 0.5f, ro}, 1.0f, s).p));
        // One variant in two trios, r = +-0.5, G = 1, w = 3. Burden: a
        // scaled one-degree chi-square, V = 4.5. Variance component:
        // K = 2.25 [1 -1; -1 1], so Q - tr K is referred to
        // 2.25 (X_1 - X_2), weights +-2.25.
        const float q = 4.5f * 3.841459f;
        AnalyticInput mixture = in;
        mixture.shape = SignFlipShape::mixture;
        const MixturePValue v = analytic_pvalue(a, w, mixture, q, s);
        if (ro == 1)
            EXPECT_NEAR(v.p, 0.05, 1e-6);
        else
            EXPECT_NEAR(v.p, mixture_upper_tail(std::vector<double>{-2.25, 2.25},
                                                static_cast<double>(q) - 4.5)
                                 .p,
                        1e-12);
    }
    EXPECT_TRUE(std::isnan(analytic_pvalue(a, w, AnalyticInput{pheno, 0.5f, 2}, 1.0f, s).p));
}

TEST(AnalyticPValue, SparseEntriesEqualTheDenseBuilder)
{
    // The same region given column by column with the trios out of order
    // (as a carrier list may come) and through the dense builder.
    const int32_t n = 5, m = 3;
    const std::vector<float> geno{0.5f, 0, 1, 0, -0.5f, 0, 0, 0, 0, 1, 1, 0.5f, -1, 0, 0};
    const std::vector<float> pheno{1, 0, 1, 1, 0};
    const std::vector<float> w{10, 20, 15};
    RegionMatrix dense, sparse;
    region_matrix_from_dense(geno.data(), n, m, dense);
    region_matrix_clear(sparse);
    for (int32_t c = 0; c < m; ++c) {
        region_matrix_add_column(sparse);
        for (int32_t t = n - 1; t >= 0; --t) {
            const float g = geno[static_cast<size_t>(t * m + c)];
            if (g != 0.0f)
                region_matrix_add_entry(sparse, t, g);
        }
    }
    AnalyticScratch s;
    const AnalyticInput in{pheno, 0.6f, 0};
    const std::vector<double> l1(region_eigenvalues(dense, w, in, s).begin(),
                                 region_eigenvalues(dense, w, in, s).end());
    const std::span<const double> l2 = region_eigenvalues(sparse, w, in, s);
    ASSERT_EQ(l1.size(), l2.size());
    for (size_t k = 0; k < l1.size(); ++k)
        EXPECT_NEAR(l1[k], l2[k], 1e-12 * l1.back());
    // The scratch's per-trio vector is left clear for the next region.
    for (double v : s.dense)
        EXPECT_EQ(v, 0.0);
}

TEST(AnalyticPValue, FewCarryingTriosGiveTheSameEigenvalues)
{
    // Trio 0 carries all three variants, trio 1 the first: two carrying
    // trios for three variants, so the 2 x 2 trio matrix is used. Trios 2
    // and 3 (phenotype at the centre, so their a_tc are 0) make four
    // carriers, and the 3 x 3 variant matrix is used; the non-zero
    // eigenvalues must agree.
    const std::vector<float> w{1.0f, 2.0f, 3.0f};
    const std::vector<float> pheno{1.0f, 0.0f, 0.5f, 0.5f};
    const std::vector<float> few{1, 1, 1, -0.5f, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<float> many{1, 1, 1, -0.5f, 0, 0, 0, 1, 0, 0, 0, 1};
    const AnalyticInput in{pheno, 0.5f, 0};
    RegionMatrix a;
    AnalyticScratch s;
    auto nonzero = [&](const std::vector<float>& geno) {
        region_matrix_from_dense(geno.data(), 4, 3, a);
        std::vector<double> out;
        for (double l : region_eigenvalues(a, w, in, s))
            if (std::fabs(l) > 1e-12)
                out.push_back(l);
        return out;
    };
    const std::vector<double> l_few = nonzero(few), l_many = nonzero(many);
    ASSERT_EQ(l_few.size(), 2u);
    ASSERT_EQ(l_many.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_NEAR(l_few[k], l_many[k], 1e-12);
    // Trace: sum of w_c^2 a_tc^2 = 0.25 (1 + 4 + 9) + 0.25 * 0.25.
    EXPECT_NEAR(l_few[0] + l_few[1], 3.5625, 1e-12);
    for (int32_t v : s.index)
        EXPECT_EQ(v, -1);
    // One carrying trio: Q = tr K whatever the signs, so p is 1; so it is
    // when every variant is carried by one trio (singletons), however many.
    const std::vector<float> one{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<float> singletons{1, 0, 0, 0, -1, 0, 0, 0, 0.5f, 0, 0, 0};
    for (const std::vector<float>* geno : {&one, &singletons}) {
        region_matrix_from_dense(geno->data(), 4, 3, a);
        const float q = get_kelvo_stat_fast(geno->data(), pheno.data(), w.data(), 4, 3, 0.5f, 0);
        const MixturePValue v = analytic_pvalue(a, w, in, q, s);
        EXPECT_EQ(v.method, TailMethod::exact);
        EXPECT_EQ(v.p, 1.0);
    }
}

TEST(AnalyticPValue, SignFlipFormHasTheExactMoments)
{
    // Every one of the 2^14 sign vectors of a 14-trio region: Q's mean,
    // variance and third central moment under sign flipping against those
    // of tr K + sum mu_j (X_j - 1). The m x m mixture has the mean but a
    // variance too large by 2 sum_t K_tt^2; its moment-matched use (above
    // the exact-trio limit) scales that excess away.
    const int32_t n = 18, m = 4;
    std::vector<float> geno(static_cast<size_t>(n * m), 0.0f), pheno(static_cast<size_t>(n));
    const std::vector<float> w{12.0f, 20.0f, 7.0f, 15.0f};
    uint32_t x = 12345;
    auto next = [&] {
        x = x * 1664525u + 1013904223u;
        return static_cast<double>(x >> 8) / 16777216.0;
    };
    for (float& g : geno)
        g = next() < 0.35 ? (next() < 0.5 ? -1.0f : 1.0f) * (next() < 0.5 ? 0.5f : 1.0f) : 0.0f;
    for (float& p : pheno)
        p = static_cast<float>(3.0 * next());
    pheno[3] = 1.5f;  // at the centre: an uninformative trio
    const float centre = 1.5f;
    RegionMatrix a;
    region_matrix_from_dense(geno.data(), n, m, a);
    AnalyticScratch s;
    AnalyticInput in{pheno, centre, 0};

    double m1 = 0, m2 = 0, m3 = 0, m4 = 0;
    std::vector<double> qs;
    std::vector<double> flipped(static_cast<size_t>(n * m));
    for (uint32_t bits = 0; bits < (1u << n); ++bits) {
        double q = 0;
        for (int32_t c = 0; c < m; ++c) {
            double sum = 0;
            for (int32_t t = 0; t < n; ++t) {
                const double sign = (bits >> t) & 1u ? -1.0 : 1.0;
                sum += sign * static_cast<double>(pheno[static_cast<size_t>(t)] - centre) *
                       static_cast<double>(geno[static_cast<size_t>(t * m + c)]);
            }
            const double wc = static_cast<double>(w[static_cast<size_t>(c)]);
            q += wc * wc * sum * sum;
        }
        qs.push_back(q);
        m1 += q;
    }
    const double count = static_cast<double>(qs.size());
    m1 /= count;
    for (double q : qs) {
        m2 += (q - m1) * (q - m1) / count;
        m3 += (q - m1) * (q - m1) * (q - m1) / count;
        m4 += (q - m1) * (q - m1) * (q - m1) * (q - m1) / count;
    }

    const SignFlipForm f = sign_flip_form(a, w, in, s);
    ASSERT_TRUE(f.exact);
    int64_t informative = 0;
    for (int32_t t = 0; t < n; ++t) {
        bool carries = false;
        for (int32_t c = 0; c < m; ++c)
            carries |= geno[static_cast<size_t>(t * m + c)] != 0.0f;
        informative += carries && pheno[static_cast<size_t>(t)] != centre;
    }
    EXPECT_EQ(f.informative, informative);
    double k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    for (double mu : f.weight) {
        k1 += mu;
        k2 += 2 * mu * mu;
        k3 += 8 * mu * mu * mu;
        k4 += 48 * mu * mu * mu * mu;
    }
    // The fourth cumulant is where signs and Gaussians part: the sign-flip
    // one is the Gaussian form's less 96 sum_t d_t^2 - 32 sum_tu M_tu^4.
    const double k4_signs = k4 - 96 * f.row_square + 32 * f.quartic;
    EXPECT_NEAR(k4_signs / (m4 - 3 * m2 * m2), 1.0, 1e-8);
    EXPECT_GT(k4, 1.2 * k4_signs);
    EXPECT_NEAR(k1, 0.0, 1e-9 * f.trace);
    EXPECT_NEAR(f.trace / m1, 1.0, 1e-9);
    EXPECT_NEAR(k2 / m2, 1.0, 1e-9);
    EXPECT_NEAR(k3 / m3, 1.0, 1e-9);

    double l2 = 0;
    for (double l : region_eigenvalues(a, w, in, s))
        l2 += 2 * l * l;
    EXPECT_NEAR((l2 - m2) / (2 * f.diag_square), 1.0, 1e-9);
    in.exact_trio_limit = 0;  // 13 informative trios, 4 variants
    const SignFlipForm mm = sign_flip_form(a, w, in, s);
    ASSERT_FALSE(mm.exact);
    EXPECT_NEAR(l2 / (mm.scale * mm.scale) / m2, 1.0, 1e-9);

    // The tails at two quantiles of the exact distribution (P(Q >= q), the
    // sign-flip p-value): both forms are nearer to it than the m x m
    // mixture, which is too large. (Thirteen trios make a lumpy
    // distribution: nearer the centre the comparison means little.)
    std::sort(qs.begin(), qs.end());
    in.exact_trio_limit = 1000;
    for (double share : {0.01, 0.002}) {
        const double q = qs[static_cast<size_t>((1.0 - share) * count)];
        const double exact =
            static_cast<double>(qs.end() - std::lower_bound(qs.begin(), qs.end(), q)) / count;
        const double old = mixture_upper_tail(region_eigenvalues(a, w, in, s), q).p;
        EXPECT_GT(old, 2 * exact) << share;
        for (SignFlipShape shape :
             {SignFlipShape::mixture, SignFlipShape::skewness, SignFlipShape::kurtosis}) {
            in.shape = shape;
            const double p = analytic_pvalue(a, w, in, static_cast<float>(q), s).p;
            EXPECT_LT(std::fabs(std::log(p / exact)), std::fabs(std::log(old / exact)))
                << share << " " << static_cast<int>(shape);
        }
    }
}
