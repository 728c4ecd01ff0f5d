// The options of the trio checks, the phenotype table and the covariates:
// each bad value refused with one line before anything is read; and the
// IBS0 frequency floor at work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "prepare/triocheck/trio_study.h"

// None of the input files named in the base arguments is made by the test. A program that opened
// its inputs before checking its options would complain of a file instead, and the exact match on
// its error output would fail.
TEST(TrioCheckOptions, BadValuesAreRefusedWithOneLine)
{
    ScratchDir d;
    const std::vector<std::string> base = {"--vcf", "none.vcf", "--ped", "none.ped",
                                           "--genes", "none.bed", "--out", "out"};
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--max-trio-error", "1.5"}, "--max-trio-error: '1.5' is not a decimal number from 0 to 1"},
        {{"--max-trio-error", "-0.1"}, "--max-trio-error: '-0.1' is not a decimal number from 0 to 1"},
        {{"--max-trio-error", "0.1x"}, "--max-trio-error: '0.1x' is not a decimal number from 0 to 1"},
        {{"--max-trio-error", "nan"}, "--max-trio-error: 'nan' is not a decimal number from 0 to 1"},
        {{"--ibs0-maf", "0.6"}, "--ibs0-maf: '0.6' is not a decimal number from 0 to 0.5"},
        {{"--pheno", "p.txt"}, "--pheno, --pheno-name: give both or neither (see --help)"},
        {{"--pheno-name", "bmi"}, "--pheno, --pheno-name: give both or neither (see --help)"},
        {{"--covar-names", "a,b"}, "--covar-names: needs --covar FILE (see --help)"},
        {{"--covar", "c.txt", "--covar-names", "a,,b"}, "--covar-names: an empty name in 'a,,b'"},
        {{"--covar", "c.txt", "--covar-names", "a,b,a"}, "--covar-names: 'a' given twice"},
        {{"--covar", "c.txt", "--covar", "d.txt"}, "--covar: given twice"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the base, so one case's bad option cannot cause
        // the refusal of the next.
        std::vector<std::string> args = base;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult p = run_program(ORVANE_PREPARE_BIN, args, d.path);
        EXPECT_EQ(p.status, 2) << c.message;
        // The whole error output is compared, prefix and closing newline included, so a second
        // line or a usage text printed after the message fails the case.
        EXPECT_EQ(p.err, "orvane-prepare: error: " + c.message + "\n");
    }
    const ProgramResult help = run_program(ORVANE_PREPARE_BIN, {"--help"}, d.path);
    for (const char* option : {"--max-trio-error RATE", "--drop-failed-trios", "--ibs0-maf F",
                               "--pheno FILE", "--pheno-name NAME", "--covar FILE",
                               "--covar-names A,B", "[0.05]", "trio_checks.tsv"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// One study is read three times with nothing changed but the floor, so a difference between the
// counts comes from the floor alone.
TEST(TrioCheckOptions, TheIbsFloorDecidesWhichVariantsCount)
{
    // Frequencies drawn from 0.05 to 0.5: with no floor every variant (all
    // have both alleles) counts, at the default 0.05 most, at 0.45 few.
    ScratchDir d;
    TrioStudyPlan plan;
    plan.trios = 40;
    plan.variants = 800;
    write_trio_study(d.path, plan);
    long counted[3] = {0, 0, 0};
    const char* floors[3] = {"0", "0.05", "0.45"};
    for (int k = 0; k < 3; ++k) {
        const std::string out = std::string("out") + std::to_string(k);
        const ProgramResult p = run_program(
            ORVANE_PREPARE_BIN,
            {"--vcf", "study.vcf", "--ped", "study.ped", "--genes", "genes.bed", "--out", out,
             "--ibs0-maf", floors[k]},
            d.path);
        ASSERT_EQ(p.status, 0) << p.err;
        const std::string at = "IBS0 counted on the ";
        const size_t pos = p.out.find(at);
        ASSERT_NE(pos, std::string::npos) << p.out;
        // stol reads the digits right after the label and stops at the first other character, so
        // the rest of the sentence needs no parsing.
        counted[k] = std::stol(p.out.substr(pos + at.size()));
        EXPECT_NE(p.out.find(std::string("at least ") + floors[k] + " in the study"),
                  std::string::npos) << p.out;
    }
    EXPECT_EQ(counted[0], 800);  // every variant has both alleles
    // A variant drawn just above 0.05 can fall below the floor in the 80 sampled parents, so the
    // count is bounded and not exact.
    EXPECT_GT(counted[1], 700);
    // About a ninth of the drawn frequencies, some 89 of 800, lie at 0.45 or above. Sampling
    // carries others over the floor, and 200 leaves room for them.
    EXPECT_LT(counted[2], 200);
}
