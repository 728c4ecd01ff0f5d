#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/analytic/burden_saddlepoint.h"

namespace {

// Every value of |B| over the 2^k sign patterns (B and -B alike, so half).
std::vector<double> all_sizes(const std::vector<double>& b)
{
    std::vector<double> out;
    const size_t half = size_t{1} << (b.size() - 1);
    out.reserve(half);
    for (size_t g = 0; g < half; ++g) {
        double s = b[0];
        for (size_t t = 1; t < b.size(); ++t)
            s += ((g >> (t - 1)) & 1u) ? -b[t] : b[t];
        out.push_back(std::fabs(s));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(BurdenSaddlepoint, CloseToEnumerationDownTheTail)
{
    // 20 trios' scores of a rare-variant burden: a few large ones, most small.
    std::mt19937 rng(2);
    std::gamma_distribution<double> size(0.7, 1.0);
    std::vector<double> b;
    for (int t = 0; t < 20; ++t)
        b.push_back(size(rng) * ((rng() & 1u) ? 1.0 : -1.0));
    const std::vector<double> sizes = all_sizes(b);
    const double n = static_cast<double>(sizes.size());
    double worst_first = 1.0, worst_second = 1.0;
    for (double target : {1e-2, 1e-3, 1e-4}) {
        // A value of |B| whose exact tail (ties counted) is near target,
        // between two attained values so that ties do not matter.
        const size_t at = sizes.size() - static_cast<size_t>(target * n);
        const double x = 0.5 * (sizes[at - 1] + sizes[at]);
        const double exact = static_cast<double>(sizes.end() - std::lower_bound(sizes.begin(), sizes.end(), x)) / n;
        const BurdenTail first = burden_saddlepoint_tail(b, x * x, false);
        const BurdenTail second = burden_saddlepoint_tail(b, x * x, true);
        ASSERT_TRUE(first.saddlepoint && second.saddlepoint);
        auto off = [&](double p) { return std::max(p / exact, exact / p); };
        worst_first = std::max(worst_first, off(first.p));
        worst_second = std::max(worst_second, off(second.p));
        // The normal tail, for scale: much further off.
        const double v = [&] { double s = 0; for (double y : b) s += y * y; return s; }();
        if (target <= 1e-3) {
            EXPECT_GT(off(std::erfc(x / std::sqrt(2.0 * v))), off(second.p)) << target;
        }
    }
    EXPECT_LT(worst_second, 1.15);
    EXPECT_LT(worst_first, 1.25);
}

TEST(BurdenSaddlepoint, NoSaddlepointGivesTheNormalTail)
{
    struct Case {
        std::vector<double> b;
        double q;
    };
    const Case cases[] = {
        {{1.0, -1.0}, 4.0},            // at the largest value, sum |b|
        {{1.0, 2.0}, 16.0},            // beyond it
        {{1.0, 1.0, 1.0}, 1e-8},       // at the centre
    };
    for (const Case& c : cases) {
        double v = 0;
        for (double y : c.b)
            v += y * y;
        const BurdenTail t = burden_saddlepoint_tail(c.b, c.q);
        EXPECT_FALSE(t.saddlepoint) << c.q;
        EXPECT_DOUBLE_EQ(t.p, std::min(1.0, std::erfc(std::sqrt(c.q / (2.0 * v))))) << c.q;
    }
}

} // namespace
