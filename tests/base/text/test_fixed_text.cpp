// The report's "%d" and "%f" against snprintf's, on the values where a
// formatter goes wrong: zeros of both signs, the smallest and largest
// doubles, exact decimal ties (k/128 and the like), values just either side
// of a rounding step, NaN and infinities; then a sweep of random doubles
// over many scales and the report's own rates count/m.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/text/fixed_text.h"

namespace {

std::string mine(double x)
{
    char buf[fixed6_text_max];
    return std::string(buf, put_fixed6_text(x, buf));
}

std::string theirs(double x)
{
    char buf[fixed6_text_max + 8];
    std::snprintf(buf, sizeof buf, "%f", x);
    return buf;
}

TEST(FixedText, AwkwardValuesAreWrittenAsPrintfWritesThem)
{
    std::vector<double> xs = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5,
                              1e-7, 4e-7, 5e-7, 6e-7, 4.999999e-7, 5.000001e-7, -5e-7, -4e-7,
                              0.0000005, 0.0000015, 0.0000025, 0.9999995, 0.99999949999,
                              0.999999500001, 1.0 - DBL_EPSILON / 2, 123456.7890125,
                              std::numeric_limits<double>::denorm_min(), DBL_MIN, FLT_MIN,
                              -std::numeric_limits<double>::denorm_min(), 1.0 / 3, 2.0 / 3,
                              0.1, 0.2, 0.3, 0.05, 0.01, 8.9999999e12, -8.9999999e12, 9e12,
                              9.5e12, 2e15, 9007199254740993.0, 1e300, -1e300, DBL_MAX,
                              std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL};
    // Exact ties of the sixth decimal: k / 128 = k * 7812.5e-6, and the same
    // at other powers of two with five in their decimal expansion.
    for (int k = 0; k <= 256; ++k) {
        xs.push_back(k / 128.0);
        xs.push_back(-k / 128.0);
        xs.push_back(k / 64.0 + 1e6);
        xs.push_back(std::ldexp(k, -20));
    }
    // One unit in the last place either side of every step of 10^-6 near a few scales.
    for (double base : {1e-6, 0.5, 1.0, 1000.0, 4294967296.0}) {
        for (int j = -3; j <= 3; ++j) {
            const double step = base + j * 1e-6 + 5e-7;
            xs.push_back(std::nextafter(step, 0.0));
            xs.push_back(step);
            xs.push_back(std::nextafter(step, 1e300));
        }
    }
    for (const double x : xs)
        EXPECT_EQ(mine(x), theirs(x)) << std::hexfloat << x;
}

TEST(FixedText, RandomDoublesAndTheReportRatesMatchPrintf)
{
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        // Any scale from 2^-60 to 2^44, either sign.
        const double x = std::ldexp(unit(gen), static_cast<int>(gen() % 105) - 60) *
                         (gen() & 1 ? -1.0 : 1.0);
        ASSERT_EQ(mine(x), theirs(x)) << std::hexfloat << x;
    }
    // The report's rate: a float count over a trio count, as a float.
    for (int m = 1; m <= 600; ++m)
        for (int c = 0; c <= m; ++c) {
            const double rate = static_cast<float>(static_cast<double>(static_cast<float>(c)) / m);
            ASSERT_EQ(mine(rate), theirs(rate)) << c << "/" << m;
        }
}

TEST(FixedText, IntegersMatchPrintf)
{
    for (const int v : {0, 1, -1, 9, 10, -10, 99, 100, 123456789, INT_MAX, INT_MIN, INT_MIN + 1}) {
        char buf[int_text_max];
        char want[32];
        std::snprintf(want, sizeof want, "%d", v);
        EXPECT_EQ(std::string(buf, put_int_text(v, buf)), want);
    }
}

} // namespace
