/*
 * Checks the resampling moments, the result line built from them and the many-series versions.
 * Small hand-worked inputs pin down compute_moments first; its output then feeds
 * format_result_line, whose text is compared whole. The last two tests use compute_moments as the
 * yardstick for moments_of_series, and then moments_of_series as the yardstick for
 * mixed_moments_with_obs, so an error in the first shows up further down. Random inputs come from
 * fixed seeds, so each run sees the same values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/stat/moments.h"
#include "core/stat/moments_lanes.h"

namespace {

// Bounds are stored as given, with no ordering check, which lets the table below pass a start of 6
// with an end of 5.
Region region(const std::string& name, int32_t start, int32_t end)
{
    Region g;
    g.gene = name;
    g.start_gene = start;
    g.end_gene = end;
    return g;
}

// Gives expected values the same six decimals as the result line. 512 bytes hold any double: the
// largest has 309 digits before the point, plus sign, point, six decimals and the terminator.
std::string fixed6(double v)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

// Deviations are nine times -1 and once 9, so the variance is (9 + 81) / 10 = 9 and the fourth
// moment (9 + 6561) / 10 = 657. Excess kurtosis is 657 / 81 - 3 = 5.111111, and the degrees of
// freedom are 12 / 5.111111 = 2.347826.
TEST(ComputeMoments, NineZerosAndATen)
{
    std::vector<float> q(10, 0.0f);
    q[6] = 10.0f;
    const Moments m = compute_moments(q.data(), 10);
    EXPECT_EQ(m.perm_mean, 1.0f);
    EXPECT_EQ(m.perm_var, 9.0f);  // divisor 10, not 9
    EXPECT_EQ(m.perm_m4, 657.0f);
    EXPECT_EQ(fixed6(m.excess_kurtosis), "5.111111");
    EXPECT_EQ(fixed6(m.kurtosis_df), "2.347826");
}

// 2.5625 / 1.25^2 - 3 = -1.36, and 12 / -1.36 = -8.823529: the negative result is kept, not
// clamped.
TEST(ComputeMoments, OneToFourHasNegativeExcessKurtosis)
{
    const std::vector<float> q = {1.0f, 2.0f, 3.0f, 4.0f};
    const Moments m = compute_moments(q.data(), 4);
    EXPECT_EQ(m.perm_mean, 2.5f);
    EXPECT_EQ(m.perm_var, 1.25f);
    EXPECT_EQ(m.perm_m4, 2.5625f);
    EXPECT_EQ(fixed6(m.excess_kurtosis), "-1.360000");
    EXPECT_EQ(fixed6(m.kurtosis_df), "-8.823529");
}

TEST(ComputeMoments, MeanIsSummedInResampleOrderInSinglePrecision)
{
    // 2^24 + 1 + 1 stays 2^24 in order; summed from the end it would be 2^24 + 2.
    const std::vector<float> q = {16777216.0f, 1.0f, 1.0f, 0.0f};
    const Moments m = compute_moments(q.data(), 4);
    // The other order would give 16777218 / 4 = 4194304.5, which a float holds exactly, so this
    // comparison tells the two orders apart.
    EXPECT_EQ(m.perm_mean, 4194304.0f);
}

TEST(ComputeMoments, NoResampleGivesNaNEverywhere)
{
    const Moments m = compute_moments(nullptr, 0);
    EXPECT_TRUE(std::isnan(m.perm_mean));
    EXPECT_TRUE(std::isnan(m.perm_var));
    EXPECT_TRUE(std::isnan(m.perm_m4));
    EXPECT_TRUE(std::isnan(m.excess_kurtosis));
    EXPECT_TRUE(std::isnan(m.kurtosis_df));
}

// The resampled statistics, the observed one and the line they give. NaN is
// written as glibc formats the x86-64 default NaN, whose sign bit is set.
struct LineCase {
    const char* what;
    std::vector<float> q;
    float q_obs;
    Region g;
    std::string line;
};

TEST(FormatResultLine, FromResampledStatistics)
{
    std::vector<float> nine_zeros_ten(10, 0.0f);
    nine_zeros_ten[9] = 10.0f;
    // In the first row mean 1 and variance 9 give a scale of 9 / (2 * 1) = 4.5, hence 5 / 4.5 =
    // 1.111111 and 2 * 1 / 9 = 0.222222. A single resample has variance 0, so column 4 divides by
    // zero: inf for a positive observed value, NaN for 0 / 0.
    const LineCase cases[] = {
        {"nine zeros and a ten", nine_zeros_ten, 5.0f, region("G1", 3, 7),
         "G1 3 7 1.111111 0.222222 5.237087 2.347826\n"},
        {"negative excess kurtosis", {1.0f, 2.0f, 3.0f, 4.0f}, 5.0f, region("G", 1, 4),
         "G 1 4 20.000000 10.000000 -nan -8.823529\n"},
        {"all statistics zero", std::vector<float>(10, 0.0f), 0.0f, region("Z", 2, 9),
         "Z 2 9 -nan -nan -nan -nan\n"},
        {"one resample", {3.0f}, 2.0f, region("One", 4, 4), "One 4 4 inf inf -nan -nan\n"},
        {"one resample, observed 0", {3.0f}, 0.0f, region("One", 4, 4),
         "One 4 4 -nan inf -nan -nan\n"},
        {"one resample of 0", {0.0f}, 2.0f, region("One", 4, 4),
         "One 4 4 -nan -nan -nan -nan\n"},
        {"no resample", {}, 1.0f, region("None", 5, 6), "None 5 6 -nan -nan -nan -nan\n"},
        {"empty region bounds", {}, 0.0f, region("E", 6, 5), "E 6 5 -nan -nan -nan -nan\n"},
    };
    for (const LineCase& k : cases) {
        const Moments m = compute_moments(k.q.data(), static_cast<int32_t>(k.q.size()));
        EXPECT_EQ(format_result_line(k.g, k.q_obs, m), k.line) << k.what;
    }
}

TEST(FormatResultLine, LongNameAndHugeValuesAreWrittenWhole)
{
    const std::string name(99, 'n');
    // Set by hand rather than computed, to reach magnitudes that small samples would not; the
    // expected line depends only on the mean, the variance, kurtosis_df and q_obs.
    Moments m;
    m.perm_mean = 1.0f;
    m.perm_var = 1.0f;
    m.perm_m4 = 0.0f;
    m.excess_kurtosis = 1.0f;
    m.kurtosis_df = 0x1p126f;
    const float q_obs = 0x1p126f;
    // col4 2^127, col5 2, col6 (2^126 - 1) * 2^63.5 + 2^126 in double, far
    // beyond the float range.
    const double col6 = static_cast<double>(0x1p126f - 1.0f) * std::sqrt(0x1p127) + 0x1p126;
    const std::string expect = name + " 10 20 " + fixed6(0x1p127) + " 2.000000 " + fixed6(col6) +
                               " " + fixed6(0x1p126) + "\n";
    EXPECT_EQ(format_result_line(region(name, 10, 20), q_obs, m), expect);
    EXPECT_GT(expect.size(), 230u);
}

// Several series side by side give each one's compute_moments bits, with and
// without its observed value first, and its count at least the observed;
// 13 series (a group of 8 and a short one), values of mixed magnitude.
TEST(MomentsOfSeries, EachSeriesGetsTheOneSeriesLoopsBits)
{
    std::mt19937 g(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (const int32_t n : {1, 7, 1000}) {
        std::vector<std::vector<float>> data(13);
        std::vector<const float*> series;
        std::vector<float> obs;
        for (size_t i = 0; i < data.size(); ++i) {
            for (int32_t k = 0; k < n; ++k)
                data[i].push_back(u(g) * u(g) * std::ldexp(1.0f, static_cast<int>(i % 5) * 7));
            // Taken only once the series is filled, since a later push_back could reallocate and
            // leave the pointer dangling.
            series.push_back(data[i].data());
            // Every third series takes its own first value as the observed one, which guarantees a
            // tie that the count must include.
            obs.push_back(i % 3 == 0 ? data[i][0] : u(g) * std::ldexp(1.0f, static_cast<int>(i)));
        }
        std::vector<SeriesMoments> out(data.size());
        moments_of_series(series.data(), obs.data(), 13, n, out.data());
        for (size_t i = 0; i < data.size(); ++i) {
            // The observed value goes in front because single-precision sums depend on order;
            // appending it could change the last bits.
            std::vector<float> with{obs[i]};
            with.insert(with.end(), data[i].begin(), data[i].end());
            const Moments a = compute_moments(data[i].data(), n);
            const Moments b = compute_moments(with.data(), n + 1);
            for (const auto& [got, want] : {std::pair{out[i].plain, a}, std::pair{out[i].with_obs, b}}) {
                // Bytes are compared because n = 1 gives a zero variance and so NaN fields, which
                // == would call unequal even when they match.
                EXPECT_EQ(std::memcmp(&got, &want, sizeof(Moments)), 0) << n << " " << i;
            }
            int64_t at_least = 0;
            for (float v : data[i])
                at_least += v >= obs[i];
            EXPECT_EQ(out[i].at_least, at_least);
        }
    }
}

// The mixes formed on the way give the calibration moments of the mixes
// held: eight weights of two series of different scales.
TEST(MomentsOfSeries, MixesFormedOnTheWayGiveTheHeldMixesBits)
{
    std::mt19937 g(11);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // The end weights 0 and 1 reduce the mix to a alone and b alone.
    const float rho[8] = {0.0f, 0.01f, 0.04f, 0.09f, 0.16f, 0.25f, 0.5f, 1.0f};
    // With n = 0 the observed value is the only one left in the moments.
    for (const int32_t n : {0, 3, 999}) {
        std::vector<float> a, b;
        for (int32_t k = 0; k < n; ++k) {
            a.push_back(u(g) * 3000.0f);
            b.push_back(u(g) * u(g) * 40000.0f);
        }
        std::vector<std::vector<float>> mix(8);
        std::vector<const float*> series;
        float obs[8];
        for (int i = 0; i < 8; ++i) {
            for (int32_t k = 0; k < n; ++k)
                mix[i].push_back((1.0f - rho[i]) * a[static_cast<size_t>(k)] +
                                 rho[i] * b[static_cast<size_t>(k)]);
            series.push_back(mix[i].data());
            // The observed value is mixed with the same weights as the series: for rho 0.25, 0.75
            // * 2500 + 0.25 * 30000 = 9375.
            obs[i] = (1.0f - rho[i]) * 2500.0f + rho[i] * 30000.0f;
        }
        std::vector<SeriesMoments> want(8);
        moments_of_series(series.data(), obs, 8, n, want.data());
        Moments got[8];
        mixed_moments_with_obs(a.data(), b.data(), n, rho, obs, got);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(std::memcmp(&got[i], &want[static_cast<size_t>(i)].with_obs, sizeof(Moments)),
                      0)
                << n << " " << i;
    }
}

} // namespace
