// A study folder is read only as its manifest lists it: a file left by an
// earlier preparation, a deleted or changed file and a folder without a
// manifest are refused in one line naming the file; preparing again
// replaces the whole folder, so that a plan prepared earlier does not
// survive a preparation without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// The fixed seed makes two runs over the same inputs comparable byte for byte, which the test with
// the linked folder relies on.
const std::vector<std::pair<std::string, std::string>> fixed_rng = {{"GSL_RNG_TYPE", ""},
                                                                     {"GSL_RNG_SEED", "3"}};

// A scratch folder with simulated data in sim/, made on construction. Tests then call prepare,
// which turns sim/ into a study folder, and run, which reads that folder. Paths are relative to d,
// so each Study is independent of the others.
struct Study {
    ScratchDir d;
    Study()
    {
        const ProgramResult s = run_program(ORVANE_SIMULATE_BIN,
                                            {"--vcf", "--trios", "30", "--variants", "120",
                                             "--regions", "5", "--seed", "8", "sim"},
                                            d.path);
        // A fatal ASSERT cannot be used in a constructor, so a failed simulation is only recorded
        // here and the test body still goes on.
        EXPECT_EQ(s.status, 0) << s.err;
    }
    // The caller's options say how variants are grouped, by genes and mask or by a plan. Repeated
    // calls with the default name prepare the same folder again.
    ProgramResult prepare(std::vector<std::string> extra, const std::string& out = "study") const
    {
        std::vector<std::string> a = {"--vcf", "sim/study.vcf", "--ped", "sim/study.ped",
                                      "--out", out};
        a.insert(a.end(), extra.begin(), extra.end());
        return run_program(ORVANE_PREPARE_BIN, a, d.path);
    }
    ProgramResult run(const std::string& out, const std::string& dir = "study") const
    {
        return run_program(ORVANE_BIN, {"--study", dir, "--out", out, "--n-perm", "20"}, d.path,
                           fixed_rng);
    }
};

// A plan over the simulated genes: each gene a set of its variants, all "lof".
void write_plan_inputs(const ScratchDir& d)
{
    struct Var {
        std::string chrom, id;
        long pos;
    };
    // All variants are loaded before the genes are read, because each gene below scans the whole
    // list.
    std::vector<Var> vars;
    std::istringstream vcf(read_file(d.path + "/sim/study.vcf"));
    for (std::string l; std::getline(vcf, l);) {
        // Header lines of a VCF start with '#'; in the other lines the first three columns are
        // chromosome, position and identifier.
        if (l[0] == '#')
            continue;
        std::istringstream f(l);
        Var v;
        f >> v.chrom >> v.pos >> v.id;
        vars.push_back(v);
    }
    std::string anno, sets;
    std::istringstream bed(read_file(d.path + "/sim/genes.bed"));
    for (std::string l; std::getline(bed, l);) {
        std::istringstream f(l);
        std::string chrom, gene, ids;
        long lo = 0, hi = 0;
        f >> chrom >> lo >> hi >> gene;
        // BED intervals count from 0 and leave out their end, while VCF positions count from 1. A
        // gene with lo 100 and hi 200 therefore takes positions 101 to 200, hence the strict test
        // at lo and the inclusive one at hi.
        for (const Var& v : vars)
            if (v.chrom == chrom && v.pos > lo && v.pos <= hi) {
                ids += (ids.empty() ? "" : ",") + v.id;
                // The annotation is per variant and gene, so a variant lying in two overlapping
                // genes gets a line for each.
                anno += v.id + " " + gene + " lof\n";
            }
        sets += gene + " " + chrom + " " + std::to_string(lo) + " " + ids + "\n";
    }
    d.file("anno.txt", anno);
    d.file("sets.txt", sets);
    // The mask name M is what the tests later look for as ".M." in the result table.
    d.file("masks.txt", "M lof\n");
}

