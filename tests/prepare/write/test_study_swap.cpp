// orvane-prepare swaps a new study in whole: killed at any of its renames
// (strace injects the SIGKILL), the folder is the old study or the new one
// and orvane --study reads it whole or refuses it; and runs made while the
// folder is prepared again and again never read one preparation's store
// with another's small files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

const char* const strace = "/usr/bin/strace";

const std::vector<std::pair<std::string, std::string>> fixed_rng = {{"GSL_RNG_TYPE", ""},
                                                                     {"GSL_RNG_SEED", "5"}};

// From the folder d or (up = "../") one below it.
std::vector<std::string> prepare_args(bool masked, const std::string& up = "")
{
    std::vector<std::string> a = {"--vcf",   up + "sim/study.vcf", "--ped", up + "sim/study.ped",
                                  "--genes", up + "sim/genes.bed", "--out", up + "study"};
    if (masked)
        a.insert(a.end(), {"--mask", up + "sim/mask.txt"});
    return a;
}

std::map<std::string, std::string> files_in(const std::string& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = read_file(e.path().string());
    return out;
}

enum class Seen { old_study, new_study, refused, mixed };

// What a run of orvane --study on d/study into d/out gave.
Seen run_and_judge(const ScratchDir& d, const std::string& out,
                   const std::map<std::string, std::string>& a,
                   const std::map<std::string, std::string>& b, std::string& why)
{
    const ProgramResult r = run_program(
        ORVANE_BIN, {"--study", "study", "--out", out, "--n-perm", "10", "--threads", "1"},
        d.path, fixed_rng);
    // GSL names the seed it took from the environment first.
    const std::string err = r.err.substr(r.err.rfind("GSL_RNG_SEED=5\n", 0) == 0 ? 15 : 0);
    if (r.status == 2 && err.find('\n') + 1 == err.size() &&
        err.rfind("orvane: error: study", 0) == 0)
        return Seen::refused;
    why = "status " + std::to_string(r.status) + ": " + r.err;
    if (r.status != 0)
        return Seen::mixed;
    const auto got = files_in(d.path + "/" + out);
    fs::remove_all(d.path + "/" + out);
    if (got == a)
        return Seen::old_study;
    if (got == b)
        return Seen::new_study;
    for (const auto& [name, text] : a)
        if (!got.count(name))
            why += name + " missing\n";
    for (const auto& [name, text] : got)
        if (!a.count(name) || a.at(name) != text)
            why += name + " differs from the first study's:\n" + text.substr(0, 300) + "\n";
    return Seen::mixed;
}

// Two preparations of one simulated study, with and without a mask, and
// what a run gives on each. Prepare runs in a folder of its own (below),
// since each working folder captures its one program's output.
struct TwoStudies {
    ScratchDir d;
    std::string below = d.path + "/preparing";
    std::map<std::string, std::string> masked, unmasked;
    ProgramResult prepare(bool m) const
    {
        return run_program(ORVANE_PREPARE_BIN, prepare_args(m, "../"), below);
    }
    TwoStudies()
    {
        fs::create_directory(below);
        EXPECT_EQ(run_program(ORVANE_SIMULATE_BIN,
                              {"--vcf", "--trios", "24", "--variants", "150", "--regions", "5",
                               "--seed", "2", "sim"},
                              d.path)
                      .status,
                  0);
        for (bool m : {true, false}) {
            EXPECT_EQ(prepare(m).status, 0);
            EXPECT_EQ(run_program(ORVANE_BIN, {"--study", "study", "--out", "expect",
                                               "--n-perm", "10", "--threads", "1"},
                                  d.path, fixed_rng)
                          .status,
                      0);
            (m ? masked : unmasked) = files_in(d.path + "/expect");
            fs::remove_all(d.path + "/expect");
        }
        EXPECT_NE(masked, unmasked);
    }
};

TEST(StudySwap, AKillAtAnyRenameLeavesTheOldStudyOrTheNew)
{
    if (!fs::exists(strace))
        GTEST_SKIP() << "no strace";
    TwoStudies s;
    // With the directory exchange, and without it (the file system refuses
    // it: the old folder steps aside first).
    for (const bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "exchange" : "two renames");
        int seen[4] = {};
        // The old study back in place before each kill (a kill before the
        // swap leaves it there).
        ASSERT_EQ(s.prepare(true).status, 0);
        for (int when = 1;; ++when) {
            SCOPED_TRACE(when);
            std::vector<std::string> a = {"-f", "-o", "/dev/null", "-e",
                                          "inject=rename,renameat:signal=SIGKILL:when=" +
                                              std::to_string(when)};
            if (exchange)
                a.back() = "inject=rename,renameat,renameat2:signal=SIGKILL:when=" +
                           std::to_string(when);
            else
                a.insert(a.end(), {"-e", "inject=renameat2:error=EINVAL"});
            a.push_back(ORVANE_PREPARE_BIN);
            const std::vector<std::string> p = prepare_args(false, "../");
            a.insert(a.end(), p.begin(), p.end());
            // The leak checker cannot run under ptrace (the sanitizer build).
            const char* asan = std::getenv("ASAN_OPTIONS");
            const ProgramResult killed = run_program(
                strace, a, s.below,
                {{"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}});
            std::string why;
            const Seen got = run_and_judge(s.d, "out", s.masked, s.unmasked, why);
            EXPECT_NE(got, Seen::mixed) << why;
            ++seen[static_cast<int>(got)];
            if (got != Seen::old_study) {
                ASSERT_EQ(s.prepare(true).status, 0);
            }
            if (killed.status == 0) {
                EXPECT_EQ(got, Seen::new_study);
                break;
            }
            ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
            ASSERT_LT(when, 40);
        }
        EXPECT_GT(seen[static_cast<int>(Seen::old_study)], 5);
        EXPECT_EQ(seen[static_cast<int>(Seen::refused)], exchange ? 0 : 1);
        // The folder beside the study a killed run left goes with the next run of
        // that process id only; the runs here leave at most those.
        for (const auto& e : fs::directory_iterator(s.d.path))
            if (e.path().filename().string().rfind("study.", 0) == 0)
                fs::remove_all(e.path());
    }
}

TEST(StudySwap, RunsDuringPreparationsNeverMixTwoStudies)
{
    TwoStudies s;
    std::atomic<bool> stop{false};
    std::atomic<int> prepared{0};
    std::thread again([&] {
        for (bool m = false; !stop; m = !m) {
            EXPECT_EQ(s.prepare(m).status, 0);
            ++prepared;
        }
    });
    int seen[4] = {};
    std::string mixed;
    for (int k = 0; k < 50; ++k) {
        std::string why;
        const Seen got = run_and_judge(s.d, "out" + std::to_string(k), s.masked, s.unmasked, why);
        ++seen[static_cast<int>(got)];
        if (got == Seen::mixed && mixed.empty())
            mixed = why;
    }
    stop = true;
    again.join();
    EXPECT_EQ(seen[static_cast<int>(Seen::mixed)], 0) << mixed;
    EXPECT_GT(seen[static_cast<int>(Seen::old_study)] + seen[static_cast<int>(Seen::new_study)],
              0);
    EXPECT_GT(prepared.load(), 2);
}

} // namespace
