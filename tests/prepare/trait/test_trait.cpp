// The offspring trait through prepare and orvane: an affected-only study
// and a case/control mix are binary (written 0/1) and give finite
// statistics and p-values; a study whose offspring all share one value
// that does not centre apart from itself gets the warning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string x; in >> x;)
        w.push_back(x);
    return w;
}

// The PED text with the offspring phenotypes (lines naming both parents)
// given by pheno(k) for the k-th offspring (from 0); other lines as they are.
template <class F>
std::string with_phenotypes(const std::string& ped, F pheno)
{
    std::istringstream in(ped);
    std::string out;
    int k = 0;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = words(line);
        // Offspring lines name both parents, and the size test comes first so that w[2], w[3] and
        // w[5] exist. k moves on these lines alone, so pheno sees 0, 1, 2 and so on in file order.
        if (w.size() >= 6 && w[2] != "0" && w[3] != "0")
            w[5] = pheno(k++);
        for (size_t i = 0; i < w.size(); ++i)
            out += (i ? " " : "") + w[i];
        out += '\n';
    }
    return out;
}

// The offspring phenotype column of pedigree.txt, one per trio.
std::vector<std::string> offspring_phenotypes(const std::string& pedigree)
{
    std::istringstream in(pedigree);
    std::vector<std::string> p;
    int row = 0;
    // The first of each three lines is the offspring; at() throws on such a line with fewer than
    // six fields.
    for (std::string line; std::getline(in, line); ++row)
        if (row % 3 == 0)
            p.push_back(words(line).at(5));
    return p;
}

// One simulated study of 120 trios serves all tests here. It is made once, and ped keeps the
// simulator's PED text, from which the tests derive their own versions with with_phenotypes before
// calling prepare.
class StudyTrait : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new ScratchDir;
        const ProgramResult s = run_program(
            ORVANE_SIMULATE_BIN,
            {"--vcf", "--trios", "120", "--variants", "300", "--regions", "12", "--seed", "4",
             "--maf-max", "0.1", dir->path + "/sim"},
            dir->path);
        ASSERT_EQ(s.status, 0) << s.err;
        ped = read_file(dir->path + "/sim/study.ped");
    }
    static void TearDownTestSuite() { delete dir; }

    // out ends in a slash, so file names and prefixes such as res_ are appended directly.
    struct Run {
        ProgramResult prepare;
        std::string out;
    };

    // name becomes both the PED file and the output folder inside sim, so it must differ from call
    // to call, and the name study would overwrite the simulator's own study.ped. The program runs
    // in sim, which lets study.vcf and genes.bed be given by bare name.
    static Run prepare(const std::string& name, const std::string& ped_text,
                       const std::vector<std::string>& extra = {})
    {
        const std::string sim = dir->path + "/sim/";
        write_file(sim + name + ".ped", ped_text);
        std::vector<std::string> args = {"--text", "--vcf", "study.vcf", "--ped", name + ".ped",
                                         "--genes", "genes.bed", "--out", name};
        args.insert(args.end(), extra.begin(), extra.end());
        return {run_program(ORVANE_PREPARE_BIN, args, sim), sim + name + "/"};
    }

    // orvane --pvalues on prepare's outputs: every line's statistic, scaled
    // degrees of freedom, p_scaled and p_empirical finite.
    static void expect_finite(const std::string& out)
    {
        const ProgramResult o = run_program(
            ORVANE_BIN,
            {"--pvalues", out + "pedigree.txt", out + "pass.txt", out + "regions.txt",
             out + "weights.txt", out + "res_", out + "men_", "200", "0.05", "0.05", "0", "1"},
            out, {{"GSL_RNG_SEED", "9"}, {"GSL_RNG_TYPE", ""}});
        ASSERT_EQ(o.status, 0) << o.err;
        std::istringstream result(read_file(out + "res_0.050000_0.050000_0.txt"));
        int lines = 0, positive = 0;
        for (std::string line; std::getline(result, line); ++lines) {
            const std::vector<std::string> w = words(line);
            ASSERT_EQ(w.size(), 10u) << line;
            // strtod turns the texts nan and inf into those values, so isfinite catches them.
            for (size_t col : {3u, 4u, 7u, 9u})
                EXPECT_TRUE(std::isfinite(std::strtod(w[col].c_str(), nullptr))) << line;
            // A zero statistic is finite as well, and is what phenotypes that all centre to 0
            // would give, so the count of positive ones must equal the number of lines. The
            // minimum number of lines keeps an empty result from passing.
            positive += std::strtod(w[3].c_str(), nullptr) > 0;
        }
        EXPECT_GT(lines, 5);
        EXPECT_EQ(positive, lines);
    }

    static ScratchDir* dir;
    static std::string ped;
};

