// orvane on the store that orvane-prepare writes by default against orvane
// on the pedigree.txt of --text: every output the same bytes, for thread
// counts, shard parts, the reference loops and --pvalues; and a store that
// does not fit its run or is damaged stops the run with one line and no
// output under a final name.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Every file a run left in its folder, by name.
std::map<std::string, std::string> files_in(const std::string& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = read_file(e.path().string());
    return out;
}

struct Prepared {
    ScratchDir tmp;
    std::string store_dir, text_dir;
};

// One simulated study with missing genotypes and Mendelian errors,
// prepared both ways; each folder's trio file is named "ped" so that the
// runs' banners agree. 700 variants are one block of the store, 2600 three.
const Prepared& prepared(const char* variants = "700")
{
    static std::map<std::string, Prepared> made_for;
    const bool fresh = made_for.find(variants) == made_for.end();
    Prepared& prep = made_for[variants];
    if (!fresh)
        return prep;
    static const auto make = [](Prepared* q, const char* nall) {
        const std::string sim = q->tmp.path + "/sim";
        const ProgramResult s = run_program(
            ORVANE_SIMULATE_BIN,
            {"--vcf", "--trios", "120", "--variants", nall, "--regions", "25", "--seed", "13",
             "--missing-rate", "0.01", "--error-rate", "0.01", "--common-rate", "0.1", sim},
            q->tmp.path);
        EXPECT_EQ(s.status, 0) << s.err;
        for (const bool text : {false, true}) {
            const std::string out = q->tmp.path + (text ? "/text" : "/store");
            std::vector<std::string> args = {"--vcf", "study.vcf", "--ped", "study.ped",
                                             "--genes", "genes.bed", "--out", out};
            if (text)
                args.push_back("--text");
            const ProgramResult r = run_program(ORVANE_PREPARE_BIN, args, sim);
            EXPECT_EQ(r.status, 0) << r.err;
            fs::rename(out + (text ? "/pedigree.txt" : "/trios.orv"), out + "/ped");
            (text ? q->text_dir : q->store_dir) = out;
        }
    };
    make(&prep, variants);
    return prep;
}

ProgramResult run_in(const std::string& dir, const std::vector<std::string>& options,
                     const std::string& ro, const std::string& bin = ORVANE_BIN)
{
    fs::create_directories(dir);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"../ped", "../pass.txt", "../regions.txt", "../weights.txt", "res_",
                             "men_", "30", "0.05", "0.05", ro, "1"});
    return run_program(bin, args, dir, {{"GSL_RNG_SEED", "5"}, {"GSL_RNG_TYPE", ""}});
}

TEST(StoreRuns, EveryOutputIsTheTextRunsBytes)
{
    const Prepared& p = prepared();
    ASSERT_LT(fs::file_size(p.store_dir + "/ped") * 10, fs::file_size(p.text_dir + "/ped"));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* ro;
    };
    const Case cases[] = {
        {"one_thread", {"--threads", "1"}, "0"},
        {"threads", {"--threads", "3", "--pvalues"}, "0"},
        {"burden", {"--threads", "2"}, "1"},
        {"plain", {"--plain", "--pvalues"}, "0"},
        {"shard_1", {"--shard", "1/3", "--threads", "2"}, "0"},
        {"shard_2", {"--shard", "2/3"}, "0"},
        {"shard_3_plain", {"--shard", "3/3", "--plain"}, "1"},
        // Families of one child each: the trio run's bytes.
        {"families", {"--flip-unit", "family", "--threads", "3", "--pvalues"}, "0"},
        {"families_plain", {"--flip-unit", "family", "--plain"}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult s = run_in(p.store_dir + "/" + c.name, c.options, c.ro);
        const ProgramResult t = run_in(p.text_dir + "/" + c.name, c.options, c.ro);
        ASSERT_EQ(t.status, 0) << t.err;
        EXPECT_EQ(s.status, 0) << s.err;
        EXPECT_EQ(s.out, t.out);
        EXPECT_EQ(s.err, t.err);
        const auto got = files_in(p.store_dir + "/" + c.name);
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(got, files_in(p.text_dir + "/" + c.name));
    }
    EXPECT_EQ(files_in(p.store_dir + "/families"), files_in(p.store_dir + "/threads"));
}

