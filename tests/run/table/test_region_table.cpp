// The per-region table of --table: its columns and their text, the counts
// it defines (informative trios, selected allele count) on a fixture worked
// by hand, the same bytes on every path a run can take (threads, the
// reference loops, shards joined), and the inputs it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "run/table/table_row.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;
const Env default_rng = {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}};
const std::string examples = ORVANE_SOURCE_DIR "/examples";

const std::string header =
    "region\tfirst\tlast\tchrom\tstart\tend\tn_variants\tn_selected\tn_informative_trios\t"
    "selected_mac\tstatus\tq_obs\tscaled_stat\tscaled_df\tkurtosis_stat\tkurtosis_df\t"
    "p_scaled\tp_kurtosis\tp_empirical\tn_resamples\tp_analytic\tp_exact\tT\tU\tT_affected\t"
    "U_affected\tT_unaffected\tU_unaffected\tor_tu\tor_tu_lo\tor_tu_hi\tscore\tscore_z\t"
    "n_carrier_trios\n";
// A row without transmission counts ends in their twelve NA.
const std::string no_counts = "\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA";

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::vector<std::string> lines(const std::string& s)
{
    std::vector<std::string> out = split(s, '\n');
    if (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

std::vector<std::string> with_args(std::vector<std::string> opts,
                                   const std::vector<std::string>& args)
{
    opts.insert(opts.end(), args.begin(), args.end());
    return opts;
}

} // namespace

TEST(TableRow, HeaderAndTheTextOfEveryKindOfValue)
{
    EXPECT_EQ(table_header(), header);

    TableRow skipped;
    skipped.region = "G9";
    skipped.first = 9;
    skipped.last = 3;
    skipped.status = RegionStatus::no_variants;
    skipped.q_obs = 5.0f;   // never shown for a skipped region
    skipped.n_resamples = 100;
    EXPECT_EQ(format_table_row(skipped),
              "G9\t9\t3\tNA\tNA\tNA\t0\t0\tNA\t0\tskipped:no_variants\tNA\tNA\tNA\tNA\tNA\tNA\t"
              "NA\tNA\t0\tNA\tNA" + no_counts + "\n");

    TableRow t;
    t.region = "G1";
    t.first = 3;
    t.last = 7;
    t.chrom = "chr2";
    t.start = 1000;
    t.end = 2000;
    t.n_variants = 5;
    t.n_selected = 4;
    t.n_informative_trios = 12;
    t.selected_mac = 31;
    t.q_obs = 0.1f;
    t.cols.scaled_stat = 1.1111112f;
    t.cols.scaled_df = std::numeric_limits<float>::infinity();
    t.cols.kurtosis_stat = std::nan("");
    t.cols.kurtosis_df = -2.5f;
    t.p.scaled = 0.000123456789;
    t.p.kurtosis = std::nan("");
    t.p.empirical = 1.0;
    t.n_resamples = 10;
    t.p_analytic = 2.5e-7;
    t.p_exact = std::nan("");
    EXPECT_EQ(format_table_row(t),
              "G1\t3\t7\tchr2\t1000\t2000\t5\t4\t12\t31\ttested\t0.100000001\t1.111111\tNA\tNA\t"
              "-2.500000\t1.234568e-04\tNA\t1.000000e+00\t10\t2.500000e-07\tNA" + no_counts +
                  "\n");
    t.p_exact = 0.0625;
    EXPECT_NE(format_table_row(t).find("\t2.500000e-07\t6.250000e-02\t"), std::string::npos);
    // No p-value at all for a statistic that cannot change under flips.
    t.status = RegionStatus::degenerate;
    EXPECT_EQ(format_table_row(t),
              "G1\t3\t7\tchr2\t1000\t2000\t5\t4\t12\t31\ttested:degenerate\t0.100000001\t"
              "1.111111\tNA\tNA\t-2.500000\tNA\tNA\tNA\t10\tNA\tNA" + no_counts + "\n");
    t.status = RegionStatus::few_selected;
    EXPECT_NE(format_table_row(t).find("\tskipped:few_selected\tNA\tNA"), std::string::npos);
}

// Four variants, three trios (offspring, first parent, second parent):
//   trio A: offspring 1 0 0 0, parents 0 0 0 0 and 1 0 0 0: residual 0.5 at variant 1
//   trio B: offspring 0 0 0 0, parents 0 0 1 0 and 0 0 0 0: residual -0.5 at variant 3
//   trio C: all 0: no residual anywhere
// Variant 4 fails the pass file. Phenotypes 1, 0, 0.
TEST(RunTable, CountsOfAFixtureWorkedByHand)
{
    ScratchDir d;
    d.file("ped.txt", "fa A pa ma 1 1 1 0 0 0\n"
                      "fa pa 0 0 1 -9 0 0 0 0\n"
                      "fa ma 0 0 2 -9 1 0 0 0\n"
                      "fb B pb mb 1 0 0 0 0 0\n"
                      "fb pb 0 0 1 -9 0 0 1 0\n"
                      "fb mb 0 0 2 -9 0 0 0 0\n"
                      "fc C pc mc 1 0 0 0 0 0\n"
                      "fc pc 0 0 1 -9 0 0 0 0\n"
                      "fc mc 0 0 2 -9 0 0 0 0\n");
    d.file("pass.txt", "1\n1\n1\n0\n");
    d.file("w.txt", "1\n1\n1\n1\n");
    d.file("reg.txt", "r1 1 2\nr2 2 2\nr3 1 3\nr4 3 1\nr5 4 4\n");
    d.file("var.txt", "#number\tCHROM\tPOS\tID\n1 chr1 100 a\n2 chr1 250 b\n3 chr2 40 c\n"
                      "4 chr2 90 d\n");
    const std::vector<std::string> args = {"ped.txt", "pass.txt", "reg.txt", "w.txt", "res_",
                                           "men_",    "10",       "0.5",     "0.05",  "0",
                                           "1"};
    const ProgramResult r =
        run_program(ORVANE_BIN, with_args({"--table", "t.txt", "--variants", "var.txt"}, args),
                    d.path, default_rng);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "orvane: 2 of 5 regions skipped (fewer than 1 selected variants); 1 tested "
                     "region with no informative trio at any selected variant (scale columns "
                     "undefined)\n");
    const std::vector<std::string> t = lines(read_file(d.path + "/t.txt"));
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0] + "\n", header);
    // The first eleven columns, then what follows for the kinds of region.
    // Each tested region is degenerate: one informative trio, none, or two
    // that share no variant (the variance component is then the same in
    // every sign pattern).
    const std::vector<std::vector<std::string>> want = {
        {"r1", "1", "2", "chr1", "100", "250", "2", "2", "1", "1", "tested:degenerate"},
        {"r2", "2", "2", "chr1", "250", "250", "1", "1", "0", "0", "tested:degenerate"},
        {"r3", "1", "3", "chr1", "100", "NA", "3", "3", "2", "2", "tested:degenerate"},
        {"r4", "3", "1", "chr2", "40", "NA", "0", "0", "NA", "0", "skipped:no_variants"},
        {"r5", "4", "4", "chr2", "90", "90", "1", "0", "NA", "0", "skipped:few_selected"},
    };
    for (size_t k = 0; k < want.size(); ++k) {
        const std::vector<std::string> f = split(t[k + 1], '\t');
        ASSERT_EQ(f.size(), 34u) << t[k + 1];
        EXPECT_EQ(std::vector<std::string>(f.begin(), f.begin() + 11), want[k]) << t[k + 1];
        EXPECT_EQ(f[19], want[k][10].rfind("tested", 0) == 0 ? "10" : "0") << t[k + 1];
    }
    // No informative trio: every resample equals the observed 0, the scale
    // columns are 0 / 0, and there is no p-value.
    // No transmission either: T = U = 0, no odds ratio, a score of 0 with
    // no spread.
    EXPECT_EQ(t[2].substr(t[2].find("tested")),
              "tested:degenerate\t0\tNA\tNA\tNA\tNA\tNA\tNA\tNA\t10\tNA\tNA"
              "\t0\t0\t0\t0\t0\t0\tNA\tNA\tNA\t0\tNA\t0");
    // Skipped: nothing after the status.
    EXPECT_EQ(t[5].substr(t[5].find("skipped")),
              "skipped:few_selected\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\t0\tNA\tNA" + no_counts);
    // The phenotypes 1, 0, 0 are a binary trait. r1: A's mother (second
    // parent) transmitted to an affected child, T 1 U 0: T/U infinite, its
    // lower bound 0.025 / 0.975 (Clopper-Pearson of 1 in 1); the score is
    // r_A x w x 0.5 and the only carrier trio makes it one standard
    // deviation. r3 adds B's father, who did not transmit to an unaffected
    // child.
    const auto counts_of = [&](const std::string& line) {
        const std::vector<std::string> f = split(line, '\t');
        return std::vector<std::string>(f.begin() + 22, f.end());
    };
    const std::vector<std::string> r1 = counts_of(t[1]);
    EXPECT_EQ(r1, (std::vector<std::string>{"1", "0", "1", "0", "0", "0", "Inf", "0.025641",
                                            "Inf", r1[9], "1", "1"}));
    EXPECT_EQ(std::stof(r1[9]) * std::stof(r1[9]), std::stof(split(t[1], '\t')[11]));
    // B's r is -1/3 against A's 2/3 at the same weight: score 1.5 times r1's,
    // z = 0.5 / sqrt(1/9 + 1/36).
    const std::vector<std::string> r3 = counts_of(t[3]);
    EXPECT_EQ(r3, (std::vector<std::string>{"1", "1", "1", "0", "0", "1", "Inf", "0.025641",
                                            "Inf", r3[9], "1.34164", "2"}));
    EXPECT_NEAR(std::stod(r3[9]), 1.5 * std::stod(r1[9]), 1e-6);
}

