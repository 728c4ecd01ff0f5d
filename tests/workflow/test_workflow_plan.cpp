// The Snakemake workflow with a plan of many tests, run for real: the
// simulator's study given as a set list, annotations and mask definitions
// in three shards leaves the files of one orvane --study run byte for byte;
// a bad plan config stops with one line naming the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// A simulated study is turned into plan inputs by write_plan_study, plan_config names those files
// in a config, and snakemake() runs the workflow on it in a fresh directory. The first test then
// calls prepare, the main program and the report program one after another in a second directory,
// each step using files of the step before, and compares the outputs. The second test spoils the
// config in one place per case and checks the message and that no job left a file. Config values
// are YAML text and are written out unquoted.
const std::string source = ORVANE_SOURCE_DIR;

using Config = std::vector<std::pair<std::string, std::string>>;

// Empty fields between separators are kept, but a separator at the end adds none: "a,,b" gives
// three fields, "a,b," gives two and an empty text gives none.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string f;
    std::istringstream in(s);
    while (std::getline(in, f, sep))
        out.push_back(f);
    return out;
}

// The simulator's study in dir/sim, and beside it the set list (a set per
// gene of genes.bed), annotations (a category by the variant's number) and
// two masks.
void write_plan_study(const std::string& dir)
{
    // The seed is fixed, so the sets and categories derived below come out the same from run to
    // run.
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN,
        {"--trios", "40", "--variants", "600", "--regions", "30", "--seed", "5", "--vcf", "sim"},
        dir);
    ASSERT_EQ(sim.status, 0) << sim.err;
    struct Var {
        std::string chrom, id;
        long pos;
    };
    std::vector<Var> vars;
    for (const std::string& l : split(read_file(dir + "/sim/study.vcf"), '\n')) {
        if (l.empty() || l[0] == '#')
            continue;
        const std::vector<std::string> f = split(l, '\t');
        // The first three VCF columns are chromosome, position and ID, hence the order 0, 2, 1 for
        // the fields of Var.
        vars.push_back({f[0], f[2], std::stol(f[1])});
    }
    const char* categories[] = {"lof", "missense", "other", "syn"};
    std::string anno, sets;
    size_t n = 0;
    for (const std::string& l : split(read_file(dir + "/sim/genes.bed"), '\n')) {
        const std::vector<std::string> g = split(l, '\t');
        if (g.size() < 4)
            continue;
        std::string ids;
        for (const Var& v : vars)
            if (v.chrom == g[0] && v.pos > std::stol(g[1]) && v.pos <= std::stol(g[2])) {
                // BED starts count from 0 and VCF positions from 1, so the start is excluded and
                // the end included: a gene from 100 to 200 holds positions 101 to 200. The IDs are
                // joined by commas without one in front.
                ids += (ids.empty() ? "" : ",") + v.id;
                anno += v.id + " " + g[3] + " " + categories[n++ % 4] + "\n";
            }
        // A gene without variants gets no line, so the list has no empty set.
        if (!ids.empty())
            sets += g[3] + " " + g[0] + " " + g[1] + " " + ids + "\n";
    }
    write_file(dir + "/anno.txt", anno);
    write_file(dir + "/sets.txt", sets);
    // The CODING mask includes the category of LOF, so a lof variant counts in both. The
    // categories other and syn are in neither mask.
    write_file(dir + "/masks.txt", "LOF lof\nCODING lof,missense\n");
}

// Brackets make YAML lists, and the quoted folder name has a space that must survive on its way
// through the shell. The out folder takes the place of the two prefixes of a run without a plan.
// No file is opened here, so the study path need not exist.
Config plan_config(const std::string& study)
{
    return {{"orvane", ORVANE_BIN},
            {"vcf", study + "/sim/study.vcf"},
            {"ped", study + "/sim/study.ped"},
            {"set_list", study + "/sets.txt"},
            {"anno_file", study + "/anno.txt"},
            {"mask_def", study + "/masks.txt"},
            {"aaf_bins", "[singleton, 0.05, 0.5]"},
            {"statistic", "[burden, skato]"},
            {"out", "'plan out'"},
            {"n_perm", "200"},
            {"mendel_cutoff", "0.05"},
            {"min_variants", "2"},
            {"shards", "3"},
            {"threads", "2"},
            {"rng_seed", "7"}};
}

// Only the generator variables are set here. The program is found through the orvane key, which
// the configs of both tests keep.
ProgramResult snakemake(const std::string& dir, const Config& c)
{
    std::string yaml;
    for (const auto& [k, v] : c)
        yaml += k + ": " + v + "\n";
    write_file(dir + "/cfg.yaml", yaml);
    return run_program("/usr/bin/env",
                       {"snakemake", "--snakefile", source + "/workflow/Snakefile", "--configfile",
                        "cfg.yaml", "--cores", "2", "--quiet"},
                       dir, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
}

// Snakemake's bookkeeping folder and bare directories are left out, so the set holds just the
// files the run wrote and the config.
std::set<std::string> listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        if (rel.rfind(".snakemake", 0) != 0 && !e.is_directory())
            names.insert(rel);
    }
    return names;
}

