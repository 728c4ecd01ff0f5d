// orvane --study DIR with a test plan: a plan of one mask and one bin gives,
// for vc and burden, the fields of the eleven-argument run's result lines
// byte for byte; --plain gives the same file; every line of tests.tsv has
// the header's columns, with an omnibus line per region.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        out.push_back(l);
    return out;
}

// The lines of a tests.tsv after its run fingerprint line, which comes first.
std::vector<std::string> rows_of(const std::string& tsv)
{
    std::vector<std::string> rows = lines_of(tsv);
    EXPECT_FALSE(rows.empty() || rows[0].rfind("# orvane run ", 0) != 0) << tsv.substr(0, 80);
    if (!rows.empty())
        rows.erase(rows.begin());
    return rows;
}

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string f;
    std::istringstream in(s);
    while (std::getline(in, f, sep))
        out.push_back(f);
    return out;
}

// The simulator's study, and the annotation files that say what its
// genes.bed and mask.txt say: every variant of a gene in its set, category
// "lof" when the mask names it, else "other".
void write_study(const ScratchDir& d, int trios, int variants, int regions)
{
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN,
        {"--trios", std::to_string(trios), "--variants", std::to_string(variants), "--regions",
         std::to_string(regions), "--signal-regions", "1", "--vcf", "sim"},
        d.path);
    ASSERT_EQ(sim.status, 0) << sim.err;
    std::set<std::string> mask;
    for (const std::string& l : lines_of(read_file(d.path + "/sim/mask.txt")))
        mask.insert(l);
    struct Var {
        std::string chrom, id, key;
        long pos;
    };
    std::vector<Var> vars;
    for (const std::string& l : lines_of(read_file(d.path + "/sim/study.vcf"))) {
        if (l[0] == '#')
            continue;
        const std::vector<std::string> f = split(l, '\t');
        vars.push_back({f[0], f[2], f[0] + ":" + f[1] + ":" + f[3] + ":" + f[4], std::stol(f[1])});
    }
    std::string anno, sets;
    for (const std::string& l : lines_of(read_file(d.path + "/sim/genes.bed"))) {
        const std::vector<std::string> g = split(l, '\t');
        const long lo = std::stol(g[1]), hi = std::stol(g[2]);
        std::string ids;
        for (const Var& v : vars)
            if (v.chrom == g[0] && v.pos > lo && v.pos <= hi) {
                // Half the variants by ID, half by position.
                const std::string id = v.pos % 2 ? v.id : v.key;
                ids += (ids.empty() ? "" : ",") + id;
                const bool lof = mask.count(v.id) || mask.count(v.key);
                anno += id + " " + g[3] + (lof ? " lof\n" : " other\n");
            }
        sets += g[3] + " " + g[0] + " " + g[1] + " " + ids + "\n";
    }
    d.file("anno.txt", anno);
    d.file("sets.txt", sets);
    d.file("masks.txt", "M lof\n");
}

ProgramResult prepare(const ScratchDir& d, const std::vector<std::string>& extra,
                      const std::string& out)
{
    std::vector<std::string> args = {"--vcf", "sim/study.vcf", "--ped", "sim/study.ped",
                                     "--out", out};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_program(ORVANE_PREPARE_BIN, args, d.path);
}

