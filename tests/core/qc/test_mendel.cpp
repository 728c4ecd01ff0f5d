/*
 * Checks the inheritance rule and the trio classification against small models written out in the
 * tests. mendel_error is first compared with an enumeration of the alleles two parents can pass
 * on, then with a table of codes outside 0 to 2. classify_trio is run on single variants, with
 * counters that start above zero, and then on a row that holds two bad codes. It takes the
 * offspring code first, while mendel_error takes it last.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "core/qc/mendel.h"
#include "core/qc/trio_state.h"

namespace {

// Offspring codes a couple can pass on: each parent gives one of its
// alleles, a parent with code c carries c counted alleles out of two.
bool can_descend(int p1, int p2, int x)
{
    // a < p1 is true for as many of the two values of a as the parent has counted alleles. Parents
    // 1 and 2 give sums of 1 and 2, so offspring 0 is impossible for them.
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            if ((a < p1) + (b < p2) == x)
                return true;
    return false;
}

} // namespace

TEST(MendelError, AllValidCodeTriplesFollowInheritance)
{
    // The total also checks can_descend itself, which the comparison alone would not do if both
    // functions shared a mistake.
    int errors = 0;
    for (int p1 = 0; p1 < 3; ++p1)
        for (int p2 = 0; p2 < 3; ++p2)
            for (int x = 0; x < 3; ++x) {
                const int want = can_descend(p1, p2, x) ? 0 : 1;
                EXPECT_EQ(mendel_error(p1, p2, x), want)
                    << "parents " << p1 << " " << p2 << " offspring " << x;
                errors += want;
            }
    // 0/0 -> 1,2; 0/2 -> 0,2 (twice, both orders); 2/2 -> 0,1; 0/1 -> 2 (twice);
    // 1/2 -> 0 (twice).
    EXPECT_EQ(errors, 12);
}

TEST(MendelError, CodesOutsideTheModelOnlyMatchThroughAZeroOrTwo)
{
    struct Case {
        int32_t p1, p2, x;
        int error;
    };
    // One parent of 0 rules out offspring 2 and one parent of 2 rules out offspring 0, whatever
    // the other parent's code is, even INT_MIN.
    const Case cases[] = {
        {5, 0, 2, 1},    // offspring 2 with a parent 0
        {0, 5, 2, 1},
        {2, -9, 0, 1},   // offspring 0 with a parent 2
        {-9, 2, 0, 1},
        {0, 0, 9, 0},    // missing offspring: no rule names 9
        {4, 4, 0, 0},
        {9, 0, 0, 0},
        {0, 0, -1, 0},
        {0, 0, 3, 0},
        {2, 2, 3, 0},
        {1, 5, 1, 0},
        {-9, -9, 1, 0},
        {INT_MIN, 0, 2, 1},
        {INT_MAX, INT_MAX, INT_MAX, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mendel_error(c.p1, c.p2, c.x), c.error)
            << "parents " << c.p1 << " " << c.p2 << " offspring " << c.x;
}

TEST(ClassifyTrio, OneVariantAtATime)
{
    enum Outcome { kept, inconsistent, missing, bad_code };
    struct Case {
        int32_t x, p1, p2;
        Outcome outcome;
    };
    // INT_MAX + INT_MAX + 2 would wrap to 0 in 32 bits and look complete, yet it has to come out
    // as missing. 3, 3, 3 sums to 9 and is missing, while 3, 3, 2 sums to 8 and is a bad code.
    const Case cases[] = {
        {0, 0, 0, kept},         {1, 0, 1, kept},         {2, 2, 2, kept},
        {1, 1, 1, kept},         {0, 1, 1, kept},         {2, 1, 2, kept},
        {1, 2, 0, kept},         {1, 0, 0, inconsistent}, {1, 2, 2, inconsistent},
        {0, 2, 2, inconsistent}, {0, 0, 2, inconsistent}, {2, 0, 1, inconsistent},
        {2, 1, 0, inconsistent},
        // Sum above 8: missing, whatever the codes.
        {9, 0, 0, missing},      {0, 9, 0, missing},      {0, 0, 9, missing},
        {3, 3, 3, missing},      {2, 2, 5, missing},      {9, 9, 9, missing},
        {INT_MAX, INT_MAX, 2, missing},
        // Complete (sum at most 8) with an odd code: a rule may still clear it.
        {2, 5, 0, inconsistent}, {0, 2, -9, inconsistent}, {0, -9, 2, inconsistent},
        {2, 0, 6, inconsistent},
        // ...and otherwise it is outside the model.
        {0, 4, 4, bad_code},     {4, 0, 0, bad_code},     {-9, 0, 0, bad_code},
        {0, 0, -9, bad_code},    {1, -9, 1, bad_code},    {3, 3, 2, bad_code},
        {1, 1, 3, bad_code},     {INT_MIN, 0, 0, bad_code},
    };
    for (const Case& c : cases) {
        uint8_t state = 99;
        // The counts accumulate over trios.
        int32_t complete = 10, errors = 20, bad = -1;
        const bool ok = classify_trio(&c.x, &c.p1, &c.p2, 1, &state, &complete, &errors, bad);
        const std::string what = "codes " + std::to_string(c.x) + " " + std::to_string(c.p1) +
                                 " " + std::to_string(c.p2);
        EXPECT_EQ(ok, c.outcome != bad_code) << what;
        // A bad code still adds to the complete count; only a missing trio leaves it at 10.
        EXPECT_EQ(complete, c.outcome == missing ? 10 : 11) << what;
        EXPECT_EQ(errors, c.outcome == inconsistent ? 21 : 20) << what;
        if (c.outcome == kept)
            EXPECT_EQ(state, encode_trio_state(c.x, c.p1, c.p2)) << what;
        else if (c.outcome == bad_code)
            EXPECT_EQ(bad, 0) << what;
        else
            EXPECT_EQ(state, cleared_trio_state) << what;
    }
}

TEST(ClassifyTrio, StopsAtTheFirstBadCode)
{
    // Read down the columns: variant 0 is kept, 1 is inconsistent, 2 is missing, and 3 (0, 4, 4)
    // sums to 8 and is bad. Variant 4 is bad as well, so reporting 3 shows that the first one
    // wins.
    const std::vector<int32_t> x{1, 1, 0, 0, 4, 1};
    const std::vector<int32_t> p1{0, 0, 9, 4, 0, 1};
    const std::vector<int32_t> p2{1, 0, 0, 4, 0, 1};
    std::vector<uint8_t> state(6, 99);
    std::vector<int32_t> complete(6, 0), errors(6, 0);
    int32_t bad = -1;
    EXPECT_FALSE(classify_trio(x.data(), p1.data(), p2.data(), 6, state.data(), complete.data(),
                               errors.data(), bad));
    EXPECT_EQ(bad, 3);
    EXPECT_EQ(state[0], encode_trio_state(1, 0, 1));
    EXPECT_EQ(state[1], cleared_trio_state);
    EXPECT_EQ(state[2], cleared_trio_state);
    // Variant 3 was counted before it failed; 4 and 5 keep their zeros because the call stopped.
    EXPECT_EQ(complete, (std::vector<int32_t>{1, 1, 0, 1, 0, 0}));
    EXPECT_EQ(errors, (std::vector<int32_t>{0, 1, 0, 0, 0, 0}));
}
