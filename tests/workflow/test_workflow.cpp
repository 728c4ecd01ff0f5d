// The Snakemake workflow run for real (snakemake from tools/setup) on the
// example data: its two files against a single run of the program, a bad
// config stopped before any job, a failing shard failing the workflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "workflow/study_run.h"

namespace {

namespace fs = std::filesystem;

// The tests describe a run as an ordered list of config lines, adjust it with set and drop, and
// pass it to snakemake(), which writes it as cfg.yaml into a fresh directory and starts the
// workflow there as a child process. What happened is judged from outside: the exit status, the
// error text and the files left behind. Tests of a good run do the same work in a second directory
// by calling the programs directly, then compare file contents. Tests of a bad run look at the
// message and at which files exist. The list must hold a key once, which set and drop take care
// of.
const std::string source = ORVANE_SOURCE_DIR;
const std::string examples = source + "/examples";

// The config keys of a run on the example data (YAML, one key a line).
std::vector<std::pair<std::string, std::string>> base_config()
{
    // Values are raw YAML text, so 300 is read as a number although it is a string here. Several
    // of them also shape the output names the tests expect: res_ with maf_cutoff 0.05,
    // mendel_cutoff 0.05 and ro 0 gives res_0.050000_0.050000_0.txt. Changing one here means
    // changing those names too.
    return {{"orvane", ORVANE_BIN},
            {"pedigree", examples + "/pedigree.txt"},
            {"pass", examples + "/pass.txt"},
            {"regions", examples + "/regions.txt"},
            {"weights", examples + "/weights.txt"},
            {"result_prefix", "res_"},
            {"mendel_prefix", "men_"},
            {"n_perm", "300"},
            {"maf_cutoff", "0.05"},
            {"mendel_cutoff", "0.05"},
            {"ro", "0"},
            {"min_variants", "1"},
            {"shards", "3"},
            {"threads", "2"}};
}

using Config = std::vector<std::pair<std::string, std::string>>;

// The config of a run from the simulator's study files in folder study.
Config study_config(const std::string& study)
{
    // Starts from the shared settings and swaps the four ready-made inputs for the study files,
    // because the workflow takes one group or the other. Nothing is opened here, so the folder
    // need not exist.
    Config c = base_config();
    std::erase_if(c, [](const auto& kv) {
        return kv.first == "pedigree" || kv.first == "pass" || kv.first == "regions" ||
               kv.first == "weights";
    });
    // The first pair is spelled out because the element type of the braced list is deduced from
    // it; the bare braces after it could not supply one.
    for (const auto& [key, file] : {std::pair{"vcf", "study.vcf"}, {"ped", "study.ped"},
                                    {"genes", "genes.bed"}, {"mask", "mask.txt"}})
        c.emplace_back(key, study + "/" + file);
    return c;
}

// Replaces the value where the key stands or appends a new line, so the config never gets the same
// key twice from here.
void set(Config& c, const std::string& key, const std::string& value)
{
    for (auto& kv : c)
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    c.emplace_back(key, value);
}

// Does nothing if the key is absent.
void drop(Config& c, const std::string& key)
{
    std::erase_if(c, [&](const auto& kv) { return kv.first == key; });
}

std::string yaml(const Config& c)
{
    std::string s;
    for (const auto& [k, v] : c)
        s += k + ": " + v + "\n";
    return s;
}

// The built program is also first on the PATH, for the config without "orvane".
const std::vector<std::pair<std::string, std::string>> clean_env = {
    {"GSL_RNG_TYPE", ""},
    {"GSL_RNG_SEED", ""},
    {"PATH", fs::path(ORVANE_BIN).parent_path().string() + ":/usr/local/bin:/usr/bin:/bin"}};

// The config is named relative to dir, the working directory of the run, so cfg.yaml turns up in
// listing(dir). The status is returned unchecked, since some tests want a failure.
ProgramResult snakemake(const std::string& dir, const Config& c)
{
    write_file(dir + "/cfg.yaml", yaml(c));
    return run_program("/usr/bin/env",
                       {"snakemake", "--snakefile", source + "/workflow/Snakefile", "--configfile",
                        "cfg.yaml", "--cores", "2", "--quiet"},
                       dir, clean_env);
}

// Paths are relative to dir, so they can be compared with names written in a test. Directories are
// left out: an empty folder does not show up.
std::set<std::string> listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. It skips Snakemake's own bookkeeping folder, whose contents are no output of the
        // workflow.
        if (rel.rfind(".snakemake", 0) != 0 && !e.is_directory())
            names.insert(rel);
    }
    return names;
}

