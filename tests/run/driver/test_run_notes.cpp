// What a complete run says on standard error without changing an output:
// the warning when every centred phenotype is 0, the warnings of the
// command line, and the closing count of regions without a result.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"

namespace {

// Every run in this file gets these two generator settings, so runs that are compared with each
// other start alike.
const std::vector<std::pair<std::string, std::string>> default_rng = {{"GSL_RNG_TYPE", ""},
                                                                      {"GSL_RNG_SEED", ""}};

// Two trios at two variants; trio 1 transmits at variant 1. Phenotypes as given.
std::string pedigree(const char* p1, const char* p2)
{
    // p1 and p2 fill the sixth column of the offspring rows; the parents hold -9 there. Trio 2
    // mirrors trio 1 at variant 2: a2 carries one copy and k2 has it.
    return std::string("f1 k1 a1 b1 1 ") + p1 + " 1 0\n"
           "f1 a1 0 0 1 -9 0 0\n"
           "f1 b1 0 0 2 -9 1 0\n"
           "f2 k2 a2 b2 1 " + p2 + " 0 1\n"
           "f2 a2 0 0 1 -9 0 1\n"
           "f2 b2 0 0 2 -9 0 0\n";
}

// The inputs are written anew into d on each call, and the program is given bare file names, so
// two runs in different folders see identical arguments.
ProgramResult run(const ScratchDir& d, const std::string& ped,
                  const std::vector<std::string>& extra = {})
{
    d.file("ped.txt", ped);
    d.file("pass.txt", "1\n1\n");
    d.file("w.txt", "1\n1\n");
    d.file("reg.txt", "g1 1 2\ng2 2 2\n");
    std::vector<std::string> args = {"ped.txt", "pass.txt", "reg.txt", "w.txt", "res_", "men_",
                                     "20",      "0.5",      "0.05",    "0",     "1"};
    // The extra words follow the eleven positional arguments, so the first of them is argument 12.
    args.insert(args.end(), extra.begin(), extra.end());
    return run_program(ORVANE_BIN, args, d.path, default_rng);
}

} // namespace

TEST(RunNotes, EveryCentredPhenotypeZeroIsWarnedAboutOnce)
{
    struct Case {
        const char* what;
        const char* p1;
        const char* p2;
        std::string err;
    };
    // A shared phenotype of 1 must stay silent: centred at 0.05 it leaves 1 - 0.05 = 0.95, not 0.
    const Case cases[] = {
        {"every offspring affected, coded 2", "2", "2",
         "orvane: warning: ped.txt: every offspring phenotype is 2, so every centred phenotype "
         "is 0 and every statistic of the run is 0\n"},
        {"every offspring 0", "0", "0",
         "orvane: warning: ped.txt: every offspring phenotype is 0, so every centred phenotype "
         "is 0 and every statistic of the run is 0\n"},
        {"every offspring 1: centred at 0.05", "1", "1", ""},
        {"two values", "2", "1", ""},
    };
    for (const Case& c : cases) {
        ScratchDir d;
        const ProgramResult r = run(d, pedigree(c.p1, c.p2));
        EXPECT_EQ(r.status, 0) << c.what;
        // The whole text is compared, so a repeated warning would fail as well as a missing one.
        EXPECT_EQ(r.err, c.err) << c.what;
        // The folder is new for each case, so this file can only come from a run that went on
        // after its warning.
        EXPECT_TRUE(file_exists(d.path + "/res_0.500000_0.050000_0.txt")) << c.what;
    }
}

TEST(RunNotes, WarningsLeaveTheOutputsAsTheyWere)
{
    // Both runs write the same file names, so each needs a folder of its own or the second would
    // overwrite the first.
    ScratchDir a, b;
    const ProgramResult clean = run(a, pedigree("1", "0"));
    ASSERT_EQ(clean.status, 0);
    EXPECT_EQ(clean.err, "");
    const ProgramResult noisy = run(b, pedigree("1", "0"), {"later"});
    ASSERT_EQ(noisy.status, 0);
    EXPECT_EQ(noisy.err, "orvane: warning: 1 argument after the eleventh is ignored: 'later'\n");
    EXPECT_EQ(noisy.out, clean.out);
    for (const char* f : {"/res_0.500000_0.050000_0.txt", "/men_0.500000_0.050000_0.txt"})
        EXPECT_EQ(read_file(b.path + f), read_file(a.path + f)) << f;
}

TEST(RunNotes, AnOptionAfterTheArgumentsIsRefusedBeforeAnyOutput)
{
    ScratchDir d;
    const ProgramResult r = run(d, pedigree("1", "0"), {"--pvalues"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "orvane: error: argument 12: '--pvalues' comes after the eleven arguments; "
                     "options come before the arguments (see --help)\n");
    // Status 2 alone would not show that the refusal came early; the empty output and the absent
    // result file do.
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(file_exists(d.path + "/res_0.500000_0.050000_0.txt"));
}