namespace {

// The example study with regions of every kind around each example region:
// one on a variant with too many Mendelian errors (selected nothing), a
// reversed one, and one across the two chromosomes of the variant table.
std::string edged_regions()
{
    const std::vector<std::string> plain = lines(read_file(examples + "/regions.txt"));
    const int bad[] = {8, 56, 287, 345, 374};
    std::string out;
    for (size_t i = 0; i < plain.size(); ++i) {
        out += plain[i] + "\n";
        const std::string q = std::to_string(bad[i % 5]);
        out += "bad" + std::to_string(i) + " " + q + " " + q + "\n";
        if (i % 4 == 0)
            out += "rev" + std::to_string(i) + " 9 3\n";
    }
    out += "across 190 215\n";
    return out;
}

// Variants 1-200 on chr7, the rest on chrX, 100 bp apart.
std::string example_variants()
{
    std::string out = "#number\tCHROM\tPOS\tID\tREF\tALT\tcounted_allele\n";
    for (int q = 1; q <= 400; ++q)
        out += std::to_string(q) + "\t" + (q <= 200 ? "chr7" : "chrX") + "\t" +
               std::to_string(1000 + 100 * (q <= 200 ? q : q - 200)) + "\trs" +
               std::to_string(q) + "\tA\tG\tG\n";
    return out;
}

struct Study {
    ScratchDir d;
    Study()
    {
        d.file("ped.txt", read_file(examples + "/pedigree.txt"));
        d.file("pass.txt", read_file(examples + "/pass.txt"));
        d.file("w.txt", read_file(examples + "/weights.txt"));
        d.file("reg.txt", edged_regions());
        d.file("var.txt", example_variants());
    }
    ProgramResult run(const std::vector<std::string>& opts, const std::string& ro,
                      const char* bin = ORVANE_BIN, const Env& env = default_rng) const
    {
        return run_program(bin,
                           with_args(opts, {"ped.txt", "pass.txt", "reg.txt", "w.txt", "res_",
                                            "men_", "60", "0.05", "0.05", ro, "2"}),
                           d.path, env);
    }
    std::string at(const std::string& name) const { return d.path + "/" + name; }
};

} // namespace

