// DIR/tests.txt read back: prepare's own output, and damaged plans refused
// with the file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/plan/plan_file.h"
#include "support/program_run.h"

namespace {

// Plan text goes through read_plan_file by way of a scratch file, and regions built in memory go
// through plan_matches_regions. The text here is the shared base: one test parses it as it stands,
// and the next damages one piece of it for nearly all its cases. A change to it must therefore
// keep the pieces those cases replace and the line numbers they expect.
const std::string good = "#orvane-tests 1\n"
                         "mask LoF lof\n"
                         "mask LoF_mis lof,missense\n"
                         "bin 0.001 0.00100000005\n"
                         "bin 0.01 0.00999999978\n"
                         "region GENE_A 1 4 2\n"
                         "1 11\n"
                         "4 01\n"
                         "region GENE_C 5 5 0\n";

TEST(PlanFile, ReadsWhatPrepareWrites)
{
    ScratchDir d;
    PlanFile p;
    Error err;
    ASSERT_TRUE(read_plan_file(d.file("tests.txt", good), p, err)) << err.text;
    EXPECT_EQ(p.masks, (std::vector<std::string>{"LoF", "LoF_mis"}));
    // ASSERT stops the test here on a wrong count, so bins[1] below is not read out of range.
    ASSERT_EQ(p.bins.size(), 2u);
    EXPECT_EQ(p.bins[1].name, "0.01");
    EXPECT_EQ(p.bins[1].bound, 0.01f);  // %.9g reads back to the same float
    ASSERT_EQ(p.regions.size(), 2u);
    EXPECT_EQ(p.regions[0].numbers, (std::vector<int64_t>{1, 4}));
    // A member line's second field has one character per mask line, so two masks give "01" for
    // variant 4.
    EXPECT_EQ(p.regions[0].masks[1], "01");
    EXPECT_TRUE(p.regions[1].numbers.empty());
}

TEST(PlanFile, DamagedPlansAreRefusedWithTheirLine)
{
    struct Case {
        std::string text;
        long line;
    };
    // Replaces the first match in a copy of good. If from is not there, find gives npos and
    // replace throws std::out_of_range, so a stale case cannot pass on undamaged text.
    auto edit = [](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const std::vector<Case> cases = {
        {"#orvane-tests 2\n", 1},
        {edit("1 11\n", "1 1\n"), 7},          // mask column too narrow
        {edit("4 01\n", "9 01\n"), 8},         // outside the region's bounds
        {edit("4 01\n", "1 01\n"), 8},         // not rising
        {edit("bin 0.01 0.00999999978", "bin 0.01 0.0001"), 5},  // falling bins
        {edit("region GENE_C 5 5 0\n", "region GENE_C 5 5 1\n"), 9},  // a member short
        {edit("mask LoF lof\n", "masks LoF lof\n"), 2},
        {edit("region GENE_C 5 5 0\n", "region GENE_C 0 5 0\n"), 9},  // no variant 0
        {edit("region GENE_C 5 5 0\n", "region GENE_C 5 4 0\n"), 9},  // first after last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScratchDir d;
        PlanFile p;
        Error err;
        EXPECT_FALSE(read_plan_file(d.file("tests.txt", c.text), p, err));
        EXPECT_NE(err.text.find("tests.txt line " + std::to_string(c.line) + ": "),
                  std::string::npos)
            << err.text;
    }
}

} // namespace

// The plan's regions against the run's: the one check both the fast and the
// reference loops make, and its message.
TEST(PlanFile, RegionsMustBeTheRunsOneForOne)
{
    RunData data;
    data.regions = {{"GENE_A", 1, 4}, {"GENE_C", 5, 5}};
    // Set by hand, so it has to change along with the list above.
    data.n_regions = 2;
    auto plan_of = [](std::vector<PlanRegionTests> regions) {
        PlanFile p;
        p.regions = std::move(regions);
        return p;
    };
    struct Case {
        const char* what;
        PlanFile plan;
        // Also decides the expected return value: true exactly when this is nullptr.
        const char* message;  // nullptr: they match
    };
    const Case cases[] = {
        {"the same", plan_of({{"GENE_A", 1, 4, {}, {}}, {"GENE_C", 5, 5, {}, {}}}), nullptr},
        {"one fewer", plan_of({{"GENE_A", 1, 4, {}, {}}}),
         "regions.txt: 2 regions, but the test plan has 1"},
        {"another name", plan_of({{"GENE_A", 1, 4, {}, {}}, {"GENE_D", 5, 5, {}, {}}}),
         "regions.txt line 2: region GENE_C 5 5 is not the test plan's region 2 (GENE_D 5 5)"},
        {"another last", plan_of({{"GENE_A", 1, 3, {}, {}}, {"GENE_C", 5, 5, {}, {}}}),
         "regions.txt line 1: region GENE_A 1 4 is not the test plan's region 1 (GENE_A 1 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Error err;
        EXPECT_EQ(plan_matches_regions(c.plan, data, "regions.txt", err), c.message == nullptr);
        if (c.message) {
            // A substring match, so text around the message is not checked.
            EXPECT_NE(err.text.find(c.message), std::string::npos) << err.text;
        }
    }
}
