// Whole runs with --threads: the option, the same bytes on every thread
// count and generator type as --threads 1 and --plain, and failures that end
// the run with one message.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "run/driver/config.h"
#include "base/threads/cpu_count.h"
#include "support/program_run.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANE_TEST_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVANE_TEST_UNDER_SANITIZER 1
#endif
#endif

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

const char* const result_name = "res_0.020000_0.050000_0.txt";
const char* const report_name = "men_0.020000_0.050000_0.txt";

std::vector<std::string> run_args(const std::string& n_perm, const std::string& ro = "0",
                                  const std::string& min_variants = "1")
{
    return {"pedigree.txt", "pass.txt", "regions.txt", "weights.txt", "res_", "men_",
            n_perm,         "0.02",     "0.05",        ro,            min_variants};
}

std::string result_of(const std::string& ro)
{
    return "res_0.020000_0.050000_" + ro + ".txt";
}

// A simulated data set whose region file also has awkward shapes: one-variant
// regions, an empty one, one over every variant (heavier than all others
// together) and skipped ones between tested ones.
std::string simulated(int trios, int variants, int regions, bool non_finite)
{
    const std::string dir = make_temp_dir();
    const ProgramResult s = run_program(
        ORVANE_SIMULATE_BIN,
        {"--trios", std::to_string(trios), "--variants", std::to_string(variants), "--regions",
         std::to_string(regions), "--seed", "7", "."},
        dir);
    EXPECT_EQ(s.status, 0) << s.err;
    std::string genes = read_file(dir + "/regions.txt");
    const std::string v = std::to_string(variants);
    genes = "ONE 3 3\n" + genes + "EMPTY 9 8\nALL 1 " + v + "\nONE2 " + v + " " + v + "\n";
    write_file(dir + "/regions.txt", genes);
    if (non_finite) {
        // The first offspring's trait (sixth column) becomes an infinity.
        std::string ped = read_file(dir + "/pedigree.txt");
        size_t at = 0;
        for (int col = 0; col < 5; ++col)
            at = ped.find(' ', at) + 1;
        const size_t end = ped.find(' ', at);
        ped.replace(at, end - at, "inf");
        write_file(dir + "/pedigree.txt", ped);
    }
    return dir;
}

struct Outputs {
    int status = -1;
    std::string out, err, report, result;
};

Outputs run_in(const std::string& dir, const std::vector<std::string>& opts,
               const std::vector<std::string>& args, const Env& env, const char* bin = ORVANE_BIN)
{
    std::vector<std::string> all = opts;
    all.insert(all.end(), args.begin(), args.end());
    const ProgramResult r = run_program(bin, all, dir, env);
    Outputs o;
    o.status = r.status;
    o.out = r.out;
    o.err = r.err;
    o.report = read_file(dir + "/" + "men_0.020000_0.050000_" + args[9] + ".txt");
    o.result = read_file(dir + "/" + result_of(args[9]));
    return o;
}