TEST(RunTable, SameBytesOnEveryThreadCountTheReferenceLoopsAndJoinedShards)
{
    for (const char* ro : {"0", "1"}) {
        SCOPED_TRACE(std::string("RO ") + ro);
        Study s;
        const std::vector<std::string> table = {"--table", "t.txt", "--variants", "var.txt"};
        ProgramResult r = s.run(with_args({"--threads", "1", "--pvalues"}, table), ro);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string whole = read_file(s.at("t.txt"));
        const std::vector<std::string> result =
            lines(read_file(s.at(std::string("res_0.050000_0.050000_") + ro + ".txt")));

        // One line per region, in file order; every tested one matches its
        // result line, positions from the variant table.
        const std::vector<std::string> t = lines(whole);
        const std::vector<std::string> regions = lines(edged_regions());
        ASSERT_EQ(t.size(), regions.size() + 1);
        EXPECT_EQ(t[0] + "\n", header);
        size_t next_result = 0;
        int skipped = 0;
        for (size_t k = 0; k < regions.size(); ++k) {
            const std::vector<std::string> f = split(t[k + 1], '\t');
            const std::vector<std::string> g = split(regions[k], ' ');
            ASSERT_EQ(f.size(), 34u);
            EXPECT_EQ(std::vector<std::string>(f.begin(), f.begin() + 3),
                      std::vector<std::string>(g.begin(), g.end()));
            const int first = std::stoi(g[1]);
            EXPECT_EQ(f[3], first <= 200 ? "chr7" : "chrX");
            EXPECT_EQ(f[4], std::to_string(1000 + 100 * (first <= 200 ? first : first - 200)));
            if (g[0] == "across") {
                EXPECT_EQ(f[5], "NA");
            }
            if (f[10].rfind("tested", 0) != 0) {
                ++skipped;
                EXPECT_EQ(f[10], g[0].rfind("rev", 0) == 0 ? "skipped:no_variants"
                                                            : "skipped:few_selected");
                continue;
            }
            ASSERT_LT(next_result, result.size());
            const std::vector<std::string> res = split(result[next_result++], ' ');
            ASSERT_EQ(res.size(), 10u);
            EXPECT_EQ(res[0], f[0]);
            for (int c = 3; c < 10; ++c) {
                const bool finite = c >= 7 || std::isfinite(std::stod(res[static_cast<size_t>(c)]));
                // A degenerate region's p-values are NA in the table only.
                const bool p_na = c >= 7 && f[10] == "tested:degenerate";
                EXPECT_EQ(f[static_cast<size_t>(c + 9)],
                          finite && !p_na ? res[static_cast<size_t>(c)] : "NA")
                    << t[k + 1];
            }
            EXPECT_EQ(f[19], "60");
        }
        EXPECT_EQ(next_result, result.size());
        EXPECT_GT(skipped, 30);

        // Every other path writes the same bytes.
        const std::vector<std::pair<std::string, std::vector<std::string>>> paths = {
            {"2 threads", {"--threads", "2"}},
            {"7 threads", {"--threads", "7"}},
            {"--plain", {"--plain"}},
        };
        for (const auto& [what, opts] : paths) {
            r = s.run(with_args(opts, table), ro);
            ASSERT_EQ(r.status, 0) << what << ": " << r.err;
            EXPECT_EQ(read_file(s.at("t.txt")), whole) << what;
        }
        r = s.run(table, ro, ORVANE_PLAIN_BIN);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(s.at("t.txt")), whole) << "orvane_plain";
        // Part counts that put cuts at different places for each statistic.
        for (int n : ro == std::string("0") ? std::vector<int>{2, 7} : std::vector<int>{3}) {
            std::string joined;
            for (int k = 1; k <= n; ++k) {
                const std::string part = std::to_string(k) + "-of-" + std::to_string(n);
                r = s.run(with_args({"--threads", "2", "--shard", std::to_string(k) + "/" +
                                                                  std::to_string(n)},
                                    table),
                          ro);
                ASSERT_EQ(r.status, 0) << part << ": " << r.err;
                joined += read_file(s.at("t.part-" + part + ".txt"));
            }
            EXPECT_EQ(joined, whole) << n << " shards";
        }
    }
}

