// Whole runs split into shards: the parts joined in order are the whole
// run's result file, shard 1 alone writes the whole Mendelian report, and a
// bad input or a bad --shard value gives the same one line in every shard.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

const std::string examples = ORVANE_SOURCE_DIR "/examples";

// Variants of the example data whose Mendelian error rate is above 0.05.
const int bad_variants[] = {8, 56, 287, 345, 374};

// The example regions with, after each, a one-variant region on a variant
// with too many Mendelian errors (a candidate that is never tested), and
// after every third a region on a failing variant and an empty (reversed)
// one: skipped regions of each kind lie next to every cut.
std::string edged_regions()
{
    const std::string plain = read_file(examples + "/regions.txt");
    std::string out;
    size_t from = 0;
    for (int i = 0; from < plain.size(); ++i) {
        const size_t nl = plain.find('\n', from);
        out += plain.substr(from, nl - from + 1);
        from = nl + 1;
        const std::string q = std::to_string(bad_variants[i % 5]);
        out += "bad" + std::to_string(i) + " " + q + " " + q + "\n";
        if (i % 3 == 0)
            out += "dead" + std::to_string(i) + " 10 10\nrev" + std::to_string(i) + " 9 3\n";
    }
    return out;
}

struct Settings {
    const char* name;
    const char* bin;
    std::string ro, n_perm;
    Env env;
    std::string shard_threads = "1";   // the whole run is always serial
};

const Env default_rng = {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}};

std::vector<std::string> arguments(const Settings& s)
{
    return {"ped.txt", "pass.txt", "reg.txt", "w.txt", "res_", "men_", s.n_perm, "0.05", "0.05",
            s.ro,      "1"};
}

std::string result_name(const Settings& s) { return "res_0.050000_0.050000_" + s.ro + ".txt"; }
std::string report_name(const Settings& s) { return "men_0.050000_0.050000_" + s.ro + ".txt"; }
std::string part(const Settings& s, int k, int n)
{
    return "res_0.050000_0.050000_" + s.ro + ".part-" + std::to_string(k) + "-of-" +
           std::to_string(n) + ".txt";
}

struct Dir {
    std::string path = make_temp_dir();
    ~Dir() { std::filesystem::remove_all(path); }
    std::string at(const std::string& name) const { return path + "/" + name; }
    std::set<std::string> listing() const
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path))
            names.insert(e.path().filename().string());
        return names;
    }
};

const std::set<std::string> inputs = {"ped.txt", "pass.txt", "reg.txt", "w.txt"};

void put_inputs(const Dir& d, const std::string& regions)
{
    write_file(d.at("ped.txt"), read_file(examples + "/pedigree.txt"));
    write_file(d.at("pass.txt"), read_file(examples + "/pass.txt"));
    write_file(d.at("w.txt"), read_file(examples + "/weights.txt"));
    write_file(d.at("reg.txt"), regions);
}

ProgramResult run_in(const Dir& d, const Settings& s, const std::vector<std::string>& opts)
{
    std::vector<std::string> args = opts;
    for (const std::string& a : arguments(s))
        args.push_back(a);
    Env env = default_rng;
    env.insert(env.end(), s.env.begin(), s.env.end());
    return run_program(s.bin, args, d.path, env);
}

// Standard output up to the first progress line, and the progress lines.
std::pair<std::string, std::string> split_output(const std::string& out)
{
    const size_t at = out.find("Processing ");
    if (at == std::string::npos)
        return {out, ""};
    return {out.substr(0, at), out.substr(at)};
}

// Part counts: one, a few, and more than the 80 regions of the file (30 of
// them tested), so that most parts are empty.
const std::vector<int> few_parts = {1, 2, 3, 7};
const std::vector<int> all_parts = {1, 2, 3, 7, 90};

struct ShardCase {
    Settings s;
    std::vector<int> parts;
};

// Each row is a test of its own, so that ctest runs them side by side.
class JoinedParts : public testing::TestWithParam<ShardCase> {};