// The store's blocks are decoded a run of blocks per thread, straight into
// lists of the selectable variants only: on three blocks, one to more
// threads than blocks, whole and sharded, still the text run's bytes.
TEST(StoreRuns, BlocksSharedAmongThreadsGiveTheTextRunsBytes)
{
    const Prepared& p = prepared("2600");
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"t1", {"--threads", "1"}},
        {"t2", {"--threads", "2", "--pvalues"}},
        {"t5", {"--threads", "5"}},
        {"t16", {"--threads", "16"}},
        {"shard", {"--shard", "2/3", "--threads", "4"}},
    };
    for (const auto& [name, options] : cases) {
        SCOPED_TRACE(name);
        const ProgramResult s = run_in(p.store_dir + "/" + name, options, "0");
        const ProgramResult t = run_in(p.text_dir + "/" + name, options, "0");
        ASSERT_EQ(t.status, 0) << t.err;
        EXPECT_EQ(s.status, 0) << s.err;
        EXPECT_EQ(s.out, t.out);
        EXPECT_EQ(s.err, t.err);
        const auto got = files_in(p.store_dir + "/" + name);
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(got, files_in(p.text_dir + "/" + name));
    }
}

TEST(StoreRuns, AStoreThatDoesNotFitOrIsDamagedStopsTheRun)
{
    const Prepared& p = prepared();
    const std::string good = read_file(p.store_dir + "/ped");
    const std::string dir = p.store_dir + "/bad";
    fs::create_directories(dir);
    std::string weights = read_file(p.store_dir + "/weights.txt");
    weights.erase(weights.rfind('\n', weights.size() - 2) + 1);
    std::string flipped = good;
    flipped[good.size() - 10] = static_cast<char>(flipped[good.size() - 10] ^ 1);
    struct Case {
        const char* name;
        std::string store;
        std::string weights;  // empty: the study's own
        std::string says;
    };
    const Case cases[] = {
        {"fewer_weights", good, weights, "the store holds 700 variants, the weight file"},
        {"cut", good.substr(0, good.size() / 2), "", "the store is truncated"},
        {"flipped", flipped, "", "(variants 1 to 700) is damaged (checksum mismatch)"},
        {"header", good.substr(0, 100), "", "shorter than its 240-byte header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string run = dir + "/" + c.name;
        fs::create_directories(run);
        write_file(run + "/s.orv", c.store);
        write_file(run + "/w.txt", c.weights.empty() ? read_file(p.store_dir + "/weights.txt")
                                                     : c.weights);
        const ProgramResult r = run_program(
            ORVANE_BIN,
            {"s.orv", "../../pass.txt", "../../regions.txt", "w.txt", "res_", "men_", "10",
             "0.05", "0.05", "0", "1"},
            run);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("orvane: error: s.orv: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(files_in(run).size(), 2u);  // the two inputs, nothing more
    }
    // Not a regular file: never taken for a store, refused as the trio file.
    const std::string odd = dir + "/odd";
    fs::create_directories(odd + "/s.orv");
    ASSERT_EQ(mkfifo((odd + "/f.orv").c_str(), 0600), 0);
    for (const char* name : {"s.orv", "f.orv"}) {
        SCOPED_TRACE(name);
        const ProgramResult r = run_program(
            ORVANE_BIN,
            {name, "../../pass.txt", "../../regions.txt", "../../weights.txt", "res_", "men_",
             "10", "0.05", "0.05", "0", "1"},
            odd);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind(std::string("orvane: error: ") + name + ": ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        // The folder and the FIFO, nothing more (a FIFO is not to be read).
        EXPECT_EQ(std::distance(fs::directory_iterator(odd), fs::directory_iterator()), 2);
    }
}

TEST(StoreRuns, PrepareLeavesOneTrioFileInItsFolder)
{
    const Prepared& p = prepared();
    const std::string sim = p.tmp.path + "/sim";
    const std::vector<std::string> base = {"--vcf", "study.vcf", "--ped", "study.ped", "--genes",
                                           "genes.bed", "--out", "again"};
    std::vector<std::string> text = base;
    text.push_back("--text");
    for (const auto& [args, kept, gone] :
         {std::tuple{base, "trios.orv", "pedigree.txt"}, std::tuple{text, "pedigree.txt", "trios.orv"},
          std::tuple{base, "trios.orv", "pedigree.txt"}}) {
        const ProgramResult r = run_program(ORVANE_PREPARE_BIN, args, sim);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(file_exists(sim + "/again/" + kept));
        EXPECT_FALSE(file_exists(sim + "/again/" + gone));
    }
}

} // namespace
