// orvane --study DIR --out OUTDIR --statistic vc|burden is the eleven-argument
// run with DIR's files and OUTDIR's prefixes: the same standard output and
// files, from a store or from pedigree.txt; its own options are checked
// first.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Maps each file name, without its folder, to the file's full content. Comparing two such maps
// therefore checks the set of names as well as the bytes: an extra or missing file fails too.
std::map<std::string, std::string> files_in(const std::string& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = read_file(e.path().string());
    return out;
}

TEST(StudyForm, GivesTheElevenArgumentRunsBytes)
{
    ScratchDir tmp;
    // The simulated folder has two uses: the first case runs it directly as a study, and the
    // preparation below reads its VCF, pedigree and genes.
    const ProgramResult s = run_program(
        ORVANE_SIMULATE_BIN,
        {"--vcf", "--trios", "60", "--variants", "300", "--regions", "12", "--seed", "4", "sim"},
        tmp.path);
    ASSERT_EQ(s.status, 0) << s.err;
    const ProgramResult p = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", "sim/study.vcf", "--ped", "sim/study.ped", "--genes", "sim/genes.bed", "--out",
         "prep"},
        tmp.path);
    ASSERT_EQ(p.status, 0) << p.err;
    const std::vector<std::pair<std::string, std::string>> env = {{"GSL_RNG_SEED", "2"},
                                                                  {"GSL_RNG_TYPE", ""}};
    // The last five entries of eleven must be the positional numbers, since the code below splits
    // the list there; whatever stands before them is an option.
    struct Case {
        const char* dir;
        const char* trios;
        std::vector<std::string> study;   // after --study DIR --out OUT
        std::vector<std::string> eleven;  // options, then N_PERM .. MIN_VARIANTS
    };
    // Options left out of the study column are spelt out in the other, which pins the defaults.
    // The first row gives neither --mendel nor --min-variants and is matched by 0.05 and 2; the
    // second gives no --maf and is matched by 0.01. The fourth number is 0 for vc and 1 for
    // burden.
    const Case cases[] = {
        {"sim", "pedigree.txt", {"--n-perm", "40", "--maf", "0.05", "--statistic", "vc"},
         {"40", "0.05", "0.05", "0", "2"}},
        {"prep", "trios.orv",
         {"--statistic=burden", "--mendel", "0.1", "--min-variants", "1", "--n-perm", "25",
          "--threads", "2"},
         {"--threads", "2", "25", "0.01", "0.1", "1", "1"}},
        {"prep", "trios.orv", {"--n-perm", "0", "--shard", "2/2", "--statistic", "vc"},
         {"--shard", "2/2", "0", "0.01", "0.05", "0", "2"}},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(k);
        // The two forms run in sibling folders and both write to "out", so any path they print is
        // the same and the streams can be compared whole. The increment waits for the second name,
        // so both carry the same number.
        const std::string a = tmp.path + "/a" + std::to_string(k);
        const std::string b = tmp.path + "/b" + std::to_string(k++);
        fs::create_directories(b);
        std::vector<std::string> study = {"--study", std::string("../") + c.dir, "--out", "out"};
        study.insert(study.end(), c.study.begin(), c.study.end());
        // Only the working folder is made here; out inside it is left for the study form to
        // create, while the other run gets its out folder from the test.
        fs::create_directories(a);
        const ProgramResult r1 = run_program(ORVANE_BIN, study, a, env);
        // The eleven-argument form, options first, then the positional arguments.
        std::vector<std::string> eleven(c.eleven.begin(), c.eleven.end() - 5);
        const std::string d = std::string("../") + c.dir + "/";
        // These two options ask for what the study form does unasked, so both runs produce the
        // same set of files.
        eleven.insert(eleven.end(), {"--pvalues", "--table", "out/table.txt"});
        // The variant list is passed only if the folder has one, as the argument form has to be
        // told of it by name.
        if (fs::exists(tmp.path + "/" + c.dir + "/variants.txt"))
            eleven.insert(eleven.end(), {"--variants", d + "variants.txt"});
        eleven.insert(eleven.end(), {d + c.trios, d + "pass.txt", d + "regions.txt",
                                     d + "weights.txt", "out/result_", "out/mendel_"});
        eleven.insert(eleven.end(), c.eleven.end() - 5, c.eleven.end());
        fs::create_directories(b + "/out");
        const ProgramResult r2 = run_program(ORVANE_BIN, eleven, b, env);
        ASSERT_EQ(r2.status, 0) << r2.err;
        EXPECT_EQ(r1.status, 0) << r1.err;
        EXPECT_EQ(r1.out, r2.out);
        EXPECT_EQ(r1.err, r2.err);
        // The same files, but for the study form's run fingerprint: the
        // table's first line and run.txt, which carries it for the others.
        auto got = files_in(a + "/out");
        EXPECT_FALSE(got.empty());
        // With no table there is no fingerprint line to strip, and the two folders are compared as
        // they are.
        if (got.count("table.txt")) {
            const std::string table = got["table.txt"];
            EXPECT_EQ(table.rfind("# orvane run ", 0), 0u) << table.substr(0, 80);
            got["table.txt"] = table.substr(table.find('\n') + 1);
            // The first line of run.txt must equal the table's first line, newline included. If
            // run.txt were missing, the lookup would give an empty string and the comparison would
            // fail.
            EXPECT_EQ(got["run.txt"].substr(0, table.find('\n') + 1),
                      table.substr(0, table.find('\n') + 1));
            // The other form leaves no run.txt, so it is dropped once its first line has been
            // checked.
            got.erase("run.txt");
        }
        EXPECT_EQ(got, files_in(b + "/out"));
    }
}