// Checks snakemake is there once, with a message that says what to do.
bool have_snakemake()
{
    const ProgramResult r = run_program("/usr/bin/env", {"snakemake", "--version"},
                                        make_temp_dir(), clean_env);
    // env itself exits with a nonzero status when it can't find the command, so a missing
    // snakemake and one that fails to start both give false.
    return r.status == 0;
}

// Runs the workflow and then the program alone with the same settings, and asks for equal files.
// Splitting the work into three or five shards must therefore not change a byte of the result.
TEST(Workflow, LeavesTheTwoFilesOfASingleRun)
{
    ASSERT_TRUE(have_snakemake()) << "snakemake is missing: run tools/setup";
    // single_opts and single_env carry what the direct run gets as options or environment
    // variables where the workflow has config keys: pvalues, rng_type and rng_seed. The paths
    // result and report are relative and hold in both directories.
    struct Case {
        const char* name;
        Config config;
        std::vector<std::string> single_opts;
        std::vector<std::pair<std::string, std::string>> single_env;
        std::string result, report;
    };
    // Without this key the workflow has to find the program by name on the PATH.
    Config defaults = base_config();
    drop(defaults, "orvane");
    Config other = base_config();
    set(other, "ro", "1");
    set(other, "shards", "5");
    set(other, "threads", "1");
    set(other, "maf_cutoff", "0.01");
    set(other, "rng_type", "taus2");
    set(other, "rng_seed", "11");
    set(other, "result_prefix", "out/r_");
    set(other, "mendel_prefix", "out/m_");
    set(other, "pvalues", "true");
    // The expected names follow from the settings: prefix out/r_, maf_cutoff 0.01, mendel_cutoff
    // 0.05 and ro 1 give out/r_0.010000_0.050000_1.txt.
    const Case cases[] = {
        {"three shards, defaults (orvane from the PATH)", defaults, {}, {}, "res_0.050000_0.050000_0.txt",
         "men_0.050000_0.050000_0.txt"},
        {"five shards, burden, another generator, a sub folder, p-values", other, {"--pvalues"},
         {{"GSL_RNG_TYPE", "taus2"}, {"GSL_RNG_SEED", "11"}}, "out/r_0.010000_0.050000_1.txt",
         "out/m_0.010000_0.050000_1.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        const ProgramResult wf = snakemake(dir, c.config);
        ASSERT_EQ(wf.status, 0) << wf.err;

        const std::string single = make_temp_dir();
        // The direct run gets its out folder made beforehand. The workflow's directory gets none,
        // so the second case also shows that the workflow creates it.
        fs::create_directories(single + "/out");
        std::vector<std::string> args = c.single_opts;
        // The program takes these settings by position, so the order of this list is the order of
        // its arguments, whatever the order in the config. Keys that concern only the workflow,
        // such as shards and threads, are not passed on.
        for (const char* key : {"pedigree", "pass", "regions", "weights", "result_prefix",
                                "mendel_prefix", "n_perm", "maf_cutoff", "mendel_cutoff", "ro",
                                "min_variants"})
            for (const auto& [k, v] : c.config)
                if (k == key)
                    args.push_back(v);
        auto env = c.single_env;
        // The same two values clean_env gives the workflow, so both runs start from the same
        // generator settings.
        if (env.empty())
            env = {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}};
        const ProgramResult one = run_program(ORVANE_BIN, args, single, env);
        ASSERT_EQ(one.status, 0) << one.err;
        const std::string result = read_file(single + "/" + c.result);
        // Guards the comparison below: two empty texts would be equal and prove nothing.
        ASSERT_NE(result, "");
        EXPECT_EQ(read_file(dir + "/" + c.result), result);
        EXPECT_EQ(read_file(dir + "/" + c.report), read_file(single + "/" + c.report));

        // The two files where a single run puts them; the rest in the sub folder.
        std::set<std::string> want = {"cfg.yaml", c.result, c.report};
        int shards = 0;
        // The shard count is read back from the config, so the expected names follow a changed
        // setting.
        for (const auto& [k, v] : c.config)
            if (k == "shards")
                shards = std::stoi(v);
        // Intermediate files use the bare file name without the folder of the prefix. Cutting four
        // characters removes ".txt": for shard 2 of 5, out/r_0.010000_0.050000_1.txt leads to
        // orvane-shards/r_0.010000_0.050000_1.part-2-of-5.txt.
        const std::string base = fs::path(c.result).filename().string();
        for (int k = 1; k <= shards; ++k) {
            const std::string of = std::to_string(k) + "-of-" + std::to_string(shards);
            want.insert("orvane-shards/" + base.substr(0, base.size() - 4) + ".part-" + of + ".txt");
            want.insert("orvane-shards/shard-" + of + ".log");
        }
        // A file with the report's name lies in the sub folder as well as at its final place.
        want.insert("orvane-shards/" + fs::path(c.report).filename().string());
        // Equality of the whole sets makes a stray file fail as surely as a missing one. With
        // three shards that is ten names: three at the top, three parts, three logs and the report
        // in the sub folder.
        EXPECT_EQ(listing(dir), want);
    }
}

