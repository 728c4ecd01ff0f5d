// Whole runs of orvane on studies with X outside the PARs, read from the
// store that orvane-prepare writes: the same bytes for every thread count,
// shard split and the reference loops; the Mendelian report by the X rules;
// under the null the p-values calibrated, and planted over-transmission
// from mothers found.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gsl/gsl_cdf.h>

#include "support/program_run.h"
#include "core/xchrom/x_check.h"
#include "core/xchrom/x_study.h"

namespace {

namespace fs = std::filesystem;

// Simulates args into DIR/sim and prepares it (store, or --text) into DIR/OUT.
void simulate_and_prepare(const std::string& dir, const std::vector<std::string>& args,
                          const std::string& out, bool text = false)
{
    // The study goes to DIR/sim, and a call that finds that directory there leaves args unused.
    // Two calls with the same dir therefore prepare one and the same study, once as a store and
    // once as text. A different study needs a different dir. The function returns void because
    // gtest's ASSERT_ macros require it.
    std::vector<std::string> sim = args;
    sim.insert(sim.end(), {"--vcf", "sim"});
    if (!fs::exists(dir + "/sim")) {
        const ProgramResult s = run_program(ORVANE_SIMULATE_BIN, sim, dir);
        ASSERT_EQ(s.status, 0) << s.err;
    }
    std::vector<std::string> prep = {"--vcf",   "sim/study.vcf", "--ped", "sim/study.ped",
                                     "--genes", "sim/genes.bed", "--out", out};
    if (text)
        prep.push_back("--text");
    const ProgramResult p = run_program(ORVANE_PREPARE_BIN, prep, dir);
    ASSERT_EQ(p.status, 0) << p.err;
}

// Runs orvane inside dir, which must lie directly below a prepared directory: the other inputs are
// named as ../pass.txt and so on, and trios must be relative to dir too. A directory per run keeps
// outputs of the same name apart. The generator seed is the same in every run, so permutation
// results can be compared byte for byte.
ProgramResult run_orvane(const std::string& dir, const std::string& trios,
                         const std::vector<std::string>& options, const std::string& n_perm,
                         const std::string& ro = "0")
{
    fs::create_directories(dir);
    std::vector<std::string> args = options;
    args.insert(args.end(), {trios, "../pass.txt", "../regions.txt", "../weights.txt", "res_",
                             "men_", n_perm, "0.05", "0.05", ro, "1"});
    return run_program(ORVANE_BIN, args, dir, {{"GSL_RNG_SEED", "5"}, {"GSL_RNG_TYPE", ""}});
}

// A final newline adds no empty entry, so the size is the number of lines; empty text gives an
// empty vector.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Both names carry run_orvane's two 0.05 arguments with six decimals and then ro at its default of
// 0. Changing any of these there means changing the names here.
const std::string result_name = "res_0.050000_0.050000_0.txt";
const std::string report_name = "men_0.050000_0.050000_0.txt";

} // namespace

