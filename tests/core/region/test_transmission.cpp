/*
 * Pins the genotype transmission arithmetic: offspring probabilities, the mean genotype expected
 * from a parent pair, and the residual of an observed offspring. The residual tests chain the
 * builders, passing the result of build_expected_geno to build_residual_table and reading entries
 * at the index encode_trio_state gives for offspring, parent, parent. Floats are compared exactly,
 * which holds because the expected values are multiples of 0.25.
 */
#include <gtest/gtest.h>

#include "core/qc/trio_state.h"
#include "core/region/assemble.h"
#include "core/region/transmission.h"

namespace {

TEST(Abs1, GivesTheMagnitude)
{
    EXPECT_EQ(abs1(0), 0);
    EXPECT_EQ(abs1(2), 2);
    EXPECT_EQ(abs1(-2), 2);
    EXPECT_EQ(abs1(-1), 1);
}

// Probability that parents b, c have an offspring a, for every valid triple.
struct OffspringCase {
    int b, c;
    float p[3];  // a = 0, 1, 2
};

// A parent coded 0 passes on 0, one coded 2 passes on 1, and one coded 1 passes on either with
// probability 0.5. For parents 1 and 2 that gives 0 + 1 or 1 + 1, hence 0.5 each for a = 1 and a =
// 2.
const OffspringCase offspring_table[] = {
    {0, 0, {1.0f, 0.0f, 0.0f}},   {0, 1, {0.5f, 0.5f, 0.0f}},  {0, 2, {0.0f, 1.0f, 0.0f}},
    {1, 0, {0.5f, 0.5f, 0.0f}},   {1, 1, {0.25f, 0.5f, 0.25f}}, {1, 2, {0.0f, 0.5f, 0.5f}},
    {2, 0, {0.0f, 1.0f, 0.0f}},   {2, 1, {0.0f, 0.5f, 0.5f}},  {2, 2, {0.0f, 0.0f, 1.0f}},
};

TEST(ExpectedGenoOffspring, MatchesTheMendelianTableForEveryTriple)
{
    for (const OffspringCase& k : offspring_table)
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(expected_geno_offspring(a, k.b, k.c), k.p[a])
                << "a=" << a << " b=" << k.b << " c=" << k.c;
}

TEST(ExpectedGenoOffspring, NamedCases)
{
    EXPECT_EQ(expected_geno_offspring(1, 0, 2), 1.0f);
    EXPECT_EQ(expected_geno_offspring(0, 0, 2), 0.0f);
    EXPECT_EQ(expected_geno_offspring(2, 1, 1), 0.25f);
    EXPECT_EQ(expected_geno_offspring(1, 2, 1), 0.5f);
    EXPECT_EQ(expected_geno_offspring(0, 2, 1), 0.0f);
}

TEST(ExpectedGenoOffspring, EachParentPairSumsToOne)
{
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 3; ++c) {
            float s = 0.0f;
            for (int a = 0; a < 3; ++a)
                s += expected_geno_offspring(a, b, c);
            EXPECT_EQ(s, 1.0f) << "b=" << b << " c=" << c;
        }
}

TEST(BuildExpectedGeno, IsTheParentalMeanAndSymmetric)
{
    const ExpectedGeno e = build_expected_geno();
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 3; ++c) {
            // The codes are added as integers and halved as floats, so parents 0 and 1 give 0.5,
            // not 0.
            EXPECT_EQ(e.v[b][c], static_cast<float>(b + c) / 2.0f) << "b=" << b << " c=" << c;
            EXPECT_EQ(e.v[b][c], e.v[c][b]);
        }
}

TEST(ResidualTable, IsOffspringCodeMinusParentalMean)
{
    const ResidualTable t = build_residual_table(build_expected_geno());
    // Impossible triples are covered too: x = 2 with parents 0 and 0 must give 2.
    for (int x = 0; x < 3; ++x)
        for (int p1 = 0; p1 < 3; ++p1)
            for (int p2 = 0; p2 < 3; ++p2)
                EXPECT_EQ(t.v[encode_trio_state(x, p1, p2)],
                          static_cast<float>(x) - static_cast<float>(p1 + p2) / 2.0f)
                    << "x=" << x << " p1=" << p1 << " p2=" << p2;
}

TEST(ResidualTable, NamedResiduals)
{
    const ResidualTable t = build_residual_table(build_expected_geno());
    EXPECT_EQ(t.v[encode_trio_state(1, 0, 1)], 0.5f);
    EXPECT_EQ(t.v[encode_trio_state(1, 1, 0)], 0.5f);
    EXPECT_EQ(t.v[encode_trio_state(2, 1, 1)], 1.0f);
    EXPECT_EQ(t.v[encode_trio_state(0, 1, 1)], -1.0f);
    EXPECT_EQ(t.v[encode_trio_state(1, 0, 2)], 0.0f);
    // The cleared state must be a valid index that reads as no deviation.
    EXPECT_EQ(t.v[cleared_trio_state], 0.0f);
}

} // namespace