// Covers the longer path, from raw study files through prepare, shards and page, once from a VCF
// and once from a PLINK file set.
TEST(Workflow, FromStudyFilesLeavesTheFilesOfASingleRun)
{
    ASSERT_TRUE(have_snakemake()) << "snakemake is missing: run tools/setup";
    // A folder name the shell would split or misread unless quoted.
    const std::string study = make_temp_dir() + "/my study's $files";
    fs::create_directories(study);
    // The fixed seed gives both cases the same study.
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN,
        {"--trios", "40", "--variants", "600", "--regions", "30", "--seed", "5", "--vcf", "."},
        study);
    ASSERT_EQ(sim.status, 0) << sim.err;
    // Converts the same VCF for the second case. --keep-allele-order stops PLINK from swapping the
    // alleles by frequency, and --double-id uses the sample ID as both family and individual ID.
    // The output prefix is what the bfile key names.
    const ProgramResult plink = run_program(
        "/usr/bin/env", {"plink1.9", "--vcf", "study.vcf", "--keep-allele-order", "--double-id",
                         "--make-bed", "--out", "plink"},
        study);
    ASSERT_EQ(plink.status, 0) << "plink1.9 (tools/setup installs it): " << plink.out;

    // prepare_args and settings drive the direct run, config the workflow. summary_says is a text
    // the prepare summary must contain, as proof that an option from the config arrived there.
    struct Case {
        const char* name;
        Config config;
        std::vector<std::string> prepare_args, settings;
        std::string result, report;
        std::string summary_says;
    };
    Config vcf = study_config(study);
    set(vcf, "trait", "quantitative");
    // Only one of vcf and bfile may be given, so vcf has to go before bfile is set.
    Config bfile = study_config(study);
    drop(bfile, "vcf");
    drop(bfile, "mask");
    set(bfile, "bfile", study + "/plink");
    set(bfile, "build", "37");
    set(bfile, "shards", "2");
    set(bfile, "ro", "1");
    set(bfile, "result_prefix", "out/r_");
    set(bfile, "mendel_prefix", "out/m_");
    // The settings repeat the config values by hand, in the order result prefix, mendel prefix,
    // n_perm, maf_cutoff, mendel_cutoff, ro, min_variants. A change in base_config has to be made
    // here too, or the two runs stop matching.
    const Case cases[] = {
        {"VCF, mask, trait given, three shards", vcf,
         {"--vcf", study + "/study.vcf", "--ped", study + "/study.ped", "--genes",
          study + "/genes.bed", "--mask", study + "/mask.txt", "--trait", "quantitative"},
         {"res_", "men_", "300", "0.05", "0.05", "0", "1"}, "res_0.050000_0.050000_0.txt",
         "men_0.050000_0.050000_0.txt", "trait: quantitative, written as read; --trait quantitative"},
        {"PLINK set, build 37, burden, two shards, a sub folder", bfile,
         {"--bfile", study + "/plink", "--ped", study + "/study.ped", "--genes",
          study + "/genes.bed", "--build", "37"},
         {"out/r_", "out/m_", "300", "0.05", "0.05", "1", "1"}, "out/r_0.050000_0.050000_1.txt",
         "out/m_0.050000_0.050000_1.txt", "GRCh37 (--build 37)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        const ProgramResult wf = snakemake(dir, c.config);
        ASSERT_EQ(wf.status, 0) << wf.err;
        const std::string single = make_temp_dir();
        single_study_run(single, c.prepare_args, c.settings, c.result, c.report);
        // A fatal assertion inside a helper ends only that helper, so the test has to stop itself
        // here.
        if (HasFatalFailure())
            return;
        // The prepare options given in the config reached orvane-prepare.
        EXPECT_NE(read_file(dir + "/orvane-prepared/summary.txt").find(c.summary_says),
                  std::string::npos);
        // The page has the trio checks and the study's summary.
        const std::string page = read_file(dir + "/" + c.result.substr(0, c.result.size() - 4) +
                                           ".html");
        EXPECT_NE(page.find("<h2>Trio checks</h2>"), std::string::npos);
        EXPECT_NE(page.find("<h2>The study</h2>"), std::string::npos);

        // The table and the page share the result's name without ".txt": res_0.050000_0.050000_0
        // gets .table.txt and .html.
        const std::string stem = c.result.substr(0, c.result.size() - 4);
        for (const std::string& name :
             {c.result, c.report, stem + ".table.txt", stem + ".html",
              std::string("orvane-prepared/summary.txt")}) {
            const std::string want = read_file(single + "/" + name);
            ASSERT_NE(want, "") << name;
            EXPECT_EQ(read_file(dir + "/" + name), want) << name;
        }
        // Names under the orvane- folders are left out, so this checks only what a user finds
        // beside the config. Unlike a run on the four inputs, there is also a table and a page.
        std::set<std::string> top;
        for (const std::string& name : listing(dir))
            if (name.rfind("orvane-", 0) != 0)
                top.insert(name);
        EXPECT_EQ(top, (std::set<std::string>{"cfg.yaml", c.result, c.report,
                                              stem + ".table.txt", stem + ".html"}));
    }
}

