// The CWL descriptions of workflow/cwl, run for real: each validates with
// cwltool; the study workflow in shards, run by cwltool on this machine and
// by Toil with its Slurm batch system on a one-node cluster started by the
// test, leaves the files of a single run (prepare, one orvane --study,
// orvane-report in one folder) byte for byte. Skipped, with the reason,
// where the engine is not installed (tools/setup installs cwltool and toil).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "workflow/slurm_cluster.h"

namespace {

namespace fs = std::filesystem;

const std::string cwl_dir = std::string(ORVANE_SOURCE_DIR) + "/workflow/cwl";
using Env = std::vector<std::pair<std::string, std::string>>;

// The programs by name from the build folder, as an installed package has
// them on the PATH; no seed from the test's own environment.
Env user_env()
{
    return {{"PATH", fs::path(ORVANE_BIN).parent_path().string() +
                         ":/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"},
            {"GSL_RNG_TYPE", ""},
            {"GSL_RNG_SEED", ""}};
}

bool installed(const std::string& engine)
{
    return run_program("/bin/sh", {"-c", "command -v " + engine}, make_temp_dir()).status == 0;
}

// The simulator's tiny study in dir/sim.
void simulate_study(const std::string& dir)
{
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN,
        {"--trios", "40", "--variants", "600", "--regions", "30", "--seed", "5", "--vcf", "sim"},
        dir);
    ASSERT_EQ(sim.status, 0) << sim.err;
}

struct Form {
    const char* name;
    std::string job;                     // the job's settings beyond the study files
    std::vector<std::string> run_args;   // orvane --study's, beyond --study and --out
    std::vector<std::string> files;      // what out/ holds, the page last
};

const std::string mendel = "out/mendel_0.050000_0.050000_0.txt";

// The plan of one mask with vc, burden and skato (the default statistics)
// in three shards, and --statistic vc (result file and table) in two.
const std::vector<Form> forms = {
    {"plan", "shards: 3\nthreads: 2\n", {},
     {"out/tests.tsv", mendel, "out/tests.html"}},
    {"vc", "shards: 2\nthreads: 1\nstatistic: [vc]\n", {"--statistic", "vc"},
     {"out/result_0.050000_0.050000_0.txt", "out/table.txt", mendel,
      "out/result_0.050000_0.050000_0.html"}},
};

// The job file of the workflow in dir: the study of dir/sim and the form.
std::string write_job(const std::string& dir, const Form& form)
{
    const std::string study = dir + "/sim";
    write_file(dir + "/job.yaml", "vcf: {class: File, path: " + study + "/study.vcf}\n"
                                  "ped: {class: File, path: " + study + "/study.ped}\n"
                                  "genes: {class: File, path: " + study + "/genes.bed}\n"
                                  "mask: {class: File, path: " + study + "/mask.txt}\n"
                                  "n_perm: 200\nmaf: 0.05\nmin_variants: 1\nrng_seed: 7\n" +
                                      form.job);
    return dir + "/job.yaml";
}