TEST(WorkflowPlan, ThreeShardsLeaveTheFilesOfOneStudyRun)
{
    const std::string study = make_temp_dir();
    write_plan_study(study);
    // The fatal assertion in write_plan_study ends only that function, so without this check the
    // test would go on with no study files.
    if (HasFatalFailure())
        return;
    const std::string dir = make_temp_dir();
    const ProgramResult wf = snakemake(dir, plan_config(study));
    ASSERT_EQ(wf.status, 0) << wf.err;

    // The same steps by hand, under the same names (the page shows them).
    const std::string single = make_temp_dir();
    // The lists of the config become comma-separated arguments here: [singleton, 0.05, 0.5] is
    // singleton,0.05,0.5.
    const ProgramResult prep = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", study + "/sim/study.vcf", "--ped", study + "/sim/study.ped", "--set-list",
         study + "/sets.txt", "--anno-file", study + "/anno.txt", "--mask-def",
         study + "/masks.txt", "--aaf-bins", "singleton,0.05,0.5", "--out", "orvane-prepared"},
        single);
    ASSERT_EQ(prep.status, 0) << prep.err;
    // These values must match plan_config. The seed 7 arrives as an environment variable here and
    // as rng_seed in the workflow.
    const ProgramResult one = run_program(
        ORVANE_BIN,
        {"--study", "orvane-prepared", "--out", "plan out", "--n-perm", "200", "--mendel", "0.05",
         "--min-variants", "2", "--statistic", "burden,skato"},
        single, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", "7"}});
    ASSERT_EQ(one.status, 0) << one.err;
    // The second number is the mendel_cutoff of 0.05. Neither run is given a maf_cutoff or ro, so
    // the other two come from the program, not from a setting in this test.
    const std::string report = "plan out/mendel_0.010000_0.050000_0.txt";
    const ProgramResult page = run_program(
        ORVANE_REPORT_BIN,
        {"--tests", "plan out/tests.tsv", "--mendel", report, "--variants",
         "orvane-prepared/variants.txt", "--trio-checks", "orvane-prepared/trio_checks.tsv",
         "--summary", "orvane-prepared/summary.txt", "--out", "plan out/tests.html"},
        single);
    ASSERT_EQ(page.status, 0) << page.err;

    const std::string tests = read_file(single + "/plan out/tests.tsv");
    // The bins under their names (the singleton bin too), both statistics, and no vc.
    EXPECT_NE(tests.find(".CODING.0.5\tskato\t"), std::string::npos);
    // A test name ends in mask and bin, and the tabs mark off the statistic's column, so the
    // search can't match a part of some longer word.
    EXPECT_NE(tests.find(".LOF.singleton\tburden\t"), std::string::npos);
    EXPECT_NE(tests.find(".LOF.0.05\tburden\t"), std::string::npos);
    EXPECT_EQ(tests.find("\tvc\t"), std::string::npos);
    for (const std::string& name : {std::string("plan out/tests.tsv"), report, std::string("plan out/tests.html"),
                                   std::string("orvane-prepared/summary.txt")}) {
        const std::string want = read_file(single + "/" + name);
        // An empty file on both sides would pass the comparison below, so the direct run has to
        // have produced something.
        ASSERT_NE(want, "") << name;
        EXPECT_EQ(read_file(dir + "/" + name), want) << name;
    }
    // Every shard wrote lines of its own (part 1 the header as well).
    for (int k = 2; k <= 3; ++k) {
        const std::string part =
            read_file(dir + "/orvane-shards/tests.part-" + std::to_string(k) + "-of-3.tsv");
        EXPECT_NE(part, "") << k;
        EXPECT_EQ(part.find("region\t"), std::string::npos) << k;
    }
    // Intermediate files under the orvane- folders are ignored; beside the config only the tests,
    // the report and the page may remain.
    std::set<std::string> top;
    for (const std::string& name : listing(dir))
        if (name.rfind("orvane-", 0) != 0)
            top.insert(name);
    EXPECT_EQ(top, (std::set<std::string>{"cfg.yaml", "plan out/tests.tsv", report,
                                          "plan out/tests.html"}));
}

TEST(WorkflowPlan, ABadPlanConfigStopsWithOneLineNamingTheKey)
{
    struct Case {
        const char* key;
        const char* drop;   // a key left out, or null
        std::pair<std::string, std::string> add;   // a key set, or an empty name
    };
    // The bins are refused for falling instead of rising, the statistics for naming vc twice. The
    // last out value is the workflow's own folder for shards in another spelling, which has to be
    // recognised despite the leading "./" and the final slash.
    const Case cases[] = {
        {"anno_file", "anno_file", {}},                    // mask_def needs it
        {"genes", nullptr, {"genes", "genes.bed"}},        // the sets come from set_list
        {"aaf_bins", nullptr, {"aaf_bins", "[0.5, 0.05]"}},
        {"statistic", nullptr, {"statistic", "[vc, vc]"}},
        {"out", nullptr, {"out", "./orvane-shards/"}},
    };
    for (const Case& c : cases) {
        // The study files are named in a folder that is not meant to exist, so the fault in the
        // plan has to be reported ahead of a missing file.
        Config cfg = plan_config("/nowhere");
        // The key to be added is removed first as well, so it replaces the old value and does not
        // appear twice in the YAML.
        std::erase_if(cfg, [&](const auto& kv) {
            return (c.drop && kv.first == c.drop) || kv.first == c.add.first;
        });
        if (!c.add.first.empty())
            cfg.push_back(c.add);
        const std::string dir = make_temp_dir();
        const ProgramResult r = snakemake(dir, cfg);
        EXPECT_NE(r.status, 0) << c.key;
        // Searching back from position 0 matches only at the start, so the message must open with
        // this text and nothing may be printed before it.
        EXPECT_EQ(r.err.rfind("error: workflow config: key '" + std::string(c.key) + "'", 0), 0u)
            << c.key << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.key << ": " << r.err;
        // With only cfg.yaml left, not even the prepare step wrote a log.
        EXPECT_EQ(listing(dir), std::set<std::string>{"cfg.yaml"}) << c.key;
    }
}

} // namespace
