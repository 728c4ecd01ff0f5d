// The variance component's saddlepoint tail: agreement with every sign
// pattern on small fixed regions (a golden table), and a tail that is a
// probability, falling with q, on the edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/analytic/region_matrix.h"
#include "core/exact/exact_tail.h"
#include "core/exact/exact_units.h"
#include "core/vctail/vc_law.h"
#include "core/vctail/vc_saddlepoint.h"

namespace {

// Region g of the golden table: k trios, variant c carried by trios
// c * step .. c * step + per - 1 (so neighbours share per - step trios),
// residuals and phenotypes from fixed formulas.
struct Shape {
    int32_t k, variants, per, step;
    bool affected;
};

ExactUnits units_of(const Shape& s, std::vector<float>* weight_out = nullptr)
{
    RegionMatrix a;
    region_matrix_clear(a);
    std::vector<float> weight;
    for (int32_t c = 0; c < s.variants; ++c) {
        region_matrix_add_column(a);
        for (int32_t j = 0; j < s.per; ++j) {
            const int32_t t = (c * s.step + j) % s.k;
            region_matrix_add_entry(a, t, ((t * 7 + c) % 3 == 0) ? -1.0f : ((t + c) % 2 ? 0.5f : 1.0f));
        }
        weight.push_back(static_cast<float>(25.0 * std::pow(1.0 - 0.001 * (c + 1), 24.0)));
    }
    std::vector<float> pheno(static_cast<size_t>(s.k));
    for (int32_t t = 0; t < s.k; ++t)
        pheno[static_cast<size_t>(t)] = s.affected ? 1.0f : static_cast<float>(std::cos(2.3 * t + 1.0));
    ExactUnits u;
    std::vector<int32_t> index;
    exact_units(a, weight, pheno, s.affected ? 0.05f : 0.0f, {}, u, index);
    if (weight_out)
        *weight_out = weight;
    return u;
}

// The golden regions are small enough to enumerate whole; enumerated at
// most 8 units a block, they are cut as larger regions are.
double tail(const ExactUnits& u, double q, int32_t enumerate_max = 8)
{
    VcLaw law;
    VcLawScratch s;
    VcLawSettings settings;
    settings.enumerate_max = enumerate_max;
    vc_law(u, settings, law, s);
    return vc_saddlepoint_tail(law, q);
}

} // namespace

TEST(VcSaddlepoint, AgreesWithEveryPatternOnTheGoldenRegions)
{
    // At the pattern values whose exact tails are 1e-2, 1e-3 and 1e-4 (as
    // near as the law has them): the saddlepoint (pinned, 4 digits) and its
    // ratio to the exact tail, within 0.75-2 (0.80-1.86 here: blocks of at
    // most 8 units, so that the chains of variants sharing one trio, some
    // closed in a cycle, are cut as a larger region's are).
    struct Row {
        Shape shape;
        double exact[3];
        double saddle[3];
    };
    const Row rows[] = {
        {{16, 4, 4, 4, false}, {0.009765625, 0.0009765625, 0.000244140625}, {9.6198e-03, 9.1641e-04, 2.4414e-04}},
        {{18, 5, 5, 4, false}, {0.0099945068359375, 0.00099945068359375, 9.918212890625e-05}, {9.4711e-03, 1.0998e-03, 1.8421e-04}},
        {{18, 6, 3, 3, true}, {0.009521484375, 0.0009765625, 0.000244140625}, {1.0201e-02, 8.6444e-04, 2.4414e-04}},
        {{17, 4, 6, 5, true}, {0.009979248046875, 0.0009613037109375, 9.1552734375e-05}, {8.9665e-03, 7.6679e-04, 1.1008e-04}},
        {{18, 5, 5, 4, true}, {0.0099639892578125, 0.00098419189453125, 9.918212890625e-05}, {9.2955e-03, 1.0487e-03, 1.2615e-04}},
        {{18, 7, 4, 3, false}, {0.0099945068359375, 0.00099945068359375, 9.918212890625e-05}, {9.9383e-03, 1.0169e-03, 8.5046e-05}},
    };
    for (const Row& r : rows) {
        const ExactUnits u = units_of(r.shape);
        std::vector<double> q, b;
        exact_pattern_values(u, q, b);
        std::sort(q.begin(), q.end());
        const double n = static_cast<double>(q.size());
        auto tail_at = [&](size_t i) {
            size_t f = i;
            while (f > 0 && q[f - 1] >= q[i] * (1 - exact_tie))
                --f;
            return static_cast<double>(q.size() - f) / n;
        };
        for (int i = 0; i < 3; ++i) {
            // The least pattern value whose exact tail is at most the target.
            size_t at = q.size() - 1;
            while (at > 0 && tail_at(at - 1) <= r.exact[i] * (1 + 1e-12))
                --at;
            const double e = tail_at(at);
            EXPECT_NEAR(e, r.exact[i], 1e-12 * e) << "k " << r.shape.k;
            const double p = tail(u, q[at]);
            EXPECT_NEAR(p, r.saddle[i], 5e-4 * r.saddle[i]) << "k " << r.shape.k << " band " << i;
            EXPECT_GT(p / e, 0.75);
            EXPECT_LT(p / e, 2.0);
        }
    }
}