ScratchDir* StudyTrait::dir = nullptr;
std::string StudyTrait::ped;

// All 120 offspring are 2 in the PED and are written as 1. That recoding is what keeps this study
// testable: left as a quantitative 2, the same values bring the warning in the case quant_2 below.
TEST_F(StudyTrait, AffectedOnlyIsBinaryAndTested)
{
    const Run r = prepare("affected", with_phenotypes(ped, [](int) { return "2"; }));
    ASSERT_EQ(r.prepare.status, 0) << r.prepare.err;
    EXPECT_EQ(r.prepare.err, "");  // no warning: 1 centres at 0.05
    EXPECT_TRUE(has(r.prepare.out, "trait: binary, written as 0 (unaffected, PED 1) and 1 "
                                   "(affected, PED 2); every offspring phenotype is 1 or 2, "
                                   "or missing (0, -9, NA)\n"))
        << r.prepare.out;
    EXPECT_EQ(offspring_phenotypes(read_file(r.out + "pedigree.txt")),
              std::vector<std::string>(120, "1"));
    expect_finite(r.out);
}

TEST_F(StudyTrait, CaseControlMixWithMissingValues)
{
    // PED 1 and 2 in turn; 0, -9 and NA are missing for a binary trait.
    const char* const cycle[] = {"1", "2", "2", "1", "2", "0", "1", "2", "-9", "2", "1", "NA"};
    // 120 offspring are ten rounds of the 12 values. Places 5, 8 and 11 of a round, counted from
    // 0, are missing, which makes 30 dropped and 90 kept; the first dropped is k = 5, the
    // offspring of the sixth family.
    const Run r = prepare("mix", with_phenotypes(ped, [&](int k) { return cycle[k % 12]; }));
    ASSERT_EQ(r.prepare.status, 0) << r.prepare.err;
    EXPECT_EQ(r.prepare.err, "");
    EXPECT_TRUE(has(r.prepare.out, "trait: binary")) << r.prepare.out;
    EXPECT_TRUE(has(r.prepare.out, "trios kept: 90 ")) << r.prepare.out;
    EXPECT_TRUE(has(r.prepare.out, "offspring phenotype missing (0, -9 or NA): 30; first: "
                                   "FAM6_3 (phenotype 0)"))
        << r.prepare.out;
    const std::vector<std::string> p = offspring_phenotypes(read_file(r.out + "pedigree.txt"));
    ASSERT_EQ(p.size(), 90u);
    // One round without its missing places is 1 2 2 1 2 1 2 2 1, written as 0 1 1 0 1 0 1 1 0.
    EXPECT_EQ(std::vector<std::string>(p.begin(), p.begin() + 9),
              (std::vector<std::string>{"0", "1", "1", "0", "1", "0", "1", "1", "0"}));
    expect_finite(r.out);
}