TEST(StudyFolder, AStalePlanOrAChangedFileIsRefusedNamingTheFile)
{
    Study s;
    const std::vector<std::string> genes = {"--genes", "sim/genes.bed", "--mask", "sim/mask.txt"};
    ASSERT_EQ(s.prepare(genes).status, 0);
    const ProgramResult good = s.run("out0");
    ASSERT_EQ(good.status, 0) << good.err;
    const std::string listed = read_file(s.d.path + "/study/study.txt");
    // The leading newline ties the match to the start of a line, and the trailing one makes "plan
    // no" the whole line. The weights entry ends in a space instead, since more fields follow the
    // name.
    EXPECT_NE(listed.find("\nplan no\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\nfile weights.txt "), std::string::npos) << listed;

    // The damage is a plain function pointer, so the lambdas below must not capture anything; the
    // study folder reaches them as the argument.
    struct Case {
        const char* what;
        void (*damage)(const std::string& dir);
        const char* message;
    };
    const Case cases[] = {
        {"a file of an earlier preparation",
         [](const std::string& dir) { write_file(dir + "/tests.txt", "GENE1 1 5\n"); },
         "study/tests.txt: not part of this study (written by an earlier orvane-prepare); "
         "prepare the study again"},
        {"a deleted file", [](const std::string& dir) { fs::remove(dir + "/pass.txt"); },
         "study/pass.txt: missing from this study (study/study.txt lists it); prepare the "
         "study again"},
        {"a changed byte",
         [](const std::string& dir) {
             std::string w = read_file(dir + "/weights.txt");
             // One byte is replaced by a different one and the length stays the same: '1' becomes
             // '2', and anything else becomes '1'. The size check thus passes and the checksum has
             // to find the change, whereas the longer file in the next case is reported by its
             // size.
             w[0] = w[0] == '1' ? '2' : '1';
             write_file(dir + "/weights.txt", w);
         },
         "study/weights.txt: not the file this study was prepared with (its checksum differs "
         "from study/study.txt); prepare the study again"},
        {"a longer file",
         [](const std::string& dir) { write_file(dir + "/regions.txt",
                                                 read_file(dir + "/regions.txt") + "X 1 2\n"); },
         "study/regions.txt: not the file this study was prepared with (its size differs "
         "from study/study.txt); prepare the study again"},
        {"a folder without a manifest",
         [](const std::string& dir) { fs::remove(dir + "/study.txt"); },
         "study/study.txt: missing: not a study folder of this orvane-prepare (an older one "
         "wrote no manifest); prepare the study again"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a freshly prepared folder, otherwise the damage of the case before
        // would be reported instead. This also shows that preparing succeeds over a folder with a
        // stray, missing or altered file.
        ASSERT_EQ(s.prepare(genes).status, 0);
        c.damage(s.d.path + "/study");
        // Each case has its own output name, bad0, bad1 and so on, so the check that no folder was
        // left cannot be confused by another case.
        const std::string out = "bad" + std::to_string(k++);
        const ProgramResult r = s.run(out);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("orvane: error: ") + c.message + "\n");
        EXPECT_FALSE(file_exists(s.d.path + "/" + out));
    }
}