TEST(Workflow, ABadConfigStopsBeforeAnyJobNamingTheKey)
{
    // The key is the one the message must name, which need not be the one edited: setting pedigree
    // beside the study files is reported under vcf.
    struct Case {
        const char* key;
        bool study;   // edits the config of a run from study files
        std::function<void(Config&)> edit;
    };
    // Several values are wrong only in their YAML type: '0.05' is a string, true is no shard count
    // and 1 is no boolean. The key shard is a misspelling that must be refused, not ignored.
    const Case cases[] = {
        {"shards", false, [](Config& c) { drop(c, "shards"); }},
        {"n_perm", false, [](Config& c) { set(c, "n_perm", "many"); }},
        {"maf_cutoff", false, [](Config& c) { set(c, "maf_cutoff", "'0.05'"); }},
        {"shards", false, [](Config& c) { set(c, "shards", "true"); }},
        {"pvalues", false, [](Config& c) { set(c, "pvalues", "1"); }},
        {"shard", false, [](Config& c) { set(c, "shard", "3"); }},
        // The study files or the four inputs, not both; one of vcf and bfile.
        {"vcf", true, [](Config& c) { set(c, "pedigree", "p.txt"); }},
        {"bfile", true, [](Config& c) { set(c, "bfile", "plink"); }},
        {"vcf", true, [](Config& c) { drop(c, "vcf"); }},
        {"ped", true, [](Config& c) { drop(c, "ped"); }},
        {"trait", true, [](Config& c) { set(c, "trait", "yes"); }},
        {"build", true, [](Config& c) { set(c, "build", "36"); }},
        // The page needs the p-values.
        {"pvalues", true, [](Config& c) { set(c, "pvalues", "false"); }},
    };
    for (const Case& c : cases) {
        Config cfg = c.study ? study_config(examples + "/none") : base_config();
        c.edit(cfg);
        const std::string dir = make_temp_dir();
        const ProgramResult r = snakemake(dir, cfg);
        EXPECT_NE(r.status, 0) << c.key;
        // The quotes belong to the search text, so a message about 'shards' can't pass for one
        // about 'shard'.
        EXPECT_NE(r.err.find("key '" + std::string(c.key) + "'"), std::string::npos)
            << c.key << ": " << r.err;
        // One newline means one line of error, with no traceback around it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.key << ": " << r.err;
        // Only the config written by the test is left, so no job got as far as leaving a log or an
        // output.
        EXPECT_EQ(listing(dir), std::set<std::string>{"cfg.yaml"}) << c.key;
    }
}

