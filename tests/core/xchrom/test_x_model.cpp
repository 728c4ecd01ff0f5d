// The X rules on hand-built trios: sons and daughters of mothers 0, 1, 2
// and missing, fathers 0 and 1, with the residuals, parental counts and
// errors worked out by hand, and a small study's frequency and error rate.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "core/xchrom/x_check.h"
#include "core/xchrom/x_frequency.h"
#include "core/xchrom/x_mendel.h"
#include "core/xchrom/x_residual.h"
#include "core/xchrom/x_trio.h"

namespace {

constexpr int32_t miss = 9;

// Whether a child can inherit code x: a son takes one of his mother's two
// alleles, a daughter that and her father's single one.
bool can_descend(bool son, int f, int m, int x)
{
    for (int a = 0; a < 2; ++a)
        if ((a < m) + (son ? 0 : f) == x)
            return true;
    return false;
}

const char* check_name(XTrioCheck c)
{
    switch (c) {
    case XTrioCheck::untested: return "untested";
    case XTrioCheck::missing: return "missing";
    case XTrioCheck::error: return "error";
    case XTrioCheck::consistent: return "consistent";
    case XTrioCheck::outside: return "outside";
    }
    return "?";
}

} // namespace

TEST(XMendel, EveryCodeInsideTheModelFollowsInheritance)
{
    int son_errors = 0, daughter_errors = 0;
    for (int f = 0; f < 2; ++f)
        for (int m = 0; m < 3; ++m) {
            for (int a = 0; a < 2; ++a) {
                const int want = can_descend(true, f, m, a) ? 0 : 1;
                EXPECT_EQ(x_mendel_error_son(m, a), want) << "mother " << m << " son " << a;
                son_errors += want;
            }
            for (int x = 0; x < 3; ++x) {
                const int want = can_descend(false, f, m, x) ? 0 : 1;
                EXPECT_EQ(x_mendel_error_daughter(f, m, x), want)
                    << "father " << f << " mother " << m << " daughter " << x;
                daughter_errors += want;
            }
        }
    // Sons: 0 -> 1 and 2 -> 0, for either father. Daughters of father 0:
    // 2 always, 1 of mother 0, 0 of mother 2; of father 1: 0 always, 2 of
    // mother 0, 1 of mother 2.
    EXPECT_EQ(son_errors, 4);
    EXPECT_EQ(daughter_errors, 10);
}

TEST(XMendel, CodesFarOutsideTheModelDoNotWrap)
{
    EXPECT_EQ(x_mendel_error_daughter(INT_MIN, 0, INT_MAX), 1);
    EXPECT_EQ(x_mendel_error_daughter(-1, 0, 0), 1);  // x - f is 1 with mother 0
    EXPECT_EQ(x_mendel_error_son(5, 1), 0);
    EXPECT_FALSE(x_code_valid(2, true));
    EXPECT_TRUE(x_code_valid(2, false));
    EXPECT_FALSE(x_code_valid(-1, false));
}

TEST(XTrio, RolesFromTheSexesWhicheverColumnHoldsTheMother)
{
    struct Case {
        uint8_t o, p1, p2;
        XOffspring kind;
        bool mother_first;
    };
    const Case cases[] = {
        {sex_male, sex_male, sex_female, XOffspring::son, false},
        {sex_female, sex_female, sex_male, XOffspring::daughter, true},
        {sex_unknown, sex_male, sex_female, XOffspring::untested, false},
        {sex_male, sex_male, sex_male, XOffspring::untested, false},
        {sex_female, sex_female, sex_female, XOffspring::untested, false},
        {sex_female, sex_unknown, sex_female, XOffspring::untested, false},
    };
    for (const Case& c : cases) {
        const XTrio t = x_trio(c.o, c.p1, c.p2);
        EXPECT_EQ(t.offspring, c.kind) << int(c.o) << int(c.p1) << int(c.p2);
        if (c.kind != XOffspring::untested) {
            EXPECT_EQ(t.mother_first, c.mother_first);
        }
    }
    EXPECT_EQ(ped_sex_of("1"), sex_male);
    EXPECT_EQ(ped_sex_of("2"), sex_female);
    for (const char* s : {"0", "-9", "F", "12", ""})
        EXPECT_EQ(ped_sex_of(s), sex_unknown) << s;
}