TEST(RunTable, RefusalsAreOneLineAndLeaveNoOutput)
{
    struct Case {
        const char* what;
        std::vector<std::string> opts;
        std::string variants;   // var.txt, when not empty
        std::string err;
    };
    const Case cases[] = {
        {"--variants alone", {"--variants", "var.txt"}, "",
         "orvane: error: --variants is only used with --table FILE\n"},
        {"--table without a name", {"--table="}, "", "orvane: error: --table: expects a file name\n"},
        {"--table named as the result file", {"--table", "res_0.050000_0.050000_0.txt"}, "",
         "orvane: error: --table: 'res_0.050000_0.050000_0.txt' is also the name of the result "
         "file\n"},
        {"--table named as the report", {"--table", "men_0.050000_0.050000_0.txt"}, "",
         "orvane: error: --table: 'men_0.050000_0.050000_0.txt' is also the name of the "
         "Mendelian error report\n"},
        {"a bound the variant table does not list",
         {"--table", "t.txt", "--variants", "var.txt"}, "1 chr1 5\n2 chr1 6\n",
         "orvane: error: var.txt: does not list variant 3, a bound of region g1 (region 1 of "
         "reg.txt)\n"},
        {"a variant beyond the weight file", {"--table", "t.txt", "--variants", "var.txt"},
         "1 chr1 5\n2 chr1 6\n3 chr1 7\n4 chr1 8\n",
         "orvane: error: var.txt: lists variant 4, but the weight file w.txt has 3 variants\n"},
        {"--table naming an input", {"--table", "./reg.txt"}, "",
         "orvane: error: ./reg.txt: this --table file would replace the region file reg.txt, an "
         "input of the run\n"},
        {"a table that cannot be written: no result either", {"--table", "/dev/full"}, "",
         "orvane: error: /dev/full: write failed: No space left on device\n"},
        {"a table in a missing folder", {"--table", "nowhere/t.txt"}, "",
         "orvane: error: nowhere/t.txt: cannot create for writing: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        ScratchDir d;
        d.file("ped.txt", "f k p m 1 1 1 0 0\nf p 0 0 1 -9 0 0 1\nf m 0 0 2 -9 1 0 0\n");
        d.file("pass.txt", "1\n1\n1\n");
        d.file("w.txt", "1\n1\n1\n");
        d.file("reg.txt", "g1 1 3\n");
        if (!c.variants.empty())
            d.file("var.txt", c.variants);
        const ProgramResult r = run_program(
            ORVANE_BIN,
            with_args(c.opts, {"ped.txt", "pass.txt", "reg.txt", "w.txt", "res_", "men_", "5",
                               "0.05", "0.05", "0", "1"}),
            d.path, default_rng);
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        for (const char* out : {"res_0.050000_0.050000_0.txt", "men_0.050000_0.050000_0.txt",
                                "t.txt"})
            EXPECT_FALSE(file_exists(d.path + "/" + out)) << c.what << ": " << out;
    }
}