TEST(XRuns, SameBytesForThreadsShardsAndPlainAndReportByTheXRules)
{
    ScratchDir d;
    // Of the 600 variants the last 300 are on X, so numbers 1 to 300 are autosomal and 301 to 600
    // are X. The checks below rely on this split. The error and missing rates are above zero to
    // give the Mendelian report something to count.
    const std::vector<std::string> sim = {"--trios", "150", "--variants", "600", "--regions",
                                          "30", "--x-variants", "300", "--error-rate", "0.01",
                                          "--missing-rate", "0.01", "--common-rate", "0.1",
                                          "--seed", "21"};
    simulate_and_prepare(d.path, sim, "st");
    simulate_and_prepare(d.path, sim, "tx", true);
    const std::string st = d.path + "/st";
    // The single-threaded run is the reference: its standard output, results and report are what
    // the other runs must reproduce.
    const ProgramResult one = run_orvane(st + "/one", "../trios.orv", {"--threads", "1", "--pvalues"}, "40");
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string result = read_file(st + "/one/" + result_name);
    const std::string report = read_file(st + "/one/" + report_name);
    // X regions are tested: region lines beyond the boundary (variant 301).
    int x_regions = 0;
    // The second word of a result line is the number of the region's first variant, counted from
    // 1.
    for (const std::string& l : lines_of(result)) {
        std::istringstream w(l);
        std::string name;
        long first = 0;
        w >> name >> first;
        x_regions += first > 300;
    }
    EXPECT_GE(x_regions, 8);
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    // Each name is also the directory of its run below st.
    const Case cases[] = {{"threads", {"--threads", "4", "--pvalues"}},
                          {"plain", {"--plain", "--pvalues"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult r = run_orvane(st + "/" + c.name, "../trios.orv", c.options, "40");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, one.out);
        EXPECT_EQ(read_file(st + "/" + c.name + "/" + result_name), result);
        EXPECT_EQ(read_file(st + "/" + c.name + "/" + report_name), report);
    }
    std::string joined;
    // The three parts joined in shard order must equal the whole result, so each shard has to hold
    // a consecutive run of regions and draw the same random numbers for them as the unsplit run.
    for (int k = 1; k <= 3; ++k) {
        const std::string part = std::to_string(k) + "/3";
        const std::string dir = st + "/shard" + std::to_string(k);
        const ProgramResult r =
            run_orvane(dir, "../trios.orv", {"--shard", part, "--pvalues", "--threads", "2"}, "40");
        ASSERT_EQ(r.status, 0) << r.err;
        joined += read_file(dir + "/res_0.050000_0.050000_0.part-" + std::to_string(k) +
                            "-of-3.txt");
        // The first shard's report covers all variants, not just its own third of the regions.
        if (k == 1) {
            EXPECT_EQ(read_file(dir + "/" + report_name), report);
        }
    }
    EXPECT_EQ(joined, result);

    // The report: the text run's lines on the autosomes, on X the X rules
    // applied to the text trio file's codes.
    const ProgramResult t = run_orvane(d.path + "/tx/run", "../pedigree.txt", {}, "0");
    ASSERT_EQ(t.status, 0) << t.err;
    const std::vector<std::string> text_report =
        lines_of(read_file(d.path + "/tx/run/" + report_name));
    const std::vector<std::string> store_report = lines_of(report);
    // The report has one line per variant, whether or not a region holds it.
    ASSERT_EQ(store_report.size(), 600u);
    ASSERT_EQ(text_report.size(), 600u);
    std::vector<std::vector<std::string>> ped;
    // A pedigree line has six leading words and then one code per variant, so variant q, counted
    // from 0, is word 6 + q.
    for (const std::string& l : lines_of(read_file(d.path + "/tx/pedigree.txt")))
        ped.push_back(split_words(l));
    long x_errors = 0;
    for (size_t q = 0; q < 600; ++q) {
        if (q < 300) {
            EXPECT_EQ(store_report[q], text_report[q]);
            continue;
        }
        int errors = 0, complete = 0;
        // Lines come in threes: offspring, first parent, second parent. The sexes are read from
        // the fifth word of each, since on X the rule that applies depends on them and either
        // parent may come first.
        for (size_t t3 = 0; t3 + 2 < ped.size(); t3 += 3) {
            const std::vector<std::string>&o = ped[t3], &f = ped[t3 + 1], &m = ped[t3 + 2];
            const XTrio who = x_trio(ped_sex_of(o[4].c_str()), ped_sex_of(f[4].c_str()),
                                     ped_sex_of(m[4].c_str()));
            const XTrioOutcome r = x_trio_outcome(who, std::stoi(o[6 + q]), std::stoi(f[6 + q]),
                                                  std::stoi(m[6 + q]));
            errors += r.check == XTrioCheck::error;
            // The denominator takes in just the trios the X rules could judge, as error or
            // consistent. A trio with any other outcome enters neither count.
            complete += r.check == XTrioCheck::error || r.check == XTrioCheck::consistent;
        }
        char want[128];
        // The rate is divided in double, rounded to float and widened again for printing, so that
        // the digits agree with the report's. With q = 300, 2 errors in 150 judged trios give "For
        // marker 301 there are 2 (0.013333) mendel errors"; with no judged trio the rate is
        // 0.000000.
        std::snprintf(want, sizeof want, "For marker %zu there are %d (%f) mendel errors", q + 1,
                      errors,
                      complete ? static_cast<double>(static_cast<float>(
                                     static_cast<double>(errors) / complete))
                               : 0.0);
        EXPECT_EQ(store_report[q], want);
        x_errors += errors;
    }
    // Guards against a study with so few errors that the comparison above would prove little.
    EXPECT_GT(x_errors, 50);
}

// The share of regions below 0.01 and 0.001 (p_scaled and p_kurtosis) within
// the two-sided 99.9% binomial interval under the null; with mothers
// over-transmitting the counted allele to high-trait children in the first
// regions, those regions come out below 0.001.
TEST(XRuns, NullCalibratedAndMaternalOverTransmissionFound)
{
    ScratchDir d;
    // As many X variants as variants in all: both studies below lie wholly on X. Errors, missing
    // calls and failing or zero-weight variants are switched off, leaving transmission as what
    // differs between the two studies.
    const std::vector<std::string> common = {"--x-variants", "5000", "--common-rate", "0",
                                             "--maf-max", "0.03", "--error-rate", "0",
                                             "--bad-rate", "0", "--missing-rate", "0",
                                             "--fail-rate", "0", "--zero-weight-rate", "0"};
    std::vector<std::string> null = {"--trios", "800", "--variants", "5000", "--regions",
                                     "300", "--signal-regions", "0", "--seed", "3"};
    null.insert(null.end(), common.begin(), common.end());
    simulate_and_prepare(d.path + "", null, "st");
    const ProgramResult r = run_orvane(d.path + "/st/run", "../trios.orv",
                                       {"--pvalues", "--threads", "2"}, "1000");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(read_file(d.path + "/st/run/" + result_name));
    ASSERT_EQ(lines.size(), 300u);
    for (const double level : {0.01, 0.001}) {
        // Smallest lo with P(X < lo) > 0.0005, largest hi with P(X > hi) > 0.0005.
        unsigned lo = 0, hi = 300;
        while (lo < 300 && gsl_cdf_binomial_P(lo, level, 300) <= 0.0005)
            ++lo;
        while (hi > 0 && gsl_cdf_binomial_Q(hi - 1, level, 300) <= 0.0005)
            --hi;
        // Word indexes from 0; the failure messages add 1 to give the column as counted from 1.
        for (const int col : {7, 8}) {
            unsigned below = 0;
            // A p-value printed as nan compares false with the level and is not counted as below
            // it.
            for (const std::string& l : lines)
                below += std::strtod(split_words(l).at(static_cast<size_t>(col)).c_str(),
                                     nullptr) < level;
            EXPECT_GE(below, lo) << "level " << level << " column " << col + 1;
            EXPECT_LE(below, hi) << "level " << level << " column " << col + 1;
        }
    }

    // A second scratch directory is needed: in d the existing sim directory would be reused and
    // the signal study never simulated.
    ScratchDir s;
    std::vector<std::string> signal = {"--trios", "800", "--variants", "5000", "--regions",
                                       "40", "--signal-regions", "5", "--bias", "0.4",
                                       "--seed", "8"};
    signal.insert(signal.end(), common.begin(), common.end());
    simulate_and_prepare(s.path, signal, "st");
    const ProgramResult g = run_orvane(s.path + "/st/run", "../trios.orv",
                                       {"--pvalues", "--threads", "2"}, "1000");
    ASSERT_EQ(g.status, 0) << g.err;
    const std::vector<std::string> res = lines_of(read_file(s.path + "/st/run/" + result_name));
    ASSERT_EQ(res.size(), 40u);
    // The signal regions are the first five lines. The other 35 are not held to any bound here,
    // since calibration is checked on the null study.
    for (size_t j = 0; j < res.size(); ++j) {
        const double p = std::strtod(split_words(res[j]).at(7).c_str(), nullptr);
        if (j < 5) {
            EXPECT_LT(p, 0.001) << res[j];
        }
    }
}