TEST_P(JoinedParts, AreTheWholeRunAndOnlyPartOneWritesTheReport)
{
    const Settings& s = GetParam().s;
    const std::string regions = edged_regions();
    Dir whole;
    put_inputs(whole, regions);
    const ProgramResult w = run_in(whole, s, {"--threads", "1"});
    ASSERT_EQ(w.status, 0) << w.err;
    const std::string result = read_file(whole.at(result_name(s)));
    const std::string report = read_file(whole.at(report_name(s)));
    const auto [banner, progress] = split_output(w.out);
    ASSERT_NE(progress, "");
    for (int n : GetParam().parts) {
        SCOPED_TRACE(std::to_string(n) + " shards");
        Dir d;
        put_inputs(d, regions);
        std::vector<std::string> progress_of(static_cast<size_t>(n) + 1);
        std::set<std::string> want = inputs;
        int empty_parts = 0;
        for (int k = n; k >= 1; --k) {
            const ProgramResult r =
                run_in(d, s, {"--threads", s.shard_threads, "--shard",
                              std::to_string(k) + "/" + std::to_string(n)});
            ASSERT_EQ(r.status, 0) << "shard " << k << ": " << r.err;
            // GSL names a generator chosen by the environment; a shard counts
            // the regions without a result in its own stretch.
            EXPECT_EQ(without_run_notes(r.err), without_run_notes(w.err));
            const auto [b, p] = split_output(r.out);
            EXPECT_EQ(b, banner) << "shard " << k;
            progress_of[static_cast<size_t>(k)] = p;
            empty_parts += p.empty();
            want.insert(part(s, k, n));
            if (k > 1) {
                EXPECT_FALSE(file_exists(d.at(report_name(s)))) << "shard " << k;
            }
        }
        std::string joined, joined_progress;
        for (int k = 1; k <= n; ++k) {
            joined += read_file(d.at(part(s, k, n)));
            joined_progress += progress_of[static_cast<size_t>(k)];
        }
        EXPECT_EQ(joined, result);
        EXPECT_EQ(joined_progress, progress);
        EXPECT_EQ(read_file(d.at(report_name(s))), report);
        want.insert(report_name(s));
        EXPECT_EQ(d.listing(), want);
        if (n == 90) {
            EXPECT_GE(empty_parts, 60) << "more parts than regions leaves parts empty";
        }
    }
}

const Env taus2 = {{"GSL_RNG_TYPE", "taus2"}, {"GSL_RNG_SEED", "7"}};