// The single run in dir/single: the study files beside it, under the names
// the workflow's steps give them.
void single_run(const std::string& dir, const Form& form)
{
    const std::string single = dir + "/single";
    fs::create_directories(single);
    for (const char* f : {"study.vcf", "study.ped", "genes.bed", "mask.txt"})
        fs::copy_file(dir + "/sim/" + f, single + "/" + f);
    const ProgramResult prep = run_program(
        ORVANE_PREPARE_BIN, {"--vcf", "study.vcf", "--ped", "study.ped", "--genes", "genes.bed",
                             "--mask", "mask.txt", "--out", "prepared"},
        single);
    ASSERT_EQ(prep.status, 0) << prep.err;
    std::vector<std::string> args = {"--study", "prepared", "--out", "out", "--n-perm", "200",
                                     "--maf", "0.05", "--min-variants", "1"};
    args.insert(args.end(), form.run_args.begin(), form.run_args.end());
    const ProgramResult one =
        run_program(ORVANE_BIN, args, single, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", "7"}});
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string page = form.files.back();
    std::vector<std::string> report = {"--mendel", mendel, "--variants", "prepared/variants.txt",
                                       "--trio-checks", "prepared/trio_checks.tsv", "--out", page};
    if (form.files[0] == "out/tests.tsv")
        report.insert(report.begin(), {"--tests", "out/tests.tsv"});
    else
        report.insert(report.begin(), {form.files[0], "--table", "out/table.txt"});
    const ProgramResult r = run_program(ORVANE_REPORT_BIN, report, single);
    ASSERT_EQ(r.status, 0) << r.err;
}

std::set<std::string> names_in(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// What the workflow left in outdir against the single run of dir/single:
// the same files in out/ and prepared/ (no part left over), each with the
// same bytes.
void expect_single_run_bytes(const std::string& dir, const std::string& outdir, const Form& form)
{
    for (const std::string folder : {"out", "prepared"}) {
        const std::set<std::string> names = names_in(dir + "/single/" + folder);
        EXPECT_EQ(names_in(outdir + "/" + folder), names) << form.name << ": " << folder;
        for (const std::string& name : names) {
            const std::string want = read_file(dir + "/single/" + folder + "/" + name);
            EXPECT_EQ(read_file(outdir + "/" + folder + "/" + name), want)
                << form.name << ": " << folder << "/" << name;
        }
    }
    for (const std::string& name : form.files)
        EXPECT_NE(read_file(outdir + "/" + name), "") << form.name << ": " << name;
}

TEST(Cwl, EveryDescriptionIsValid)
{
    if (!installed("cwltool"))
        GTEST_SKIP() << "cwltool is not installed (tools/setup installs it)";
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(cwl_dir)) {
        if (e.path().extension() != ".cwl")
            continue;
        ++n;
        const ProgramResult r = run_program("/usr/bin/env", {"cwltool", "--validate", e.path()},
                                            make_temp_dir(), user_env());
        EXPECT_EQ(r.status, 0) << e.path() << "\n" << r.err;
        EXPECT_NE(r.out.find("is valid CWL"), std::string::npos) << e.path() << "\n" << r.out;
        // Nor a type left to chance between a step and its tool.
        EXPECT_EQ(r.err.find("checker warning"), std::string::npos) << e.path() << "\n" << r.err;
    }
    EXPECT_EQ(n, 5u);   // prepare, orvane, join, report and the workflow
}

TEST(Cwl, StudyInShardsByCwltoolGivesTheBytesOfASingleRun)
{
    if (!installed("cwltool"))
        GTEST_SKIP() << "cwltool is not installed (tools/setup installs it)";
    for (const Form& form : forms) {
        const std::string dir = make_temp_dir();
        simulate_study(dir);
        single_run(dir, form);
        if (HasFatalFailure())
            return;
        const ProgramResult r = run_program(
            "/usr/bin/env",
            {"cwltool", "--quiet", "--outdir", dir + "/cwl", "--tmpdir-prefix", dir + "/tmp/",
             "--tmp-outdir-prefix", dir + "/tmp/", cwl_dir + "/orvane-study.cwl",
             write_job(dir, form)},
            dir, user_env());
        ASSERT_EQ(r.status, 0) << form.name << "\n" << r.err;
        expect_single_run_bytes(dir, dir + "/cwl", form);
    }
}

TEST(CwlSlurm, StudyInShardsByToilOnSlurmGivesTheBytesOfASingleRun)
{
    if (!installed("toil-cwl-runner"))
        GTEST_SKIP() << "toil-cwl-runner is not installed (Debian package toil; tools/setup "
                        "installs it)";
    SlurmCluster cluster;
    if (!cluster.why_not.empty())
        GTEST_SKIP() << "no local Slurm cluster: " << cluster.why_not;
    const Form& form = forms[0];
    const std::string dir = make_temp_dir();
    simulate_study(dir);
    single_run(dir, form);
    if (HasFatalFailure())
        return;
    Env env = user_env();
    for (const auto& kv : cluster.env())
        env.push_back(kv);
    // Bounded: a cluster that never runs the jobs fails the test, not the suite.
    const ProgramResult r = run_program(
        "/usr/bin/timeout",
        {"-k", "5", "240", "toil-cwl-runner", "--batchSystem", "slurm", "--jobStore",
         dir + "/jobstore", "--workDir", dir, "--outdir", dir + "/toil", "--defaultMemory",
         "256Mi", "--defaultDisk", "256Mi", "--statePollingWait", "1", "--disableCaching", "--logLevel", "WARNING",
         "--clean", "always", cwl_dir + "/orvane-study.cwl", write_job(dir, form)},
        dir, env);
    ASSERT_EQ(r.status, 0) << r.err;
    expect_single_run_bytes(dir, dir + "/toil", form);
    EXPECT_TRUE(cluster.stop());
}

} // namespace