TEST(StudyForm, ItsOptionsAreChecked)
{
    ScratchDir d;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // No folder x exists here, yet each message is about an option, so the options are checked
    // before the folder is opened.
    const Case cases[] = {
        {{"--study", "x"}, "--out OUTDIR: required with --study (see --help)"},
        {{"--study", "x", "--out", "o", "--statistic", "ro"},
         "--statistic: 'ro' is not a comma-separated list of vc, burden and skato"},
        {{"--study", "x", "--out", "o", "--n-perm", "1e3"}, "--n-perm: '1e3' is not a whole number"},
        {{"--study", "x", "--out", "o", "--maf", "2"}, "--maf: '2' is not a number from 0 to 1"},
        {{"--study", "x", "--out", "o", "--maf", "0.1", "--maf", "0.2"}, "--maf: given twice"},
        {{"--study", "x", "--out", "o", "extra"},
         "--study: 'extra' is not an option of the study form (see --help)"},
        {{"--study", "x", "--out", "o", "--n-perm"}, "--n-perm: needs a value (see --help)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramResult r = run_program(ORVANE_BIN, c.args, d.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("orvane: error: ") + c.message + "\n");
    }
    // With valid options the run gets as far as the folder, and its absence is then the error. The
    // output folder must not remain either.
    const ProgramResult missing =
        run_program(ORVANE_BIN, {"--study", "nowhere", "--out", "o"}, d.path);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "orvane: error: nowhere: cannot open the study folder: No such file "
                           "or directory\n");
    EXPECT_FALSE(file_exists(d.path + "/o"));
    // Help is given with status 0 although --out is missing and x does not exist, so it takes
    // precedence over both checks.
    const ProgramResult help = run_program(ORVANE_BIN, {"--study", "x", "--help"}, d.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Defaults: --n-perm 10000"), std::string::npos);
}

// A failed run removes the folders it made for OUTDIR (and only those, and
// only while empty); a folder that was there stays.
TEST(StudyForm, AFailedRunRemovesTheFoldersItMade)
{
    ScratchDir d;
    fs::create_directories(d.path + "/kept");
    // The three names cover a folder to be made, two levels to be made below an existing one, and
    // an existing one. In the second case both new and deeper must go while kept stays; in the
    // third, kept stays even though it is empty.
    for (const char* out : {"new", "kept/new/deeper", "kept"}) {
        SCOPED_TRACE(out);
        const ProgramResult r = run_program(ORVANE_BIN, {"--study", "nowhere", "--out", out}, d.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(fs::exists(d.path + "/new"));
        EXPECT_FALSE(fs::exists(d.path + "/kept/new"));
        EXPECT_TRUE(fs::is_directory(d.path + "/kept"));
    }
}

// Shards started together into a folder none of them finds: each one's
// mkdir may lose the race, and must still succeed (it failed 7 times in 100).
TEST(StudyForm, ParallelShardsIntoANewFolder)
{
    ScratchDir tmp;
    const ProgramResult s = run_program(
        ORVANE_SIMULATE_BIN, {"--trios", "8", "--variants", "12", "--regions", "4", "--seed", "3", "sim"},
        tmp.path);
    ASSERT_EQ(s.status, 0) << s.err;
    // With sh -c the word after the script becomes $0, here the program's path. Each of 25 rounds
    // starts four shards in the background on a new folder, 100 runs in all. Waiting for each
    // process by its number gives that run's own exit status, which a bare wait would lose.
    const char* script =
        "fails=0; r=0; while [ $r -lt 25 ]; do pids=; "
        "  for k in 1 2 3 4; do \"$0\" --study sim --out out$r --n-perm 2 --shard $k/4 "
        "    >/dev/null 2>runs.$r.$k.err & pids=\"$pids $!\"; done; "
        "  for p in $pids; do wait $p || fails=$((fails+1)); done; r=$((r+1)); "
        "done; cat runs.*.err | grep error; echo $fails";
    const ProgramResult r = run_program("/bin/sh", {"-c", script, ORVANE_BIN}, tmp.path);
    // The exact match also fails when a run exits with 0 but writes a line containing "error",
    // because grep prints such lines before the count.
    EXPECT_EQ(r.out, "0\n");
}

} // namespace