TEST_F(StudyTrait, TypeChoiceOverrideAndWarning)
{
    const std::string warning_2 =
        "orvane-prepare: warning: every offspring phenotype is 2: every centred phenotype is 0, "
        "so every statistic orvane computes will be 0 (--trait binary writes an affection "
        "status 2 as 1)\n";
    struct Case {
        const char* name;
        std::string ped;
        std::vector<std::string> args;
        // Looked for as a substring of the printed text, so a case may give just the start of the
        // line.
        const char* trait;
        const char* first_written;
        std::string warning;
    };
    auto all = [&](const char* v) { return with_phenotypes(ped, [v](int) { return v; }); };
    // Without --trait, offspring that are all 1 make the trait binary, a value such as 3.5 makes
    // it quantitative, and so do zeros with no 1 or 2 among them, where 0 is a value and not a
    // missing code. The option overrides this choice, so the all-2 data appear in both forms.
    const Case cases[] = {
        {"quant_2", all("2"), {"--trait", "quantitative"},
         "trait: quantitative, written as read; --trait quantitative\n", "2", warning_2},
        {"unaffected", all("1"), {},
         "trait: binary", "0",
         "orvane-prepare: warning: every offspring phenotype is 0: every centred phenotype is "
         "0, so every statistic orvane computes will be 0 (every offspring unaffected)\n"},
        {"one_value", all("3.5"), {},
         "trait: quantitative, written as read; offspring FAM1_3 has 3.5, not an affection "
         "status 1 or 2\n",
         "3.5",
         "orvane-prepare: warning: every offspring phenotype is 3.5: every centred phenotype "
         "is 0, so every statistic orvane computes will be 0\n"},
        // The simulator's own trait: quantitative, nothing to warn about.
        {"simulated", ped, {}, "trait: quantitative, written as read; offspring FAM1_3 has ",
         nullptr, ""},
        {"forced_binary", all("2"), {"--trait", "binary"},
         "trait: binary, written as 0 (unaffected, PED 1) and 1 (affected, PED 2); --trait "
         "binary\n",
         "1", ""},
        {"zeros", all("0"), {}, "trait: quantitative, written as read; no offspring phenotype "
                                "is 1 or 2\n",
         "0",
         "orvane-prepare: warning: every offspring phenotype is 0: every centred phenotype is "
         "0, so every statistic orvane computes will be 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Run r = prepare(c.name, c.ped, c.args);
        ASSERT_EQ(r.prepare.status, 0) << r.prepare.err;
        // The whole error output is compared, so an empty warning demands silence.
        EXPECT_EQ(r.prepare.err, c.warning);
        EXPECT_TRUE(has(r.prepare.out, c.trait)) << r.prepare.out;
        EXPECT_EQ(r.prepare.out, read_file(r.out + "summary.txt"));
        // The simulator's values are not known in advance, so that case has nullptr here.
        if (c.first_written) {
            EXPECT_EQ(offspring_phenotypes(read_file(r.out + "pedigree.txt")).at(0),
                      c.first_written);
        }
    }
    // Quantitative values are written as read.
    const Run q = prepare("as_read", with_phenotypes(ped, [](int k) {
                              return k % 2 ? "2" : "1.50";
                          }));
    ASSERT_EQ(q.prepare.status, 0);
    // The trailing zero of 1.50 must survive, and the 2 stays 2 because the 1.50 values make the
    // trait quantitative, so no recoding to 0 and 1 takes place.
    EXPECT_EQ(offspring_phenotypes(read_file(q.out + "pedigree.txt")).at(0), "1.50");
    EXPECT_EQ(offspring_phenotypes(read_file(q.out + "pedigree.txt")).at(1), "2");

    // --trait binary refuses a value that is no affection status.
    const Run b = prepare("bad_binary", with_phenotypes(ped, [](int k) {
                              return k == 3 ? "0.5" : "2";
                          }),
                          {"--trait", "binary"});
    EXPECT_EQ(b.prepare.status, 2);
    EXPECT_EQ(b.prepare.err,
              "orvane-prepare: error: bad_binary.ped line 12: phenotype '0.5' of 'FAM4_3' is "
              "not an affection status for a binary trait (1 unaffected, 2 affected; 0, -9, NA "
              "missing)\n");
    EXPECT_FALSE(file_exists(b.out));  // the folder it made is gone
    const Run t = prepare("bad_word", ped, {"--trait", "binay"});
    EXPECT_EQ(t.prepare.err, "orvane-prepare: error: --trait: 'binay' is not auto, binary or "
                             "quantitative\n");
}

} // namespace