TEST(VcSaddlepoint, IsAProbabilityFallingWithQOnTheEdgeCases)
{
    const Shape cases[] = {
        {2, 1, 2, 1, false},   // k = 2: two values
        {3, 1, 3, 1, true},    // k = 3, affected-only
        {12, 1, 12, 1, false}, // rank-one A, enumerated
        {40, 1, 40, 1, false}, // all weight on one variant of 40 carriers
        {40, 1, 40, 1, true},
        {60, 6, 12, 10, false},// linked variants, some too large to enumerate
        {30, 3, 14, 8, true},
    };
    for (const Shape& c : cases) {
        const ExactUnits u = units_of(c);
        VcLaw law;
        VcLawScratch s;
        vc_law(u, VcLawSettings{}, law, s);
        const VcCgf k = vc_law_cgf(law, 0.0, false);
        const double sd = std::sqrt(k.k2);
        double last = 1.0;
        for (double z = -3.0; z <= 30.0; z += 0.75) {
            const double p = vc_saddlepoint_tail(law, k.k1 + z * sd);
            ASSERT_TRUE(std::isfinite(p)) << "k " << c.k << " z " << z;
            EXPECT_GE(p, 0.0);
            EXPECT_LE(p, 1.0);
            EXPECT_LE(p, last * (1 + 1e-9) + 1e-15) << "k " << c.k << " z " << z;
            last = p;
        }
        // Next to the mean, where the saddlepoint's terms nearly cancel (a
        // variant of many carriers once gave 0 there): a tail near 1/2.
        for (double z : {-0.3, -0.1, -1e-4, 1e-4, 0.01, 0.1, 0.3}) {
            const double p = vc_saddlepoint_tail(law, k.k1 + z * sd);
            EXPECT_GT(p, 0.15) << "k " << c.k << " z " << z;
            EXPECT_LT(p, 0.85) << "k " << c.k << " z " << z;
        }
    }
}

TEST(VcSaddlepoint, ExtremesAreExact)
{
    // One variant of 2 and of 3 trios: the largest value has probability
    // 1/2 and 1/4 (of the patterns up to the global flip); beyond it 0;
    // at the least value 1. A law with nothing that moves gives 1 at its
    // value.
    for (int32_t k : {2, 3}) {
        const ExactUnits u = units_of({k, 1, k, 1, false});
        std::vector<double> q, b;
        exact_pattern_values(u, q, b);
        const double top = *std::max_element(q.begin(), q.end());
        const double low = *std::min_element(q.begin(), q.end());
        EXPECT_DOUBLE_EQ(tail(u, top, 20), k == 2 ? 0.5 : 0.25);
        EXPECT_EQ(tail(u, top * 1.01, 20), 0.0);
        EXPECT_EQ(tail(u, low, 20), 1.0);
    }
    VcLaw still;
    still.constant = 5.0;
    EXPECT_EQ(vc_saddlepoint_tail(still, 5.0), 1.0);
    VcLaw broken;
    broken.finite = false;
    EXPECT_TRUE(std::isnan(vc_saddlepoint_tail(broken, 1.0)));
}