TEST(StudyFolder, PreparingAgainReplacesTheWholeFolder)
{
    Study s;
    // A plan study, then the same folder prepared without a plan.
    write_plan_inputs(s.d);
    const ProgramResult plan = s.prepare({"--set-list", "sets.txt", "--anno-file", "anno.txt",
                                          "--mask-def", "masks.txt", "--aaf-bins", "0.05"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    // This establishes that a plan does write tests.txt; without it, the later check that the file
    // is gone would prove nothing.
    ASSERT_TRUE(file_exists(s.d.path + "/study/tests.txt"));
    // The result goes to a folder of its own, which preparing again does not touch, so it can
    // still be read at the end of the test.
    const ProgramResult planned = s.run("planned");
    EXPECT_EQ(planned.status, 0) << planned.err;
    EXPECT_TRUE(file_exists(s.d.path + "/planned/tests.tsv"));
    const ProgramResult again = s.prepare({"--genes", "sim/genes.bed", "--mask", "sim/mask.txt"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_FALSE(file_exists(s.d.path + "/study/tests.txt"));
    // The default plan of one mask, all, not the earlier plan's mask M.
    const ProgramResult r = s.run("fresh");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string tests = read_file(s.d.path + "/fresh/tests.tsv");
    EXPECT_NE(tests.find(".all."), std::string::npos) << tests.substr(0, 400);
    EXPECT_EQ(tests.find(".M."), std::string::npos);
    // The control for the line above: the search text does occur in a table made with mask M, so
    // its absence from the fresh table means something.
    EXPECT_NE(read_file(s.d.path + "/planned/tests.tsv").find(".M."), std::string::npos);
    // Nothing is left beside the folder.
    int beside = 0;
    // rfind with start 0 is a prefix test. It counts names such as "study.x" next to the folder,
    // but not "study" itself; sim/study.vcf is not seen because the iteration does not enter
    // subfolders.
    for (const auto& e : fs::directory_iterator(s.d.path))
        beside += e.path().filename().string().rfind("study.", 0) == 0;
    EXPECT_EQ(beside, 0);
    // The text trio file in place of the store: the store goes with the old folder.
    ASSERT_EQ(s.prepare({"--genes", "sim/genes.bed", "--text"}).status, 0);
    EXPECT_FALSE(file_exists(s.d.path + "/study/trios.orv"));
    EXPECT_EQ(s.run("text").status, 0);
}

TEST(StudyFolder, ASimulatedStoreRunsAsAPreparedStudy)
{
    ScratchDir d;
    // Each set of options, the empty one included, must give a folder that --study accepts with no
    // preparation step in between.
    for (const std::vector<std::string>& how :
         {std::vector<std::string>{"--store"}, {"--store", "--text"}, {"--vcf"}, {}}) {
        std::vector<std::string> a = how;
        a.insert(a.end(), {"--trios", "20", "--variants", "90", "--regions", "3", "sim"});
        // Without this, files from the previous set of options could make the next one pass. On
        // the first turn there is nothing to remove, which is not an error.
        fs::remove_all(d.path + "/sim");
        ASSERT_EQ(run_program(ORVANE_SIMULATE_BIN, a, d.path).status, 0);
        // The output folder "o" is the same in all four turns, so from the second turn on the run
        // also has to accept a folder that already holds results.
        const ProgramResult r = run_program(ORVANE_BIN, {"--study", "sim", "--out", "o",
                                                         "--n-perm", "10"}, d.path);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

} // namespace

namespace {

// A folder whose files are symbolic links to the prepared ones, as a
// workflow engine stages it (Toil does, file by file), runs as the folder
// itself does; a link to what is not a regular file is still refused.
TEST(StudyFolder, LinksToThePreparedFilesRunAsTheFolderDoes)
{
    Study s;
    ASSERT_EQ(s.prepare({"--genes", "sim/genes.bed"}).status, 0);
    // The folder itself is real; just its entries are links.
    const fs::path linked = s.d.path + "/linked";
    fs::create_directories(linked);
    for (const auto& e : fs::directory_iterator(s.d.path + "/study"))
        fs::create_symlink(e.path(), linked / e.path().filename());
    const ProgramResult direct = s.run("direct");
    ASSERT_EQ(direct.status, 0) << direct.err;
    // Same seed, same number of permutations, another folder name: any difference in the table
    // would come from reading through links.
    const ProgramResult via = s.run("via", "linked");
    ASSERT_EQ(via.status, 0) << via.err;
    EXPECT_EQ(read_file(s.d.path + "/via/tests.tsv"), read_file(s.d.path + "/direct/tests.tsv"));

    // Removing a link leaves its target alone, and the name has to be free before a new link can
    // be created.
    fs::remove(linked / "study.txt");
    // /dev/null exists and can be opened, so a check for mere presence would let it through; what
    // must stop the run is that it is a device.
    fs::create_symlink("/dev/null", linked / "study.txt");
    const ProgramResult dev = s.run("dev", "linked");
    EXPECT_NE(dev.status, 0);
    EXPECT_NE(dev.err.find("study.txt"), std::string::npos) << dev.err;
}

} // namespace