TEST(Workflow, AFailingShardFailsTheWorkflow)
{
    const std::string dir = make_temp_dir();
    // A pass file whose first line the program refuses. It lies in the run's own directory, so the
    // config can name it by a relative path and the log shows that same path.
    write_file(dir + "/pass.txt", "x\n");
    Config cfg = base_config();
    set(cfg, "pass", "pass.txt");
    const ProgramResult r = snakemake(dir, cfg);
    EXPECT_NE(r.status, 0);
    // Neither final file may exist, so a failed run can't be taken for a finished one.
    EXPECT_FALSE(file_exists(dir + "/res_0.050000_0.050000_0.txt"));
    EXPECT_FALSE(file_exists(dir + "/men_0.050000_0.050000_0.txt"));
    // Snakemake stops starting shards after the first failure: at least one ran.
    int logs = 0;
    // Three is the shards value of base_config, and it is part of the log names.
    for (int k = 1; k <= 3; ++k) {
        const std::string log = dir + "/orvane-shards/shard-" + std::to_string(k) + "-of-3.log";
        if (!file_exists(log))
            continue;
        ++logs;
        EXPECT_NE(read_file(log).find("orvane: error: pass.txt line 1: "), std::string::npos)
            << read_file(log);
    }
    EXPECT_GE(logs, 1);
}

TEST(Workflow, AFailingPrepareStopsTheWorkflowBeforeAnyShard)
{
    // The simulator's phenotypes are quantitative: --trait binary refuses them.
    const std::string study = make_temp_dir();
    ASSERT_EQ(run_program(ORVANE_SIMULATE_BIN, {"--trios", "10", "--variants", "50", "--vcf", "."},
                          study)
                  .status,
              0);
    Config cfg = study_config(study);
    set(cfg, "trait", "binary");
    const std::string dir = make_temp_dir();
    const ProgramResult r = snakemake(dir, cfg);
    EXPECT_NE(r.status, 0);
    // The error of prepare goes to a log in the shards folder, so that is where the cause is
    // looked for.
    EXPECT_NE(read_file(dir + "/orvane-shards/prepare.log").find("orvane-prepare: error: "),
              std::string::npos)
        << read_file(dir + "/orvane-shards/prepare.log");
    // The exact set shows that no shard log was written and that no file stayed behind in
    // orvane-prepared.
    EXPECT_EQ(listing(dir), (std::set<std::string>{"cfg.yaml", "orvane-shards/prepare.log"}));
}

// An earlier orvane-prepared/ never stands in for a study file: a path that
// names no file stops the workflow before any job with one line naming the
// key and the path, and a study file changed since prepare ran runs it again.
TEST(Workflow, AMissingStudyFileStopsBeforeAnyJobAndAChangedOneRunsPrepareAgain)
{
    const std::string study = make_temp_dir();
    ASSERT_EQ(run_program(ORVANE_SIMULATE_BIN,
                          {"--trios", "20", "--variants", "60", "--regions", "4", "--vcf", "."},
                          study)
                  .status,
              0);
    Config cfg = study_config(study);
    set(cfg, "shards", "1");
    const std::string dir = make_temp_dir();
    // A full good run first, so the steps below start with prepared files and a result already in
    // place.
    ASSERT_EQ(snakemake(dir, cfg).status, 0);
    const std::string result = dir + "/res_0.050000_0.050000_0.txt";
    const std::string before = read_file(result);
    // The time of this file tells whether prepare ran: unchanged means it did not, changed means
    // it did.
    const auto prepared = fs::last_write_time(dir + "/orvane-prepared/trios.orv");
    // One path at a time points to a missing file while the others stay good, all in the directory
    // that still holds the earlier output.
    for (const char* key : {"vcf", "ped", "genes", "mask"}) {
        Config gone = cfg;
        set(gone, key, study + "/none." + key);
        const ProgramResult r = snakemake(dir, gone);
        EXPECT_NE(r.status, 0) << key;
        EXPECT_EQ(r.err, "error: workflow config: key '" + std::string(key) + "': no file '" +
                             study + "/none." + key + "'\n");
        EXPECT_EQ(fs::last_write_time(dir + "/orvane-prepared/trios.orv"), prepared) << key;
    }
    EXPECT_EQ(read_file(result), before);
    // A PED whose phenotypes changed: prepare and the shards run again.
    std::string ped = read_file(study + "/study.ped");
    // The last character is the newline, so the search starts one before it and finds the space
    // ahead of the last field of the last line. A text ending in " 1.2" and a newline then ends in
    // " 7.5" and a newline.
    const size_t last = ped.find_last_of(' ', ped.size() - 2);
    ped = ped.substr(0, last) + " 7.5\n";
    // Writing the file makes it newer than what was built from it, and Snakemake reruns jobs whose
    // input is newer than their output.
    write_file(study + "/study.ped", ped);
    ASSERT_EQ(snakemake(dir, cfg).status, 0);
    EXPECT_NE(fs::last_write_time(dir + "/orvane-prepared/trios.orv"), prepared);
    // The new result shows that the shards ran again too, not just prepare.
    EXPECT_NE(read_file(result), before);
}

} // namespace
