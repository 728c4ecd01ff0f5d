/*
 * Checks the enumerated p-values of the vc, burden and skato statistics from three sides. Small
 * random and tied tests are counted again by brute force, larger ones are held against the plain
 * loops and against sums rebuilt for each pattern, and a hand-made table pins down when a p is
 * undefined. Each test starts from a Dense matrix: units_of turns it into the ExactUnits that the
 * exact functions read, while brute_force reads the matrix itself, so a slip in the conversion
 * shows as well. The p-values are compared with no tolerance, since a count over a power of two is
 * held exactly by a double.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/analytic/region_matrix.h"
#include "core/exact/exact_fixtures.h"
#include "core/exact/exact_skato.h"
#include "core/exact/exact_tail.h"
#include "core/exact/exact_units.h"
#include "core/omnibus/skato.h"

namespace {

using namespace exact_fixtures;

// Written apart from the room: every one of the 2^n sign vectors (no
// symmetry, no Gray code, no fixed point), the statistic in double from the
// dense matrix, ties within 1e-9.
struct Brute {
    // Each is the share of sign vectors at least as extreme as the observed one. After brute_force
    // none can be 0, because the observed vector counts itself.
    double vc = 0, burden = 0, skato = 0;
};

Brute brute_force(const Dense& d)
{
    const size_t total = size_t{1} << d.n;
    std::vector<double> vc(total), burden(total);
    // Bit t of s flips trio t, so s = 0 is the data as observed; entry 0 is therefore the
    // reference in all three tails below.
    for (size_t s = 0; s < total; ++s) {
        double q = 0.0, b = 0.0;
        for (int32_t c = 0; c < d.m; ++c) {
            double sum = 0.0;
            for (int32_t t = 0; t < d.n; ++t) {
                const double a = static_cast<double>(d.pheno[static_cast<size_t>(t)] - d.centre) *
                                 static_cast<double>(d.geno[static_cast<size_t>(t * d.m + c)]);
                sum += ((s >> t) & 1u) ? -a : a;
            }
            const double w = static_cast<double>(d.weight[static_cast<size_t>(c)]);
            // The vc statistic squares each variant's sum before adding, the burden adds first and
            // squares once, so variants of opposite sign cancel only in the burden.
            q += w * w * sum * sum;
            b += w * sum;
        }
        vc[s] = q;
        burden[s] = b * b;
    }
    auto tail = [&](const std::vector<double>& x, double obs) {
        size_t at = 0;
        // The slack is relative, so with an observed value of 0 every pattern counts and p is 1.
        for (double v : x)
            at += v >= obs * (1.0 - 1e-9);
        return static_cast<double>(at) / static_cast<double>(total);
    };
    Brute r;
    r.vc = tail(vc, vc[0]);
    r.burden = tail(burden, burden[0]);
    // The mix: each rho's p in every pattern (from its values in order),
    // the min, its tail.
    std::vector<double> minp(total, 2.0), mix(total), order;
    // The start value 2.0 lies above any p, so the first rho always replaces it.
    for (float rho_f : skato_rho) {
        const double rho = static_cast<double>(rho_f);
        for (size_t s = 0; s < total; ++s)
            mix[s] = (1 - rho) * vc[s] + rho * burden[s];
        order = mix;
        std::sort(order.begin(), order.end());
        for (size_t s = 0; s < total; ++s) {
            // What is left from the lower bound to the end is the number of values at or above
            // this one, ties included. With sorted values 0 0 1 1 4 4 9 9, a mix of 4 is found at
            // index 4 and gives p = 4 / 8.
            const auto at = std::lower_bound(order.begin(), order.end(), mix[s] * (1.0 - 1e-9));
            minp[s] = std::min(minp[s], static_cast<double>(order.end() - at) /
                                            static_cast<double>(total));
        }
    }
    size_t at = 0;
    // Here small is extreme, so the tail runs downward. No slack is needed: equal counts over the
    // same total give equal doubles.
    for (double p : minp)
        at += p <= minp[0];
    r.skato = static_cast<double>(at) / static_cast<double>(total);
    return r;
}

TEST(ExactTail, AgreesWithBruteForceUpToTwelveUnits)
{
    std::mt19937 rng(11);
    ExactSkatoScratch sk;
    int checked = 0, skato_checked = 0;
    for (int32_t n : {2, 3, 5, 8, 12}) {
        for (int rep = 0; rep < (n <= 8 ? 8 : 3); ++rep) {
            const int32_t m = 1 + static_cast<int32_t>(rng() % 4);
            // Every other one affected-only on variants of one weight: ties.
            const Dense d = rep % 2 == 0 ? random_test(rng, n, m, 0.45) : tied_test(rng, n, m);
            const ExactUnits u = units_of(d);
            const Brute b = brute_force(d);
            // These count fewer patterns than brute_force does, yet the ratio is the same:
            // flipping every sign at once changes no statistic, and a trio that carries nothing
            // doubles the count and the total alike.
            const ExactTail vc = exact_vc(u, 26), bu = exact_burden(u, 26);
            if (!vc.degenerate) {
                EXPECT_EQ(vc.p, b.vc) << n << " " << rep;
                ++checked;
            }
            if (!bu.degenerate) {
                EXPECT_EQ(bu.p, b.burden) << n << " " << rep;
            }
            const ExactSkato s = exact_skato(u, 26, skato_rho, sk);
            if (!s.tail.degenerate) {
                EXPECT_EQ(s.tail.p, b.skato) << n << " " << rep;
                ++skato_checked;
            }
        }
    }
    // 35 tests are run, 8 at each of the four smaller sizes and 3 at twelve trios. Degenerate ones
    // are skipped, so these floors keep the loop from passing with little compared.
    EXPECT_GT(checked, 15);
    EXPECT_GT(skato_checked, 20);
}

TEST(ExactTail, GrayPathMatchesTheClearLoopBitForBit)
{
    // Many shared columns and weights over four orders of size: the sums in
    // another order would round otherwise in floating point.
    std::mt19937 rng(5);
    for (int rep = 0; rep < 4; ++rep) {
        const Dense d = random_test(rng, 14, 9, 0.6);
        const ExactUnits u = units_of(d);
        ASSERT_GE(u.shared, 2);
        const ExactTail a = exact_vc(u, 26), b = exact_vc_plain(u, 26);
        EXPECT_EQ(a.p, b.p);
        EXPECT_EQ(a.degenerate, b.degenerate);
        const ExactTail c = exact_burden(u, 26), e = exact_burden_plain(u, 26);
        EXPECT_EQ(c.p, e.p);
        // Pattern by pattern: the Gray steps against sums formed afresh.
        std::vector<double> vc, burden;
        exact_pattern_values(u, vc, burden);
        for (uint64_t i = 0; i < vc.size(); ++i) {
            // Entry i belongs to the Gray code of i, where one sign changes from each entry to the
            // next: i = 2 gives 3 (units 1 and 2 flipped), i = 3 gives 2 (unit 2 alone). Unit 0
            // has no bit and keeps its sign.
            const uint64_t g = i ^ (i >> 1);
            std::vector<int64_t> s(static_cast<size_t>(u.shared), 0);
            int64_t bsum = 0;
            for (int32_t t = 0; t < u.k; ++t) {
                const bool neg = t > 0 && ((g >> (t - 1)) & 1u);
                for (int32_t x = u.unit_start[static_cast<size_t>(t)];
                     x < u.unit_start[static_cast<size_t>(t) + 1]; ++x)
                    s[static_cast<size_t>(u.col[static_cast<size_t>(x)])] +=
                        neg ? -u.value[static_cast<size_t>(x)] : u.value[static_cast<size_t>(x)];
                bsum += neg ? -u.burden[static_cast<size_t>(t)] : u.burden[static_cast<size_t>(t)];
            }
            // The sums are integers scaled by a power of two; squaring doubles the exponent, hence
            // the factor -2 when scaling back.
            const double q = std::ldexp(exact_pattern_vc(u, s.data()), -2 * u.vc_exponent);
            const double db = static_cast<double>(bsum);
            ASSERT_EQ(std::bit_cast<uint64_t>(q), std::bit_cast<uint64_t>(vc[i])) << i;
            ASSERT_EQ(std::bit_cast<uint64_t>(std::ldexp(db * db, -2 * u.burden_exponent)),
                      std::bit_cast<uint64_t>(burden[i]))
                << i;
        }
    }
}

TEST(ExactTail, DegenerateAndOutOfRangeCases)
{
    struct Case {
        const char* what;
        Dense d;
        bool vc_degenerate, burden_degenerate;
    };
    // Every phenotype is 1 and the centre 0.05, so the residuals are all alike and only genotypes
    // and weights tell the cases apart.
    auto dense = [](int32_t n, int32_t m, std::vector<float> g, std::vector<float> w) {
        Dense d;
        d.n = n;
        d.m = m;
        d.geno = std::move(g);
        d.weight = std::move(w);
        d.pheno.assign(static_cast<size_t>(n), 1.0f);
        d.centre = 0.05f;
        return d;
    };
    // Genotypes are listed trio by trio. The fourth entry is used again by its index after the
    // loop, so the order matters.
    const Case cases[] = {
        {"one informative trio", dense(3, 1, {0, 1, 0}, {2}), true, true},
        {"no shared variant: Q the same in every pattern", dense(2, 2, {1, 0, 0, 1}, {1, 1}), true,
         false},
        // (s1 + s2)^2 + (s1 - s2)^2 = 4 whatever the signs; the second trio's
        // burden score is 0.
        {"shared variants whose changes cancel", dense(2, 2, {1, 1, 1, -1}, {1, 1}), true, true},
        {"two trios of one variant", dense(2, 1, {1, 0.5f}, {1}), false, false},
    };
    for (const Case& c : cases) {
        const ExactUnits u = units_of(c.d);
        const ExactTail vc = exact_vc(u, 20), b = exact_burden(u, 20);
        EXPECT_EQ(vc.degenerate, c.vc_degenerate) << c.what;
        EXPECT_EQ(b.degenerate, c.burden_degenerate) << c.what;
        EXPECT_EQ(std::isnan(vc.p), c.vc_degenerate) << c.what;
        EXPECT_EQ(std::isnan(b.p), c.burden_degenerate) << c.what;
    }
    // Two trios of one variant: the observed sum is the largest of two
    // values of |S|, so p = 1/2 (the normal tail said 0.159).
    EXPECT_EQ(exact_vc(units_of(cases[3].d), 20).p, 0.5);
    EXPECT_EQ(exact_burden(units_of(cases[3].d), 20).p, 0.5);
    // Above the limit: not enumerated, not degenerate.
    std::mt19937 rng(3);
    // Trios that carry nothing are dropped, so drawing 40 does not itself promise more than 20
    // units; the assertion does.
    const ExactUnits many = units_of(random_test(rng, 40, 3, 0.5));
    ASSERT_GT(many.k, 20);
    EXPECT_TRUE(std::isnan(exact_vc(many, 20).p));
    // A NaN p has two meanings, and this flag is what separates too many units from a statistic
    // that no sign changes.
    EXPECT_FALSE(exact_vc(many, 20).degenerate);
}

} // namespace