TEST(XTrioOutcome, HandWorkedSonsAndDaughters)
{
    struct Case {
        bool son;
        int32_t f, m, x;
        XTrioCheck check;
        float residual;
        int32_t parents;
    };
    using C = XTrioCheck;
    const Case cases[] = {
        // Sons of mothers 0, 1, 2 and missing; the father does not enter.
        {true, 0, 0, 0, C::consistent, 0.0f, 0},
        {true, 1, 0, 0, C::consistent, 0.0f, 1},
        {true, 0, 0, 1, C::error, 0.0f, 0},
        {true, 1, 0, 1, C::error, 0.0f, 0},
        {true, 0, 1, 0, C::consistent, -0.5f, 1},
        {true, 1, 1, 0, C::consistent, -0.5f, 2},
        {true, 0, 1, 1, C::consistent, 0.5f, 1},
        {true, 1, 1, 1, C::consistent, 0.5f, 2},
        {true, 0, 2, 0, C::error, 0.0f, 0},
        {true, 1, 2, 1, C::consistent, 0.0f, 3},
        {true, 0, 2, 1, C::consistent, 0.0f, 2},
        {true, 1, miss, 1, C::missing, 0.0f, 0},
        {true, miss, 1, 1, C::missing, 0.0f, 0},  // any member missing
        {true, 0, 1, miss, C::missing, 0.0f, 0},
        {true, 0, 1, 2, C::outside, 0.0f, 0},     // a son with two copies
        {true, 2, 1, 1, C::outside, 0.0f, 0},     // a father with two
        // Daughters: the father's allele, one of the mother's.
        {false, 0, 0, 0, C::consistent, 0.0f, 0},
        {false, 0, 0, 1, C::error, 0.0f, 0},
        {false, 0, 0, 2, C::error, 0.0f, 0},
        {false, 0, 1, 0, C::consistent, -0.5f, 1},
        {false, 0, 1, 1, C::consistent, 0.5f, 1},
        {false, 0, 2, 0, C::error, 0.0f, 0},
        {false, 0, 2, 1, C::consistent, 0.0f, 2},
        {false, 1, 0, 0, C::error, 0.0f, 0},
        {false, 1, 0, 1, C::consistent, 0.0f, 1},
        {false, 1, 0, 2, C::error, 0.0f, 0},
        {false, 1, 1, 1, C::consistent, -0.5f, 2},
        {false, 1, 1, 2, C::consistent, 0.5f, 2},
        {false, 1, 2, 1, C::error, 0.0f, 0},
        {false, 1, 2, 2, C::consistent, 0.0f, 3},
        {false, 1, miss, 2, C::missing, 0.0f, 0},
        {false, 0, 3, 1, C::outside, 0.0f, 0},
    };
    for (const Case& c : cases)
        for (bool mother_first : {false, true}) {
            const uint8_t o = c.son ? sex_male : sex_female;
            const XTrio who = mother_first ? x_trio(o, sex_female, sex_male)
                                           : x_trio(o, sex_male, sex_female);
            const XTrioOutcome r = mother_first ? x_trio_outcome(who, c.x, c.m, c.f)
                                                : x_trio_outcome(who, c.x, c.f, c.m);
            SCOPED_TRACE(testing::Message() << (c.son ? "son " : "daughter ") << c.x
                                            << " father " << c.f << " mother " << c.m
                                            << (mother_first ? " (mother first)" : ""));
            EXPECT_STREQ(check_name(r.check), check_name(c.check));
            EXPECT_EQ(r.residual, c.residual);
            EXPECT_EQ(r.parent_alleles, c.parents);
            if (c.check == C::consistent || c.check == C::outside) {
                EXPECT_EQ(c.son ? x_mendel_error_son(c.m, c.x)
                                : x_mendel_error_daughter(c.f, c.m, c.x),
                          0);
            }
        }
    const XTrioOutcome u = x_trio_outcome(x_trio(sex_unknown, sex_male, sex_female), 1, 0, 1);
    EXPECT_EQ(u.check, XTrioCheck::untested);
}

TEST(XResiduals, TableMatchesTheFormulasAndIsHalfSteps)
{
    const XResiduals r = build_x_residuals();
    EXPECT_EQ(r.son[1][0][1], 0.5f);
    EXPECT_EQ(r.son[1][1][1], 0.5f);  // the autosomal table would give 0
    EXPECT_EQ(r.son[0][0][2], -1.0f);
    EXPECT_EQ(r.daughter[2][1][1], 0.5f);
    EXPECT_EQ(r.daughter[1][1][1], -0.5f);
    EXPECT_EQ(r.daughter[1][0][2], 0.0f);
}

// Six trios at one variant, worked by hand: fathers 1 0 1 0 1 0, mothers
// 1 2 0 1 9 2; a son of mother 1 with 1 (+0.5), a daughter of 0/2 with 1
// (0), a son of mother 0 with 1 (error), a daughter of 0/1 with 0 (-0.5),
// a trio with a missing mother, and a daughter of 0/2 with 2 (error).
// Complete 5, errors 2; parental count of the consistent trios 2+2+1 = 5;
// frequency (5 + 1) / (3 * 6 + 1) = 6/19.
TEST(XTrioOutcome, SmallStudyCountsAndFrequency)
{
    struct Trio {
        uint8_t sex;
        int32_t x, f, m;
    };
    const Trio trios[] = {{sex_male, 1, 1, 1},   {sex_female, 1, 0, 2},
                          {sex_male, 1, 1, 0},   {sex_female, 0, 0, 1},
                          {sex_male, 0, 1, miss}, {sex_female, 2, 0, 2}};
    int complete = 0, errors = 0;
    float count = 0.0f;
    float residuals[6];
    int t = 0;
    for (const Trio& tr : trios) {
        const XTrioOutcome r = x_trio_outcome(x_trio(tr.sex, sex_male, sex_female), tr.x, tr.f, tr.m);
        complete += r.check != XTrioCheck::missing && r.check != XTrioCheck::untested;
        errors += r.check == XTrioCheck::error;
        count = count + static_cast<float>(r.parent_alleles);
        residuals[t++] = r.residual;
    }
    EXPECT_EQ(complete, 5);
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(count, 5.0f);
    const float want[6] = {0.5f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(residuals[i], want[i]) << i;
    EXPECT_EQ(x_parental_frequency(count, 6), static_cast<float>(6.0 / 19.0));
    EXPECT_EQ(x_parental_frequency(count, 6), 0.31578946f);
    // The error rate as the autosomes store it: 2 / 5 in double, as float.
    EXPECT_EQ(static_cast<float>(2.0 / 5.0), 0.4f);
    // No trio: the frequency is 1, as on the autosomes.
    EXPECT_EQ(x_parental_frequency(0.0f, 0), 1.0f);
}