ProgramResult orvane(const ScratchDir& d, const std::vector<std::string>& args)
{
    return run_program(ORVANE_BIN, args, d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
}

class PlanRun : public testing::TestWithParam<const char*> {};

// MIN_VARIANTS 2 tests every region; 12 skips some, whose signs neither run draws.
TEST_P(PlanRun, OneTestPlanGivesTheElevenArgumentRunsResultLines)
{
    ScratchDir d;
    write_study(d, 80, 300, 12);
    ASSERT_EQ(prepare(d, {"--anno-file", "anno.txt", "--set-list", "sets.txt", "--mask-def",
                          "masks.txt", "--aaf-bins", "0.05"},
                      "many")
                  .status,
              0);
    const ProgramResult one =
        prepare(d, {"--genes", "sim/genes.bed", "--mask", "sim/mask.txt"}, "one");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(read_file(d.path + "/many/regions.txt"), read_file(d.path + "/one/regions.txt"));
    ASSERT_EQ(read_file(d.path + "/many/weights.txt"), read_file(d.path + "/one/weights.txt"));
    const std::vector<std::string> common = {"--n-perm", "200", "--min-variants", GetParam()};
    auto with = [&](std::vector<std::string> a) {
        a.insert(a.end(), common.begin(), common.end());
        return a;
    };
    const ProgramResult plan =
        orvane(d, with({"--study", "many", "--out", "po", "--statistic", "vc,burden"}));
    ASSERT_EQ(plan.status, 0) << plan.err;
    const std::string tsv = read_file(d.path + "/po/tests.tsv");
    const ProgramResult plain = orvane(
        d, with({"--study", "many", "--out", "pp", "--statistic", "vc,burden", "--plain"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(read_file(d.path + "/pp/tests.tsv"), tsv);
    const std::vector<std::string> rows = rows_of(tsv);
    ASSERT_FALSE(rows.empty());
    const size_t width = split(rows[0], '\t').size();
    for (const char* stat : {"vc", "burden"}) {
        SCOPED_TRACE(stat);
        const ProgramResult single = orvane(
            d, with({"--study", "one", "--out", std::string("so_") + stat, "--maf", "0.05",
                     "--statistic", stat}));
        ASSERT_EQ(single.status, 0) << single.err;
        const std::string ro = std::string(stat) == "vc" ? "0" : "1";
        const std::string result = read_file(d.path + "/so_" + stat + "/result_0.050000_0.050000_" +
                                             ro + ".txt");
        std::string rebuilt;
        int tested = 0;
        for (size_t i = 1; i < rows.size(); ++i) {
            const std::vector<std::string> f = split(rows[i], '\t');
            ASSERT_EQ(f.size(), width) << rows[i];
            if (f[4] != stat || f[5] != "tested")
                continue;
            ++tested;
            rebuilt += f[0] + " " + f[1] + " " + f[2];
            for (size_t k = 10; k <= 16; ++k)
                rebuilt += " " + f[k];
            rebuilt += "\n";
        }
        EXPECT_GT(tested, 3);
        EXPECT_EQ(tested, static_cast<int>(lines_of(result).size()));
        EXPECT_EQ(rebuilt, result);
    }
    // An omnibus line per region of regions.txt.
    int omnibus = 0;
    for (const std::string& r : rows)
        omnibus += split(r, '\t')[4] == "omnibus";
    EXPECT_EQ(omnibus, static_cast<int>(lines_of(read_file(d.path + "/many/regions.txt")).size()));
}

INSTANTIATE_TEST_SUITE_P(MinVariants, PlanRun, testing::Values("2", "12"));

// Regions of more than 2^23 draws: the stream jumps past them (300 trios x
// 30 000 resamples), and the next region's signs are still the single run's.
TEST(PlanRunJumps, FarRegionsGiveTheSingleRunsLines)
{
    ScratchDir d;
    write_study(d, 300, 40, 3);
    ASSERT_EQ(prepare(d, {"--anno-file", "anno.txt", "--set-list", "sets.txt", "--mask-def",
                          "masks.txt", "--aaf-bins", "0.05"},
                      "many")
                  .status,
              0);
    ASSERT_EQ(prepare(d, {"--genes", "sim/genes.bed", "--mask", "sim/mask.txt"}, "one").status, 0);
    const std::vector<std::string> common = {"--n-perm", "30000", "--min-variants", "1",
                                             "--statistic", "vc"};
    std::vector<std::string> a = {"--study", "many", "--out", "po"};
    a.insert(a.end(), common.begin(), common.end());
    ASSERT_EQ(orvane(d, a).status, 0);
    a = {"--study", "one", "--out", "so", "--maf", "0.05"};
    a.insert(a.end(), common.begin(), common.end());
    ASSERT_EQ(orvane(d, a).status, 0);
    std::string rebuilt;
    for (const std::string& row : rows_of(read_file(d.path + "/po/tests.tsv"))) {
        const std::vector<std::string> f = split(row, '\t');
        if (f[4] != "vc" || f[5] != "tested")
            continue;
        rebuilt += f[0] + " " + f[1] + " " + f[2];
        for (size_t k = 10; k <= 16; ++k)
            rebuilt += " " + f[k];
        rebuilt += "\n";
    }
    const std::string result = read_file(d.path + "/so/result_0.050000_0.050000_0.txt");
    EXPECT_EQ(lines_of(result).size(), 3u);
    EXPECT_EQ(rebuilt, result);
}

TEST(PlanRunMany, MasksBinsAndStatisticsGiveTheSameBytesOnEveryPath)
{
    ScratchDir d;
    write_study(d, 80, 300, 12);
    d.file("masks.txt", "M lof\nALL lof,other\n");
    ASSERT_EQ(prepare(d, {"--anno-file", "anno.txt", "--set-list", "sets.txt", "--mask-def",
                          "masks.txt", "--aaf-bins", "0.02,0.5"},
                      "many")
                  .status,
              0);
    std::string first;
    for (const std::vector<std::string>& extra :
         std::vector<std::vector<std::string>>{{}, {"--plain"}, {"--threads", "4"}}) {
        std::vector<std::string> args = {"--study", "many", "--out", "o", "--n-perm", "100"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramResult r = orvane(d, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string tsv = read_file(d.path + "/o/tests.tsv");
        if (first.empty())
            first = tsv;
        EXPECT_EQ(tsv, first);
    }
    // 12 regions x (2 masks x 2 bins x 3 statistics + the omnibus) and the header.
    const std::vector<std::string> rows = rows_of(first);
    EXPECT_EQ(rows.size(), 1u + 12u * 13u);
    int skato = 0, omnibus_defined = 0;
    for (const std::string& r : rows) {
        const std::vector<std::string> f = split(r, '\t');
        skato += f[4] == "skato" && f[5] == "tested" && f[18] != "NA";
        omnibus_defined += f[4] == "omnibus" && f[19] != "NA" && f[20] != "NA";
    }
    EXPECT_GT(skato, 20);
    EXPECT_EQ(omnibus_defined, 12);
    EXPECT_NE(first.find("\tGENE1.ALL.0.5\tskato\t"), std::string::npos);
    // A library generator type: its signs drawn once as bits and fed to every test.
    std::string taus;
    for (const char* extra : {"--threads", "--plain"}) {
        std::vector<std::string> args = {"--study", "many", "--out", "t", "--n-perm", "100", extra};
        if (std::string(extra) == "--threads")
            args.push_back("3");
        const ProgramResult r = run_program(ORVANE_BIN, args, d.path,
                                            {{"GSL_RNG_TYPE", "taus2"}, {"GSL_RNG_SEED", "5"}});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string tsv = read_file(d.path + "/t/tests.tsv");
        if (taus.empty())
            taus = tsv;
        EXPECT_EQ(tsv, taus);
    }
    EXPECT_NE(taus, first);
    // A bad statistic list is refused with one line.
    EXPECT_EQ(orvane(d, {"--study", "many", "--out", "o", "--statistic", "vc,x"}).err,
              "orvane: error: --statistic: 'vc,x' is not a comma-separated list of vc, burden "
              "and skato\n");
}

// Shards of a plan joined in order are the whole run's tests.tsv. The
// simulator's regions overlap their neighbours, so a cut falls inside the
// columns of two regions; with MIN_VARIANTS 12 the first regions draw no
// signs and belong to part 1 though no cut can start there; 7 parts of 12
// regions leave some empty; --plain shards take the reference loops.
TEST(PlanRunShards, JoinedPartsAreTheWholeRun)
{
    ScratchDir d;
    write_study(d, 80, 300, 12);
    d.file("masks.txt", "M lof\nALL lof,other\n");
    ASSERT_EQ(prepare(d, {"--anno-file", "anno.txt", "--set-list", "sets.txt", "--mask-def",
                          "masks.txt", "--aaf-bins", "0.02,0.5"},
                      "many")
                  .status,
              0);
    struct Case {
        int parts;
        const char* min_variants;
        bool plain;
    };
    for (const Case& c : {Case{3, "2", false}, Case{7, "12", false}, Case{2, "12", true}}) {
        SCOPED_TRACE(std::to_string(c.parts) + " parts, MIN_VARIANTS " + c.min_variants);
        std::vector<std::string> common = {"--study", "many", "--n-perm", "64",
                                           "--min-variants", c.min_variants, "--threads", "2"};
        if (c.plain)
            common.push_back("--plain");
        std::vector<std::string> a = common;
        a.insert(a.end(), {"--out", "whole"});
        const ProgramResult whole = orvane(d, a);
        ASSERT_EQ(whole.status, 0) << whole.err;
        const std::string out = "parts" + std::to_string(c.parts) + c.min_variants;
        std::string joined, processing;
        for (int k = 1; k <= c.parts; ++k) {
            std::vector<std::string> s = common;
            s.insert(s.end(), {"--out", out, "--shard",
                               std::to_string(k) + "/" + std::to_string(c.parts)});
            const ProgramResult part = orvane(d, s);
            ASSERT_EQ(part.status, 0) << part.err;
            joined += read_file(d.path + "/" + out + "/tests.part-" + std::to_string(k) + "-of-" +
                                std::to_string(c.parts) + ".tsv");
        }
        EXPECT_EQ(joined, read_file(d.path + "/whole/tests.tsv"));
        EXPECT_FALSE(std::ifstream(d.path + "/" + out + "/tests.tsv").good());
    }
}

// Regions heavy enough that the plan cuts their resamples into blocks (400
// trios x 60 000 resamples, three regions): the same bytes on one thread and
// on four, and the vc and burden lines are those of single runs on one
// thread, which take every region whole.
TEST(PlanRunBlocks, RegionsCutIntoBlocksGiveTheWholeRegionsBytes)
{
    ScratchDir d;
    write_study(d, 400, 60, 3);
    d.file("masks.txt", "M lof\nALL lof,other\n");
    ASSERT_EQ(prepare(d, {"--anno-file", "anno.txt", "--set-list", "sets.txt", "--mask-def",
                          "masks.txt", "--aaf-bins", "0.05"},
                      "many")
                  .status,
              0);
    ASSERT_EQ(prepare(d, {"--genes", "sim/genes.bed"}, "one").status, 0);
    ASSERT_EQ(read_file(d.path + "/many/regions.txt"), read_file(d.path + "/one/regions.txt"));
    ASSERT_EQ(read_file(d.path + "/many/weights.txt"), read_file(d.path + "/one/weights.txt"));
    std::string first;
    for (const char* threads : {"1", "4"}) {
        const ProgramResult r =
            orvane(d, {"--study", "many", "--out", std::string("o") + threads, "--n-perm",
                       "60000", "--min-variants", "1", "--threads", threads});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string tsv = read_file(d.path + "/o" + threads + "/tests.tsv");
        if (first.empty())
            first = tsv;
        EXPECT_EQ(tsv, first);
    }
    // The single runs on one thread take every region whole.
    for (const char* stat : {"vc", "burden"}) {
        SCOPED_TRACE(stat);
        const std::string out = std::string("so_") + stat;
        ASSERT_EQ(orvane(d, {"--study", "one", "--out", out, "--maf", "0.05", "--n-perm", "60000",
                             "--min-variants", "1", "--threads", "1", "--statistic", stat})
                      .status,
                  0);
        std::string rebuilt;
        for (const std::string& row : rows_of(first)) {
            const std::vector<std::string> f = split(row, '\t');
            if (f[4] != stat || f[5] != "tested" || f[3].find(".ALL.") == std::string::npos)
                continue;
            rebuilt += f[0] + " " + f[1] + " " + f[2];
            for (size_t k = 10; k <= 16; ++k)
                rebuilt += " " + f[k];
            rebuilt += "\n";
        }
        const std::string result = read_file(d.path + "/" + out + "/result_0.050000_0.050000_" +
                                             (std::string(stat) == "vc" ? "0" : "1") + ".txt");
        EXPECT_EQ(lines_of(result).size(), 3u);
        EXPECT_EQ(rebuilt, result);
    }
}

// A study without tests.txt runs its regions as a plan of one mask (all)
// and one bin (--maf) with vc, burden and skato and an omnibus line, and
// says so; --statistic vc or burden keeps the single run's result file and
// table. The plan's vc and burden lines hold those runs' result fields and
// the table's chrom start end p_analytic and n_resamples.
TEST(DefaultPlan, RunsVcBurdenSkatoAndTheOmnibusWhereOneStatisticKeepsTheSingleRun)
{
    ScratchDir d;
    write_study(d, 80, 300, 12);
    ASSERT_EQ(prepare(d, {"--genes", "sim/genes.bed", "--mask", "sim/mask.txt"}, "one").status, 0);
    const std::vector<std::string> common = {"--study", "one", "--n-perm", "200", "--maf", "0.05"};
    auto with = [&](std::vector<std::string> a) {
        a.insert(a.begin(), common.begin(), common.end());
        return a;
    };
    const ProgramResult plan = orvane(d, with({"--out", "dp"}));
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_NE(plan.out.find("tests: vc, burden, skato of mask all x bin 0.05 in 12 regions, and "
                            "an omnibus line (p_acat, p_minp) per region, in dp/tests.tsv\n"),
              std::string::npos)
        << plan.out;
    EXPECT_FALSE(file_exists(d.path + "/dp/table.txt"));
    EXPECT_FALSE(file_exists(d.path + "/dp/result_0.050000_0.050000_0.txt"));
    const std::vector<std::string> rows = rows_of(read_file(d.path + "/dp/tests.tsv"));
    ASSERT_EQ(rows.size(), 1u + 12u * 4u);
    const std::vector<std::string> head = split(rows[0], '\t');
    // Then p_exact, the transmission counts' twelve columns, and the
    // adaptive run's three (NA here) last.
    ASSERT_EQ(head.size(), 27u + 12u + 3u);
    EXPECT_EQ(std::vector<std::string>(head.end() - 3, head.end()),
              (std::vector<std::string>{"p_resampled", "n_exceed", "rel_se"}));
    for (size_t k = 2; k < rows.size(); ++k) {
        const std::vector<std::string> f = split(rows[k], '\t');
        ASSERT_EQ(f.size(), head.size());
        EXPECT_EQ(std::vector<std::string>(f.end() - 3, f.end()),
                  (std::vector<std::string>{"NA", "NA", "NA"}));
    }
    EXPECT_EQ(std::vector<std::string>(head.begin() + 21, head.begin() + 27),
              (std::vector<std::string>{"chrom", "start", "end", "p_analytic", "n_resamples",
                                        "p_exact"}));
    EXPECT_EQ(split(rows[1], '\t')[3], "GENE1.all.0.05");
    // p_exact (column 26) where at most 20 informative trios: then it is the
    // test's p_test; a degenerate test has no p-value at all, and a region
    // whose tests all are has none in its omnibus line either.
    int n_exact = 0, n_saddle = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> f = split(rows[i], '\t');
        if (f[4] == "omnibus") {
            if (f[5] == "tested:degenerate") {
                EXPECT_EQ(f[19] + f[20], "NANA") << rows[i];
            }
            continue;
        }
        if (f[5] == "tested:degenerate") {
            for (size_t k : {14, 15, 16, 17, 24, 26})
                EXPECT_EQ(f[k], "NA") << k << ": " << rows[i];
        } else if (f[5] == "tested" && f[4] != "skato" && std::stoi(f[7]) <= 20) {
            EXPECT_NE(f[26], "NA") << rows[i];
            EXPECT_EQ(f[17], f[26]) << rows[i];
            ++n_exact;
        } else if (f[5] == "tested" && f[4] == "burden") {
            // Without p_exact a burden test's p is its saddlepoint p_analytic.
            EXPECT_EQ(f[26], "NA") << rows[i];
            EXPECT_EQ(f[17], f[24]) << rows[i];
            ++n_saddle;
        }
    }
    EXPECT_GT(n_exact, 0);
    EXPECT_GT(n_saddle, 0);
    // --plain and four threads: the same bytes.
    for (const std::vector<std::string>& extra :
         std::vector<std::vector<std::string>>{{"--plain"}, {"--threads", "4"}}) {
        std::vector<std::string> a = {"--out", "dq"};
        a.insert(a.end(), extra.begin(), extra.end());
        ASSERT_EQ(orvane(d, with(a)).status, 0);
        EXPECT_EQ(read_file(d.path + "/dq/tests.tsv"), read_file(d.path + "/dp/tests.tsv"));
    }
    for (const char* stat : {"vc", "burden"}) {
        SCOPED_TRACE(stat);
        const std::string out = std::string("s_") + stat;
        const ProgramResult single = orvane(d, with({"--out", out, "--statistic", stat}));
        ASSERT_EQ(single.status, 0) << single.err;
        EXPECT_FALSE(file_exists(d.path + "/" + out + "/tests.tsv"));
        const std::string ro = std::string(stat) == "vc" ? "0" : "1";
        const std::string result =
            read_file(d.path + "/" + out + "/result_0.050000_0.050000_" + ro + ".txt");
        // The table's columns by name, per tested region.
        // (after the run fingerprint line, which both files begin with)
        const std::vector<std::string> table = rows_of(read_file(d.path + "/" + out + "/table.txt"));
        const std::vector<std::string> th = split(table[0], '\t');
        auto col = [&](const char* name) {
            return static_cast<size_t>(std::find(th.begin(), th.end(), name) - th.begin());
        };
        // region -> chrom start end p_analytic n_resamples p_exact
        std::map<std::string, std::string> want;
        for (size_t i = 1; i < table.size(); ++i) {
            const std::vector<std::string> f = split(table[i], '\t');
            if (f[col("status")] == "tested")
                want[f[0]] = f[col("chrom")] + " " + f[col("start")] + " " + f[col("end")] + " " +
                             f[col("p_analytic")] + " " + f[col("n_resamples")] + " " +
                             f[col("p_exact")];
        }
        std::string rebuilt;
        std::map<std::string, std::string> got;
        for (size_t i = 1; i < rows.size(); ++i) {
            const std::vector<std::string> f = split(rows[i], '\t');
            if (f[4] != stat || f[5] != "tested")
                continue;
            rebuilt += f[0] + " " + f[1] + " " + f[2];
            for (size_t k = 10; k <= 16; ++k)
                rebuilt += " " + f[k];
            rebuilt += "\n";
            got[f[0]] = f[21] + " " + f[22] + " " + f[23] + " " + f[24] + " " + f[25] + " " +
                        f[26];
        }
        EXPECT_GT(got.size(), 3u);
        EXPECT_EQ(rebuilt, result);
        EXPECT_EQ(got, want);
    }
    // With a plan the bins set the bounds.
    ASSERT_EQ(prepare(d, {"--anno-file", "anno.txt", "--set-list", "sets.txt", "--mask-def",
                          "masks.txt"},
                      "many")
                  .status,
              0);
    EXPECT_EQ(orvane(d, {"--study", "many", "--out", "o", "--maf", "0.05"}).err,
              "orvane: error: --maf: not with a test plan (many/tests.txt): each test's "
              "frequency bound is its bin's (orvane-prepare --aaf-bins)\n");
}

} // namespace
