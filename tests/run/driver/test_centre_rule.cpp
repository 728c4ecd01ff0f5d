// The phenotype centre: the eleven-argument run keeps the rule that centres
// phenotypes summing to n at 0.05 and says so when they are not all 1;
// --centre mean (the study form's) centres them at their mean.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "run/driver/study_args.h"
#include "support/program_run.h"

namespace {

const std::string examples = ORVANE_SOURCE_DIR "/examples";

// The example pedigree with every offspring's phenotype replaced, in turn,
// by a and b (the parents keep -9).
std::string pedigree_with(const char* a, const char* b)
{
    const std::string ped = read_file(examples + "/pedigree.txt");
    std::string out;
    size_t at = 0;
    int offspring = 0;
    while (at < ped.size()) {
        const size_t end = ped.find('\n', at);
        std::string line = ped.substr(at, end - at);
        at = end + 1;
        // Fields: family, id, father, mother, sex, phenotype, codes...
        size_t f = 0;
        for (int k = 0; k < 5; ++k)
            f = line.find(' ', f) + 1;
        const size_t g = line.find(' ', f);
        if (line.substr(f, g - f) != "-9")
            line = line.substr(0, f) + (offspring++ % 2 == 0 ? a : b) + line.substr(g);
        out += line + "\n";
    }
    return out;
}

ProgramResult run_on(const ScratchDir& d, const std::string& ped, std::vector<std::string> opts)
{
    opts.insert(opts.end(), {"--table", "t.txt", ped, "pass.txt", "reg.txt", "w.txt", "res_",
                             "men_", "20", "0.05", "0.05", "0", "2"});
    return run_program(ORVANE_BIN, opts, d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
}

TEST(CentreRule, SumRuleWarnsOnATraitNotAllOneAndMeanCentresIt)
{
    ScratchDir d;
    d.file("half.txt", pedigree_with("0.5", "1.5"));   // sums to n: the rule gives 0.05
    d.file("shifted.txt", pedigree_with("-0.5", "0.5")); // the same trait, mean 0
    d.file("pass.txt", read_file(examples + "/pass.txt"));
    d.file("w.txt", read_file(examples + "/weights.txt"));
    d.file("reg.txt", read_file(examples + "/regions.txt"));
    const std::string result = d.path + "/res_0.050000_0.050000_0.txt";

    const ProgramResult rule = run_on(d, "half.txt", {});
    ASSERT_EQ(rule.status, 0) << rule.err;
    EXPECT_EQ(std::count(rule.err.begin(), rule.err.end(), '\n'), 1) << rule.err;
    EXPECT_NE(rule.err.find("orvane: warning: half.txt: the offspring phenotypes sum to the "
                            "number of trios (100) but are not all 1; they are centred at 0.05"),
              std::string::npos)
        << rule.err;
    const std::string by_rule = read_file(result);

    // Centred at their mean, 1: the same statistics as the trait moved to mean 0.
    const ProgramResult mean = run_on(d, "half.txt", {"--centre", "mean"});
    ASSERT_EQ(mean.status, 0) << mean.err;
    EXPECT_EQ(mean.err, "");
    const std::string by_mean = read_file(result);
    const ProgramResult shifted = run_on(d, "shifted.txt", {});
    ASSERT_EQ(shifted.status, 0) << shifted.err;
    EXPECT_EQ(shifted.err, "");
    EXPECT_EQ(read_file(result), by_mean);
    EXPECT_NE(by_rule, by_mean);

    // All 1 (affected only): both rules give 0.05, and no warning.
    d.file("ones.txt", pedigree_with("1", "1"));
    const ProgramResult ones = run_on(d, "ones.txt", {});
    ASSERT_EQ(ones.status, 0);
    EXPECT_EQ(ones.err, "");
    const std::string ones_rule = read_file(result);
    ASSERT_EQ(run_on(d, "ones.txt", {"--centre=mean"}).status, 0);
    EXPECT_EQ(read_file(result), ones_rule);

    for (const char* bad : {"median", ""}) {
        const ProgramResult r = run_on(d, "ones.txt", {std::string("--centre=") + bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err, std::string("orvane: error: --centre: '") + bad + "' is not sum or mean\n");
    }
}

TEST(CentreRule, TheStudyFormCentresAtTheMean)
{
    ScratchDir d;
    std::vector<std::string> args = {"orvane", "--study", d.path, "--out", d.path + "/out",
                                     "--statistic", "vc", "--exact-max", "12"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::vector<std::string> out;
    Error err;
    ASSERT_TRUE(translate_study_args(static_cast<int>(argv.size()), argv.data(), out, err)) << err.text;
    const auto has = [&](const char* a, const char* b) {
        for (size_t k = 0; k + 1 < out.size(); ++k)
            if (out[k] == a && out[k + 1] == b)
                return true;
        return false;
    };
    EXPECT_TRUE(has("--centre", "mean"));
    EXPECT_TRUE(has("--exact-max", "12"));
}

} // namespace