INSTANTIATE_TEST_SUITE_P(
    ShardRuns, JoinedParts,
    testing::Values(
        ShardCase{{"variance component", ORVANE_BIN, "0", "150", {}}, all_parts},
        ShardCase{{"variance component, 3 threads a shard", ORVANE_BIN, "0", "150", {}, "3"},
                  few_parts},
        ShardCase{{"burden", ORVANE_BIN, "1", "150", {}}, few_parts},
        ShardCase{{"burden, 4 threads a shard", ORVANE_BIN, "1", "150", {}, "4"}, few_parts},
        ShardCase{{"a generic generator type", ORVANE_BIN, "0", "100", taus2}, all_parts},
        ShardCase{{"a generic generator type, 3 threads a shard", ORVANE_BIN, "1", "100", taus2,
                   "3"},
                  few_parts},
        // 9 million signs in all: our generator jumps far into its stream.
        ShardCase{{"far into the stream, 2 threads a shard", ORVANE_BIN, "1", "3000", {}, "2"},
                  {3}},
        ShardCase{{"no resamples", ORVANE_BIN, "1", "0", {}}, all_parts},
        ShardCase{{"reference loops", ORVANE_PLAIN_BIN, "0", "40", {}}, few_parts}),
    [](const testing::TestParamInfo<ShardCase>& row) {
        std::string name;
        for (const char* c = row.param.s.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
            else if (!name.empty() && name.back() != '_')
                name += '_';
        return name;
    });

TEST(ShardRuns, ABadInputGivesEveryShardTheWholeRunsMessage)
{
    struct Case {
        const char* name;
        const char* file;
        std::string content;
    };
    const std::string ped = read_file(examples + "/pedigree.txt");
    std::string bad_code = ped;
    bad_code.replace(bad_code.find(" 0 ", 200), 3, " 7 ");
    const std::string pass = read_file(examples + "/pass.txt");
    const std::string weights = read_file(examples + "/weights.txt");
    const Case cases[] = {
        {"a pedigree code outside 0 to 2", "ped.txt", bad_code},
        {"a short pedigree line", "ped.txt", ped.substr(0, ped.find('\n', 1000) - 4) +
                                                 ped.substr(ped.find('\n', 1000))},
        {"a pass value that is not a number", "pass.txt", "x\n" + pass.substr(2)},
        {"a region beyond the variants", "reg.txt", "A 1 5\nB 3 401\n"},
        {"a weight that is not a number", "w.txt", weights.substr(0, weights.rfind('\n', weights.size() - 2) + 1) + "z\n"},
    };
    const Settings s = {"variance component", ORVANE_BIN, "0", "20", {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dir whole;
        put_inputs(whole, read_file(examples + "/regions.txt"));
        write_file(whole.at(c.file), c.content);
        const ProgramResult w = run_in(whole, s, {});
        ASSERT_EQ(w.status, 2);
        ASSERT_NE(w.err, "");
        for (int k = 1; k <= 3; ++k) {
            Dir d;
            put_inputs(d, read_file(examples + "/regions.txt"));
            write_file(d.at(c.file), c.content);
            // With the pedigree broken as well, its error comes first, as in a whole run.
            const ProgramResult r = run_in(d, s, {"--shard=" + std::to_string(k) + "/3"});
            EXPECT_EQ(r.status, 2) << "shard " << k;
            EXPECT_EQ(r.err, w.err) << "shard " << k;
            EXPECT_EQ(r.out, w.out) << "shard " << k;
            EXPECT_EQ(d.listing(), inputs) << "shard " << k;
        }
    }
    // Both the pedigree and a small input broken: the pedigree's message, in every shard.
    Dir whole;
    put_inputs(whole, "A 1 5\nB 3 401\n");
    write_file(whole.at("ped.txt"), bad_code);
    const ProgramResult w = run_in(whole, s, {});
    EXPECT_NE(w.err.find("ped.txt"), std::string::npos) << w.err;
    for (int k = 1; k <= 2; ++k) {
        Dir d;
        put_inputs(d, "A 1 5\nB 3 401\n");
        write_file(d.at("ped.txt"), bad_code);
        EXPECT_EQ(run_in(d, s, {"--shard", std::to_string(k) + "/2"}).err, w.err);
    }
}

TEST(ShardRuns, BadShardValuesStopWithOneLineNamingTheOption)
{
    struct Case {
        std::vector<std::string> opts;
        std::string err;
    };
    const Case cases[] = {
        {{"--shard", "3/2"}, "orvane: error: --shard: '3/2': K must be from 1 to 2\n"},
        {{"--shard=0/5"}, "orvane: error: --shard: '0/5': K must be from 1 to 5\n"},
        {{"--shard", "1/0"}, "orvane: error: --shard: '1/0': N must be at least 1\n"},
        {{"--shard", "0/0"}, "orvane: error: --shard: '0/0': N must be at least 1\n"},
        {{"--shard", "1/4294967296"},
         "orvane: error: --shard: '1/4294967296': N does not fit a 32-bit integer\n"},
        {{"--shard", "2"}, "orvane: error: --shard: '2' is not K/N (part K of N, 1 <= K <= N)\n"},
        {{"--shard="}, "orvane: error: --shard: '' is not K/N (part K of N, 1 <= K <= N)\n"},
        {{"--shard", "1/2/3"},
         "orvane: error: --shard: '1/2/3' is not K/N (part K of N, 1 <= K <= N)\n"},
    };
    const Settings s = {"variance component", ORVANE_BIN, "0", "20", {}};
    for (const Case& c : cases) {
        Dir d;
        put_inputs(d, read_file(examples + "/regions.txt"));
        const ProgramResult r = run_in(d, s, c.opts);
        EXPECT_EQ(r.status, 2) << c.opts[0];
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(d.listing(), inputs);
    }
    // The option without its value, as the last word.
    const ProgramResult r = run_program(ORVANE_BIN, {"--shard"}, make_temp_dir());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "orvane: error: --shard: expects K/N (part K of N, 1 <= K <= N)\n");
    const ProgramResult help = run_program(ORVANE_BIN, {"--help"}, make_temp_dir());
    EXPECT_NE(help.out.find("--shard K/N"), std::string::npos);
}

} // namespace
