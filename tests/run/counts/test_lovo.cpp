// Leave one variant out on a study made by hand: a region with a planted
// driver (every heterozygous parent transmits), variants of balanced
// transmissions and one with no carrier, beside a null region.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

// Per variant: the trios with a heterozygous first parent, and of those the
// ones whose offspring got the copy.
struct Planted {
    int first, count, transmitted;
};

void write_study(const ScratchDir& d)
{
    const int n = 80, m = 6;
    // Variant 1 has no carrier, variant 2 is the driver.
    const Planted planted[m] = {{0, 0, 0}, {0, 20, 20}, {20, 10, 5}, {30, 10, 4},
                                {40, 6, 3}, {50, 4, 2}};
    std::string ped;
    for (int t = 0; t < n; ++t) {
        std::string kid, p1, p2;
        for (int v = 0; v < m; ++v) {
            const Planted& p = planted[v];
            const bool het = t >= p.first && t < p.first + p.count;
            const bool got = het && t < p.first + p.transmitted;
            kid += got ? " 1" : " 0";
            p1 += het ? " 1" : " 0";
            p2 += " 0";
        }
        const std::string f = std::string("f").append(std::to_string(t));
        // (appends: GCC 12 sees a false overlap in a chain of +)
        ped.append(f).append(" k ").append(f).append("p ").append(f).append("m 1 1").append(kid);
        ped.append("\n").append(f).append(" ").append(f).append("p 0 0 1 -9").append(p1);
        ped.append("\n").append(f).append(" ").append(f).append("m 0 0 2 -9").append(p2);
        ped.append("\n");
    }
    d.file("ped.txt", ped);
    d.file("pass.txt", "1\n1\n1\n1\n1\n1\n");
    d.file("w.txt", "1\n1\n1\n1\n1\n1\n");
    d.file("reg.txt", "G1 1 6\nG2 5 6\n");
}

ProgramResult run(const ScratchDir& d, const std::string& out, std::vector<std::string> opts)
{
    std::vector<std::string> a = {"--lovo", "1", "--lovo-table", out, "--table", out + ".table"};
    a.insert(a.end(), opts.begin(), opts.end());
    for (const char* s : {"--", "ped.txt", "pass.txt", "reg.txt", "w.txt", "res_", "men_",
                          "2000", "0.5", "0.1", "1", "2"})
        a.push_back(s);
    return run_program(ORVANE_BIN, a, d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
}

} // namespace

TEST(Lovo, NoCarrierChangesNothingAndTheDriverRaisesPMost)
{
    ScratchDir d;
    write_study(d);
    const ProgramResult r = run(d, "lovo.tsv", {"--threads", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = split_on(read_file(d.path + "/lovo.tsv"), '\n');
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "region\ttest\tstatistic\tvariant\tid\tp_full\tp\tchange");
    std::map<std::string, double> p;
    std::string p_full;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = split_on(lines[i], '\t');
        ASSERT_EQ(f.size(), 8u) << lines[i];
        // The smaller p is G1's, the region of the driver.
        EXPECT_EQ(f[0], "G1");
        EXPECT_EQ(f[2], "burden");
        EXPECT_EQ(f[3], std::to_string(i));
        p_full = f[5];
        p[f[3]] = std::stod(f[6]);
    }
    // p_full is the run's own p for the region (the kurtosis scale's).
    const std::vector<std::string> table = split_on(read_file(d.path + "/lovo.tsv.table"), '\n');
    const std::vector<std::string> head = split_on(table[0], '\t'), g1 = split_on(table[1], '\t');
    for (size_t k = 0; k < head.size(); ++k) {
        if (head[k] == "p_kurtosis") {
            EXPECT_EQ(g1[k], p_full);
        }
    }
    // Without the variant no trio carries, the same statistic on the same
    // signs: the same p to the last digit.
    EXPECT_EQ(split_on(lines[1], '\t')[6], p_full);
    EXPECT_EQ(split_on(lines[1], '\t')[7], "0.000000e+00");
    for (const auto& [v, pv] : p) {
        if (v != "2") {
            EXPECT_LT(pv, p.at("2")) << "variant " << v;
        }
    }
    EXPECT_GT(p.at("2"), std::stod(p_full));

    // The same bytes from more threads and from the reference loops.
    for (const std::vector<std::string>& opts :
         std::vector<std::vector<std::string>>{{"--threads", "4"}, {"--plain"}}) {
        const ProgramResult again = run(d, "again.tsv", opts);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(read_file(d.path + "/again.tsv"), read_file(d.path + "/lovo.tsv")) << opts[0];
    }
}

TEST(Lovo, RefusedWithoutItsTableInAShardAndOverAnInput)
{
    ScratchDir d;
    write_study(d);
    const std::vector<std::string> args = {"ped.txt", "pass.txt", "reg.txt", "w.txt", "res_",
                                           "men_",    "20",       "0.5",     "0.1",   "1",
                                           "2"};
    struct Case {
        std::vector<std::string> opts;
        const char* err;
    };
    const Case cases[] = {
        {{"--lovo", "2"}, "orvane: error: --lovo needs --lovo-table FILE\n"},
        {{"--lovo-table", "l.tsv"}, "orvane: error: --lovo-table is only used with --lovo K\n"},
        {{"--lovo", "2", "--lovo-table", "l.tsv", "--shard", "1/2"},
         "orvane: error: --lovo: the regions with the smallest p are the whole run's, not a "
         "shard's\n"},
        {{"--lovo", "x"}, "orvane: error: --lovo: expects a number of regions from 0 to 1000000\n"},
        {{"--variant-table-all"},
         "orvane: error: --variant-table-all is only used with --variant-table FILE\n"},
        {{"--variant-table", "pass.txt"},
         "orvane: error: pass.txt: this --variant-table file would replace the pass file "
         "pass.txt, an input of the run\n"},
        {{"--lovo", "1", "--lovo-table", "w.txt"},
         "orvane: error: w.txt: this --lovo-table file would replace the weight file w.txt, an "
         "input of the run\n"},
        {{"--variant-table", "v.tsv", "--variant-table-all", "--shard", "1/2"},
         "orvane: error: --variant-table-all: every variant is listed by a whole run, not by a "
         "shard\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> a = c.opts;
        a.insert(a.end(), args.begin(), args.end());
        const ProgramResult r = run_program(ORVANE_BIN, a, d.path);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(file_exists(d.path + "/l.tsv"));
    }
}
