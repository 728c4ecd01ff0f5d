// The transmission rules by hand: every consistent autosomal trio, and on X
// the sons and daughters of heterozygous mothers (a heterozygous father is
// never informative there).
#include <gtest/gtest.h>

#include "core/counts/trio_transmission.h"
#include "core/xchrom/x_state.h"

namespace {

struct Case {
    int x, f, m;
    int t, u, tp, up, tm, um;
};

void expect_rule(const TrioTransmission& r, const Case& c)
{
    EXPECT_EQ(r.t, c.t);
    EXPECT_EQ(r.u, c.u);
    EXPECT_EQ(r.t_paternal, c.tp);
    EXPECT_EQ(r.u_paternal, c.up);
    EXPECT_EQ(r.t_maternal, c.tm);
    EXPECT_EQ(r.u_maternal, c.um);
}

// offspring, father, mother -> T U, T_pat U_pat, T_mat U_mat.
const Case autosomal[] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 1, 0, 0, 0, 1}, {1, 0, 1, 1, 0, 0, 0, 1, 0},
    {0, 1, 0, 0, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 1, 0, 0, 0}, {1, 0, 2, 0, 0, 0, 0, 0, 0},
    {1, 2, 0, 0, 0, 0, 0, 0, 0}, {2, 2, 2, 0, 0, 0, 0, 0, 0}, {1, 1, 2, 0, 1, 0, 1, 0, 0},
    {2, 1, 2, 1, 0, 1, 0, 0, 0}, {1, 2, 1, 0, 1, 0, 0, 0, 1}, {2, 2, 1, 1, 0, 0, 0, 1, 0},
    // Both heterozygous: 0 and 2 known from each, 1 of unknown origin.
    {0, 1, 1, 0, 2, 0, 1, 0, 1}, {2, 1, 1, 2, 0, 1, 0, 1, 0}, {1, 1, 1, 1, 1, 0, 0, 0, 0},
};

// On X: a son's code is his mother's copy; a daughter's is her father's
// copy plus her mother's.
const Case x_son[] = {
    {0, 0, 1, 0, 1, 0, 0, 0, 1}, {1, 0, 1, 1, 0, 0, 0, 1, 0}, {1, 1, 1, 1, 0, 0, 0, 1, 0},
    {0, 1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 2, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
};
const Case x_daughter[] = {
    {0, 0, 1, 0, 1, 0, 0, 0, 1}, {1, 0, 1, 1, 0, 0, 0, 1, 0}, {1, 1, 1, 0, 1, 0, 0, 0, 1},
    {2, 1, 1, 1, 0, 0, 0, 1, 0}, {1, 1, 0, 0, 0, 0, 0, 0, 0}, {2, 1, 2, 0, 0, 0, 0, 0, 0},
};

} // namespace

TEST(TrioTransmission, AutosomalHandTable)
{
    for (const Case& c : autosomal) {
        SCOPED_TRACE(testing::Message() << c.x << " of " << c.f << " x " << c.m);
        expect_rule(autosomal_transmission(c.x, c.f, c.m), c);
    }
}

TEST(TrioTransmission, XHandTableOnlyMothersInform)
{
    for (const Case& c : x_son) {
        SCOPED_TRACE(testing::Message() << "son " << c.x << " of " << c.f << " x " << c.m);
        expect_rule(x_transmission(true, c.x, c.f, c.m), c);
    }
    for (const Case& c : x_daughter) {
        SCOPED_TRACE(testing::Message() << "daughter " << c.x << " of " << c.f << " x " << c.m);
        expect_rule(x_transmission(false, c.x, c.f, c.m), c);
    }
}

// The state table reads the parents by column: the father first unless the
// trio's X role puts the mother there; role 0 says nothing on X.
TEST(TrioTransmission, StateTableFollowsTheParentColumns)
{
    const TransmissionTable tab = build_transmission_table();
    // Offspring 1, first parent 1, second parent 0: the first parent transmitted.
    const uint8_t s = encode_trio_state(1, 1, 0);
    EXPECT_EQ(tab.autosome[0][s].t_paternal, 1);
    EXPECT_EQ(tab.autosome[1][s].t_maternal, 1);
    XTrio son_mother_first;
    son_mother_first.offspring = XOffspring::son;
    son_mother_first.mother_first = true;
    XTrio son;
    son.offspring = XOffspring::son;
    EXPECT_EQ(tab.x[x_role_of(son_mother_first)][s].t_maternal, 1);
    // With the mother second, the heterozygous first parent is the father.
    EXPECT_EQ(tab.x[x_role_of(son)][s].t, 0);
    EXPECT_EQ(tab.x[x_role_of(son)][s].u, 0);
    for (int st = 0; st < n_trio_states; ++st)
        EXPECT_EQ(tab.x[0][st].t + tab.x[0][st].u, 0);
}
