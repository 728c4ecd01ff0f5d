// Output files are complete or absent: written under FINAL.tmp.PID and
// renamed only at the end of a complete run, so a run that fails (a full
// disk, a failed write) or is killed never leaves a file under a final name,
// and files of an earlier run under those names stay as they were.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

const char* const result_name = "res_0.500000_0.500000_0.txt";
const char* const report_name = "men_0.500000_0.500000_0.txt";

const std::vector<std::pair<std::string, std::string>> default_rng = {{"GSL_RNG_TYPE", ""},
                                                                      {"GSL_RNG_SEED", ""}};

// Two trios at one variant; every region is that variant and is tested.
struct Fixture {
    ScratchDir dir;
    std::vector<std::string> args = {"ped.txt", "pass.txt", "reg.txt", "w.txt", "res_", "men_",
                                     "2",       "0.5",      "0.5",     "0",     "0"};
    explicit Fixture(int regions = 1)
    {
        dir.file("ped.txt", "f k a b 1 2.5 1\nf a 0 0 1 -9 1\nf b 0 0 2 -9 0\n"
                            "g k a b 1 0.5 0\ng a 0 0 1 -9 1\ng b 0 0 2 -9 0\n");
        dir.file("pass.txt", "1\n");
        dir.file("w.txt", "1\n");
        // Long names make a long result file from a one-line report.
        std::string reg;
        for (int i = 0; i < regions; ++i)
            reg += std::string(90, 'G') + std::to_string(i) + " 1 1\n";
        dir.file("reg.txt", reg);
    }
    std::string path(const std::string& name) const { return dir.path + "/" + name; }
    std::set<std::string> listing(const std::string& sub = "") const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path + "/" + sub))
            names.insert(e.path().filename().string());
        return names;
    }
    ProgramResult run_in_shell(const std::string& script) const
    {
        std::vector<std::string> sh = {"-c", script, ORVANE_BIN};
        sh.insert(sh.end(), args.begin(), args.end());
        return run_program("/bin/sh", sh, dir.path, default_rng);
    }
};

const std::set<std::string> inputs = {"ped.txt", "pass.txt", "reg.txt", "w.txt"};

// Whether this machine lets a test mount a small tmpfs in a mount namespace
// of its own (root, and a container that allows it).
bool can_mount_tmpfs(const std::string& dir)
{
    fs::create_directory(dir + "/probe");
    const ProgramResult r = run_program(
        "/bin/sh", {"-c", "unshare -m sh -c 'mount -t tmpfs -o size=16k tmpfs \"$0\"' probe"},
        dir);
    fs::remove(dir + "/probe");
    return r.status == 0;
}

} // namespace

TEST(CompleteOrAbsent, FailedWritesLeaveNoFileUnderAFinalName)
{
    struct Case {
        const char* what;
        int regions;          // 1: the report fails; 200: the result fails
        const char* file;     // the final name the message names
        bool full_disk;       // a 16 kB tmpfs; else a 512-byte file size limit
        const char* reason;
    };
    const Case cases[] = {
        {"report beyond the file size limit", 1, report_name, false, "File too large"},
        {"result beyond the file size limit", 200, result_name, false, "File too large"},
        {"report on a full disk", 1, report_name, true, "No space left on device"},
        {"result on a full disk", 200, result_name, true, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.regions);
        if (c.regions == 1) {
            // A report beyond the limit: 20 variants' lines over 512 bytes,
            // 1000 over 16 kB.
            std::string zeros, ones;
            for (int q = 0; q < (c.full_disk ? 1000 : 20); ++q) {
                zeros += " 0";
                ones += "1\n";
            }
            f.dir.file("ped.txt", "a b c d e 1" + zeros + "\nf 0 0 0 0 0" + zeros +
                                      "\nf 0 0 0 0 0" + zeros + "\n");
            f.dir.file("pass.txt", ones);
            f.dir.file("w.txt", ones);
        }
        std::string script;
        std::string where;    // folder of the outputs, relative to the run's
        if (c.full_disk) {
            if (!can_mount_tmpfs(f.dir.path)) {
                GTEST_LOG_(INFO) << "skipped: no tmpfs mount here";
                continue;
            }
            fs::create_directory(f.path("out"));
            f.args[4] = "out/res_";
            f.args[5] = "out/men_";
            where = "out/";
            // The listing of the full disk is taken before its namespace goes.
            script = "exec unshare -m sh -c 'mount -t tmpfs -o size=16k tmpfs out && "
                     "\"$0\" \"$@\" >/dev/null; rc=$?; ls -A out >left.txt; exit $rc' \"$0\" \"$@\"";
        } else {
            // Old outputs must survive a failed run untouched.
            f.dir.file(result_name, "old result\n");
            f.dir.file(report_name, "old report\n");
            script = "ulimit -f 1 && exec \"$0\" \"$@\" >/dev/null";
        }
        const ProgramResult r = f.run_in_shell(script);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, "orvane: error: " + where + c.file + ": write failed: " + c.reason + "\n");
        if (c.full_disk) {
            EXPECT_EQ(read_file(f.path("left.txt")), "") << "left on the full disk";
        } else {
            std::set<std::string> want = inputs;
            want.insert({result_name, report_name});
            EXPECT_EQ(f.listing(), want);
            EXPECT_EQ(read_file(f.path(result_name)), "old result\n");
            EXPECT_EQ(read_file(f.path(report_name)), "old report\n");
        }
    }
}