TEST(ThreadsOption, BadValuesAreOneLineNamingTheOption)
{
    const ScratchDir dir;
    const struct {
        std::vector<std::string> opts;
        std::string text;
    } cases[] = {
        {{"--threads", "-3"}, "'-3' is not a number of threads from 1 to 1024 (or 0: one per CPU)"},
        {{"--threads", "abc"}, "'abc' is not a number of threads from 1 to 1024 (or 0: one per CPU)"},
        {{"--threads", "1025"}, "'1025' is not a number of threads from 1 to 1024 (or 0: one per CPU)"},
        {{"--threads", "99999999999999999999"},
         "'99999999999999999999' is not a number of threads from 1 to 1024 (or 0: one per CPU)"},
        {{"--threads", "4x"}, "'4x' is not a number of threads from 1 to 1024 (or 0: one per CPU)"},
        {{"--threads", ""}, "'' is not a number of threads from 1 to 1024 (or 0: one per CPU)"},
        {{"--threads="}, "'' is not a number of threads from 1 to 1024 (or 0: one per CPU)"},
        {{"--threads"}, "expects a number of threads from 1 to 1024 (or 0: one per CPU)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.opts;
        if (c.opts.size() > 1 || c.opts[0] != "--threads") {
            const std::vector<std::string> rest = run_args("10");
            args.insert(args.end(), rest.begin(), rest.end());
        }
        const ProgramResult r = run_program(ORVANE_BIN, args, dir.path);
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_EQ(r.err, "orvane: error: --threads: " + c.text + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST(ThreadsOption, HelpShowsTheDefaultOfThisMachine)
{
    const ScratchDir dir;
    const ProgramResult r = run_program(ORVANE_BIN, {"--help"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--threads N"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("here " + std::to_string(available_cpus()) + ")"), std::string::npos)
        << r.out;
    RunConfig cfg;
    Error err;
    char prog[] = "orvane", a[] = "--threads=7", b[] = "--threads", c[] = "12";
    char* one[] = {prog, a, b, c};
    EXPECT_EQ(parse_command_line(4, one, cfg, err), ParseResult::error);  // too few arguments
    EXPECT_EQ(cfg.threads, 12);
    char* none[] = {prog};
    parse_command_line(1, none, cfg, err);
    EXPECT_EQ(cfg.threads, available_cpus());
    // 0 is every CPU the process may run on, as in orvane-prepare and orvane_simulate.
    char zero[] = "--threads=0";
    char* all[] = {prog, zero};
    cfg.threads = 1;
    parse_command_line(2, all, cfg, err);
    EXPECT_EQ(cfg.threads, available_cpus());
}

// Every output byte for byte against --threads 1 and --plain.
TEST(ThreadedRun, SameBytesForEveryThreadCountTypeAndStatistic)
{
    const struct {
        bool non_finite;
        const char* type;
        const char* n_perm;
        const char* min_variants;
    } cases[] = {
        {false, "mt19937", "77", "1"},  {false, "mt19937", "0", "1"},
        {false, "mt19937", "1", "0"},   {true, "mt19937", "45", "1"},
        {false, "taus2", "77", "1"},    {false, "ranlxd2", "40", "0"},
        {true, "gfsr4", "33", "1"},     {false, "ranlxs0", "50", "1"},
        {false, "ran3", "50", "1"},     {false, "ranlxd1", "50", "1"},
    };
    for (const auto& c : cases) {
        const std::string dir = simulated(60, 300, 25, c.non_finite);
        const Env env = {{"GSL_RNG_TYPE", c.type}, {"GSL_RNG_SEED", "5"}};
        for (const char* ro : {"0", "1"}) {
            SCOPED_TRACE(std::string(c.type) + " n_perm " + c.n_perm + " ro " + ro +
                         (c.non_finite ? " non-finite" : ""));
            const std::vector<std::string> args = run_args(c.n_perm, ro, c.min_variants);
            const Outputs one = run_in(dir, {"--threads", "1", "--pvalues"}, args, env);
            ASSERT_EQ(one.status, 0) << one.err;
            ASSERT_NE(one.result.find("ALL 1 300"), std::string::npos);
            const Outputs plain =
                run_in(dir, {"--plain", "--threads", "7", "--pvalues"}, args, env);
            EXPECT_EQ(plain.out, one.out);
            EXPECT_EQ(plain.report, one.report);
            EXPECT_EQ(plain.result, one.result);
            for (const char* t : {"2", "3", "7", "16"}) {
                const Outputs o =
                    run_in(dir, {"--pvalues", "--threads=" + std::string(t)}, args, env);
                EXPECT_EQ(o.status, 0) << t << ": " << o.err;
                EXPECT_EQ(o.out, one.out) << t;
                EXPECT_EQ(o.report, one.report) << t;
                EXPECT_EQ(o.result, one.result) << t;
            }
        }
    }
}

TEST(ThreadedRun, HeavyRegionCutIntoBlocksInARealRun)
{
    // One region with enough work to be cut into blocks at the run's own
    // piece sizes; the default generator, so the workers jump. Too slow for
    // the sanitizer builds, which see blocks in the in-process tests.
#ifdef ORVANE_TEST_UNDER_SANITIZER
    GTEST_SKIP() << "too slow under a sanitizer";
#endif
    const std::string dir = simulated(800, 400, 6, false);
    const Env env = {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}};
    const std::vector<std::string> args = {"pedigree.txt", "pass.txt", "regions.txt",
                                           "weights.txt",  "res_",     "men_",
                                           "5000",         "0.2",      "0.05",
                                           "0",            "1"};
    const ProgramResult one = run_program(ORVANE_BIN, [&] {
        std::vector<std::string> a = {"--threads", "1"};
        a.insert(a.end(), args.begin(), args.end());
        return a;
    }(), dir, env);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string want = read_file(dir + "/res_0.200000_0.050000_0.txt");
    for (const char* t : {"3", "16"}) {
        std::vector<std::string> a = {"--threads", t};
        a.insert(a.end(), args.begin(), args.end());
        const ProgramResult r = run_program(ORVANE_BIN, a, dir, env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, one.out) << t;
        EXPECT_EQ(read_file(dir + "/res_0.200000_0.050000_0.txt"), want) << t;
    }
}

// A failed write or a thread that cannot start ends a threaded run with one
// line and status 2.
TEST(ThreadedRun, FailuresEndTheRunWithOneMessage)
{
    // Many regions, so that the writes fail while the workers work: the
    // result file outgrows its buffer and standard output a pipe's.
    const std::string dir = simulated(60, 300, 25, false);
    const std::string genes = read_file(dir + "/regions.txt");
    std::string many;
    for (int k = 0; k < 400; ++k)
        many += genes;
    write_file(dir + "/regions.txt", many);
    const std::vector<std::string> args = run_args("100");
    std::vector<std::string> huge = run_args("100000000");
    const struct {
        const char* name;
        std::string shell;
        std::string message;
        bool sanitizers;  // meaningful under the sanitizers too
        const std::vector<std::string>* args = nullptr;
    } cases[] = {
        {"standard output on a full device", "exec \"$0\" \"$@\" >/dev/full",
         "orvane: error: standard output: write failed: No space left on device\n", true},
        {"standard output closed", "exec \"$0\" \"$@\" >&-",
         "orvane: error: standard output: write failed: Bad file descriptor\n", true},
        {"reader of standard output gone after a few lines",
         "{ \"$0\" \"$@\"; echo $? >status; } | head -n 20 >/dev/null; exit $(cat status)",
         "orvane: error: standard output: write failed: Broken pipe\n", true},
        {"result beyond the file size limit", "ulimit -f 60 && exec \"$0\" \"$@\"",
         std::string("orvane: error: ") + result_name + ": write failed: File too large\n",
         true},
        // Thread stacks as large as the main stack's limit, in an address
        // space that cannot hold one.
        {"no thread can start", "ulimit -v 3000000 && ulimit -s 4000000 && exec \"$0\" \"$@\"",
         "orvane: error: cannot start thread 1 of ", false},
        // 400 MB of resampled statistics fit once (the serial loop's), not
        // twice: the first worker to prepare a region runs out of memory
        // (or, should it come first, a thread cannot get its stack).
        {"a worker out of memory",
         "export MALLOC_ARENA_MAX=1 && ulimit -v 600000 && exec \"$0\" \"$@\"",
         std::string("orvane: error: ") + result_name +
             ": out of memory while testing the regions\n",
         false, &huge},
    };
    for (const auto& c : cases) {
#ifdef ORVANE_TEST_UNDER_SANITIZER
        if (!c.sanitizers)
            continue;
#endif
        SCOPED_TRACE(c.name);
        std::vector<std::string> sh = {"-c", c.shell, ORVANE_BIN, "--threads", "16"};
        const std::vector<std::string>& a = c.args ? *c.args : args;
        sh.insert(sh.end(), a.begin(), a.end());
        const ProgramResult r = run_program("/bin/sh", sh, dir, {{"GSL_RNG_TYPE", ""}});
        EXPECT_EQ(r.status, 2);
        const std::string no_stack = "orvane: error: cannot start thread ";
        if (c.args && r.err.compare(0, no_stack.size(), no_stack) == 0) {
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        } else if (c.message.back() == '\n') {
            EXPECT_EQ(r.err, c.message);
        } else {
            EXPECT_EQ(r.err.compare(0, c.message.size(), c.message), 0) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        }
    }
}

} // namespace
