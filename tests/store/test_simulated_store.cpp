// The simulator's --store: a cohort drawn sparsely into trios.orv, and with
// --text the same draws as pedigree.txt. orvane on the one gives the bytes
// of orvane on the other, and the store does not depend on the thread count.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Keyed by bare file name, so two folders with different paths can compare equal. The map sorts
// the names, which removes the unspecified order of directory_iterator. It does not descend into
// subfolders.
std::map<std::string, std::string> files_in(const std::string& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = read_file(e.path().string());
    return out;
}

// Missing codes, Mendelian errors, common variants and signal regions, in
// blocks of 1024 variants: every sparse path of the draws.
std::vector<std::string> sim_args(const std::string& threads, const std::string& out)
{
    // 2600 variants make two full blocks of 1024 and a last one of 552, so a partly filled block
    // is covered too. The output folder has to stay the last argument.
    return {"--store",      "--threads",      threads, "--trios",        "140",
            "--variants",   "2600",           "--regions", "30",         "--seed",
            "9",            "--spectrum",     "neutral", "--missing-rate", "0.01",
            "--error-rate", "0.01",           "--common-rate", "0.05",   out};
}

TEST(SimulatedStore, OrvaneOnTheStoreGivesTheBytesOfItsTextTwin)
{
    ScratchDir tmp;
    std::vector<std::string> args = sim_args("3", tmp.path + "/sim");
    // Put at the front because the list ends with the output folder.
    args.insert(args.begin(), "--text");
    const ProgramResult s = run_program(ORVANE_SIMULATE_BIN, args, tmp.path);
    ASSERT_EQ(s.status, 0) << s.err;
    // Run without --text as well as on one thread, so the comparison also shows that writing the
    // text twin does not disturb the draws in the store.
    const ProgramResult one = run_program(ORVANE_SIMULATE_BIN, sim_args("1", tmp.path + "/one"),
                                          tmp.path);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(read_file(tmp.path + "/one/trios.orv"), read_file(tmp.path + "/sim/trios.orv"));
    EXPECT_FALSE(fs::exists(tmp.path + "/one/pedigree.txt"));
    // --threads 0: one per CPU, the same store.
    const ProgramResult all = run_program(ORVANE_SIMULATE_BIN, sim_args("0", tmp.path + "/all"),
                                          tmp.path);
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(read_file(tmp.path + "/all/trios.orv"), read_file(tmp.path + "/sim/trios.orv"));

    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"threads", {"--threads", "3", "--pvalues"}},
        {"plain", {"--plain"}},
        {"shard", {"--shard", "2/3", "--threads", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> got[2];
        std::string out[2];
        for (int k = 0; k < 2; ++k) {
            const std::string dir = tmp.path + "/" + c.name + (k ? "_text" : "_store");
            fs::create_directories(dir);
            // Both inputs get the same name, so a message or output that mentions the input cannot
            // differ for that reason alone.
            fs::copy_file(tmp.path + (k ? "/sim/pedigree.txt" : "/sim/trios.orv"), dir + "/ped");
            std::vector<std::string> a = c.options;
            a.insert(a.end(), {"ped", "../sim/pass.txt", "../sim/regions.txt",
                               "../sim/weights.txt", "res_", "men_", "50", "0.05", "0.05", "0",
                               "1"});
            const ProgramResult r = run_program(ORVANE_BIN, a, dir);
            ASSERT_EQ(r.status, 0) << r.err;
            // The two inputs differ by design, store against text, so the copy has to go before
            // the folder is listed. What remains is what the run wrote.
            fs::remove(dir + "/ped");
            out[k] = r.out + r.err;
            got[k] = files_in(dir);
        }
        EXPECT_EQ(out[0], out[1]);
        // Two empty maps would compare equal, so without this a pair of runs that wrote nothing
        // would pass the next line.
        EXPECT_FALSE(got[0].empty());
        EXPECT_EQ(got[0], got[1]);
    }
}

TEST(SimulatedStore, RefusesWhatItCannotDraw)
{
    ScratchDir tmp;
    // Each set of options is paired with the part of the message it must produce. The final d is
    // the output folder.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--store", "--vcf", "d"}, "--store: not with --vcf"},
        {{"--store", "--x-variants", "10", "d"}, "--store: not with --x-variants"},
        {{"--text", "d"}, "--text: only with --store"},
    };
    for (const auto& [args, says] : cases) {
        const ProgramResult r = run_program(ORVANE_SIMULATE_BIN, args, tmp.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        // The refusal has to come before the output folder is created, not only before files are
        // written into it.
        EXPECT_FALSE(fs::exists(tmp.path + "/d"));
    }
}

} // namespace
