#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/stat/statistic.h"

namespace {

struct StatCase {
    const char* what;
    int32_t n, m;
    std::vector<float> G;  // n rows of m, trio-major
    std::vector<float> pheno;
    std::vector<float> weight;
    float centre;
    float vc, burden;  // ro 0 and ro 1
};

float stat(const StatCase& k, int32_t ro)
{
    return get_kelvo_stat_fast(k.G.data(), k.pheno.data(), k.weight.data(), k.n, k.m, k.centre,
                               ro);
}

TEST(KelvoStat, HandComputedCases)
{
    const float r = 1.0f - 0.05f;
    const StatCase cases[] = {
        {"one trio, r 0.95, G 1, w 2", 1, 1, {1.0f}, {1.0f}, {2.0f}, 0.05f, 3.6099999f,
         3.6099999f},
        {"residuals +0.5 and -0.5 cancel", 2, 1, {0.5f, -0.5f}, {1.0f, 1.0f}, {3.0f}, 0.05f, 0.0f,
         0.0f},
        {"one trio, residuals +1 and -1, weights 1", 1, 2, {1.0f, -1.0f}, {1.0f}, {1.0f, 1.0f},
         0.05f, 2.0f * (r * r), 0.0f},
        {"two trios, two variants", 2, 2, {0.5f, -1.0f, 1.0f, 0.0f}, {1.5f, 1.0f}, {2.0f, 1.0f},
         0.5f, 5.0f, 1.0f},
        {"no variant", 3, 0, {}, {1.0f, 2.0f, 3.0f}, {}, 0.5f, 0.0f, 0.0f},
        {"no trio", 0, 2, {}, {}, {1.0f, 1.0f}, 0.05f, 0.0f, 0.0f},
        {"centred phenotypes all 0", 2, 1, {1.0f, 1.0f}, {2.0f, 2.0f}, {5.0f}, 2.0f, 0.0f, 0.0f},
        // Sums over trios run in trio order in single precision: 1 + 1e8 loses
        // the 1, whereas 1e8 - 1e8 + 1 keeps it.
        {"trio order, 1 lost", 3, 1, {1.0f, 1.0f, 1.0f}, {1.0f, 1e8f, -1e8f}, {1.0f}, 0.0f, 0.0f,
         0.0f},
        {"trio order, 1 kept", 3, 1, {1.0f, 1.0f, 1.0f}, {1e8f, -1e8f, 1.0f}, {1.0f}, 0.0f, 1.0f,
         1.0f},
        // The burden sums each trio's variants in variant order first.
        {"variant order, 1 lost in the burden", 1, 3, {1.0f, 1e8f, -1e8f}, {1.0f},
         {1.0f, 1.0f, 1.0f}, 0.0f, 2e16f, 0.0f},
        {"variant order, 1 kept in the burden", 1, 3, {1e8f, -1e8f, 1.0f}, {1.0f},
         {1.0f, 1.0f, 1.0f}, 0.0f, 2e16f, 1.0f},
    };
    for (const StatCase& k : cases) {
        EXPECT_EQ(stat(k, 0), k.vc) << k.what;
        EXPECT_EQ(stat(k, 1), k.burden) << k.what;
    }
}

TEST(KelvoStat, DocumentedValueFormatsAsThreePointSixOne)
{
    const float G = 1.0f, pheno = 1.0f, w = 2.0f;
    for (int32_t ro : {0, 1}) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%f",
                      static_cast<double>(get_kelvo_stat_fast(&G, &pheno, &w, 1, 1, 0.05f, ro)));
        EXPECT_EQ(std::string(buf), "3.610000") << "ro=" << ro;
    }
}

TEST(KelvoStat, ProductOrderOfEachType)
{
    // One trio and one variant, w and r chosen so that ((w * w) * S) * S,
    // w * w * (S * S) and (w * S) * (w * S) all round differently.
    const float w = 0x1.84924ap+3f;  // about 12.142858
    const float r = 0x1.93b13cp+4f;  // about 25.23077
    const float G = 1.0f;
    EXPECT_EQ(get_kelvo_stat_fast(&G, &r, &w, 1, 1, 0.0f, 0), 0x1.6ea8dp+16f);
    // The burden squares the weighted score r * (G * w).
    EXPECT_EQ(get_kelvo_stat_fast(&G, &r, &w, 1, 1, 0.0f, 1), 0x1.6ea8d2p+16f);
}

TEST(KelvoStat, UnknownTypeHandsBackTheCentre)
{
    const std::vector<float> G = {0.5f, -1.0f};
    const std::vector<float> pheno = {1.0f, 2.0f};
    const std::vector<float> weight = {3.0f};
    for (int32_t ro : {2, -1, 7})
        for (float centre : {0.05f, 1.5f, -3.0f}) {
            EXPECT_EQ(get_kelvo_stat_fast(G.data(), pheno.data(), weight.data(), 2, 1, centre, ro),
                      centre)
                << "ro=" << ro;
            EXPECT_EQ(get_kelvo_stat_fast(G.data(), pheno.data(), weight.data(), 2, 0, centre, ro),
                      centre)
                << "ro=" << ro << " without variants";
        }
}

} // namespace