TEST(CompleteOrAbsent, KilledRunLeavesOnlyTemporaryNames)
{
    // Enough work to be running for many seconds: it is killed after the
    // first region.
    ScratchDir dir;
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN, {"--regions", "400", "--seed", "7", "data"}, dir.path);
    ASSERT_EQ(sim.status, 0) << sim.err;
    const std::string data = dir.path + "/data";
    const std::vector<std::string> args = {"pedigree.txt", "pass.txt", "regions.txt",
                                           "weights.txt",  "res_",     "men_",
                                           "200000",       "0.5",      "0.5",
                                           "0",            "1"};
    RunningProgram p = start_program(ORVANE_BIN, args, data, default_rng);
    const std::string tmp = ".tmp." + std::to_string(static_cast<long>(p.pid));
    const bool started = wait_for_output(p, "Processing ", 120);
    const int status = stop_program(p, SIGKILL);
    ASSERT_TRUE(started) << "no region was tested: " << p.out << read_file(data + "/.stderr");
    EXPECT_EQ(status, 128 + SIGKILL) << "the run ended before it was killed";

    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(data))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left.count(result_name), 0u);
    EXPECT_EQ(left.count(report_name), 0u);
    // What it wrote is there, under names no reader takes for a result.
    EXPECT_EQ(left.count(std::string(result_name) + tmp), 1u);
    EXPECT_EQ(left.count(std::string(report_name) + tmp), 1u);

    // SIGINT and SIGTERM remove the temporaries too, and the run still ends
    // by its signal.
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        for (const std::string& name : left)
            if (name.find(".tmp.") != std::string::npos)
                fs::remove(data + "/" + name);
        RunningProgram q = start_program(ORVANE_BIN, args, data, default_rng);
        ASSERT_TRUE(wait_for_output(q, "Processing ", 120)) << "no region was tested";
        EXPECT_EQ(stop_program(q, sig), 128 + sig);
        std::set<std::string> after;
        for (const auto& e : fs::directory_iterator(data))
            after.insert(e.path().filename().string());
        std::set<std::string> before = left;
        std::erase_if(before, [](const std::string& n) { return n.find(".tmp.") != std::string::npos; });
        EXPECT_EQ(after, before);
    }
}

TEST(CompleteOrAbsent, CompleteRunNamesItsFilesAsBefore)
{
    Fixture f;
    // An old result of someone else's mode keeps that mode; a new report gets
    // 0666 less the umask, as fopen would give it.
    f.dir.file(result_name, "old result\n");
    ::chmod(f.path(result_name).c_str(), 0604);
    const ProgramResult r = f.run_in_shell("umask 027 && exec \"$0\" \"$@\"");
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> want = inputs;
    want.insert({result_name, report_name});
    EXPECT_EQ(f.listing(), want);
    EXPECT_NE(read_file(f.path(result_name)), "old result\n");
    struct stat st;
    ASSERT_EQ(::stat(f.path(result_name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    ASSERT_EQ(::stat(f.path(report_name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(CompleteOrAbsent, LinksAndLongNames)
{
    Fixture plain;
    ASSERT_EQ(plain.run_in_shell("exec \"$0\" \"$@\"").status, 0);
    const std::string want_result = read_file(plain.path(result_name));

    // A result name that links elsewhere, to a file or to nothing: the
    // finished result replaces the link itself, and nothing is ever written
    // through it (a killed run left a partial file at the target).
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        Fixture f;
        fs::create_directory(f.path("elsewhere"));
        if (!dangling)
            write_file(f.path("elsewhere/kept.txt"), "old\n");
        fs::create_symlink("elsewhere/kept.txt", f.path(result_name));
        ASSERT_EQ(f.run_in_shell("exec \"$0\" \"$@\"").status, 0);
        EXPECT_FALSE(fs::is_symlink(f.path(result_name)));
        EXPECT_EQ(read_file(f.path(result_name)), want_result);
        EXPECT_EQ(f.listing("elsewhere"),
                  dangling ? std::set<std::string>{} : std::set<std::string>{"kept.txt"});
        if (!dangling) {
            EXPECT_EQ(read_file(f.path("elsewhere/kept.txt")), "old\n");
        }
    }

    // A name so long that FINAL.tmp.PID would not fit the folder's limit:
    // the temporary takes a short name, the result still its own.
    Fixture g;
    const std::string prefix(230, 'r');
    g.args[4] = prefix;
    const std::string final_name = prefix + "0.500000_0.500000_0.txt";
    ASSERT_EQ(final_name.size(), 253u);
    const ProgramResult r = g.run_in_shell("exec \"$0\" \"$@\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(g.path(final_name)), want_result);
    std::set<std::string> want = inputs;
    want.insert({final_name, report_name});
    EXPECT_EQ(g.listing(), want);
}
