// Replays the stored fuzz inputs through the same entry functions as the
// fuzz targets: every input that once broke a property (fuzz/regressions/)
// and every seed (fuzz/corpus/) must pass all of the targets' checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support/program_run.h"
#include "targets.h"

namespace {

// A type of its own, so that the replay catches failed properties alone; any other exception ends
// the test as a failure.
struct CheckFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throwing returns control to the replay loop, which can then go on to the next input.
[[noreturn]] void throw_check(const std::string& what)
{
    throw CheckFailed(what);
}

// A directory that can't be opened gives an empty list through ec instead of an exception. Sorting
// is needed because directory order is unspecified.
std::vector<std::string> inputs_under(const std::string& dir)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.')
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

struct Target {
    const char* name;
    int (*entry)(const uint8_t*, size_t);
};

// gtest finds this by argument-dependent lookup; otherwise it would print the struct's raw bytes,
// pointers included.
void PrintTo(const Target& t, std::ostream* os)
{
    *os << t.name;
}

// A name serves as directory under corpus/ and regressions/ and as test suffix, so it must be
// unique and made of letters, digits and underscores.
const Target targets[] = {
    {"line_count", fuzz_line_count}, {"pedigree", fuzz_pedigree}, {"values", fuzz_values},
    {"regions", fuzz_regions},       {"run", fuzz_run}, {"report", fuzz_report},
    {"study", fuzz_study},           {"covariate", fuzz_covariate},
    {"store", fuzz_store},           {"plan", fuzz_plan},
    {"tada", fuzz_tada},             {"denovo", fuzz_denovo},
    {"denovo_run", fuzz_denovo_run},
};

class FuzzReplay : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override { set_fuzz_fail_handler(throw_check); }
    void TearDown() override { set_fuzz_fail_handler(nullptr); }
};

TEST_P(FuzzReplay, StoredInputsKeepEveryProperty)
{
    const Target& t = GetParam();
    const std::string root = ORVANE_FUZZ_DIR;
    const std::vector<std::string> seeds = inputs_under(root + "/corpus/" + t.name);
    // Seeds are required, stored regressions are not. The check is non-fatal, so regressions are
    // replayed even without seeds.
    EXPECT_FALSE(seeds.empty()) << "no seeds for " << t.name;
    std::vector<std::string> all = seeds;
    for (const std::string& f : inputs_under(root + "/regressions/" + t.name))
        all.push_back(f);
    for (const std::string& f : all) {
        const std::string bytes = read_file(f);
        try {
            t.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        } catch (const CheckFailed& e) {
            ADD_FAILURE() << f << ": " << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target>& p) {
                             return std::string(p.param.name);
                         });

// The check hook itself: a failed property must reach the handler.
TEST(FuzzReplayHook, FailedCheckReachesTheHandler)
{
    // This test has no fixture, so it sets and clears the handler itself. If FUZZ_CHECK did not
    // report, every replay would pass without checking anything.
    set_fuzz_fail_handler(throw_check);
    EXPECT_THROW(FUZZ_CHECK(1 + 1 == 3, "arithmetic"), CheckFailed);
    set_fuzz_fail_handler(nullptr);
}

} // namespace
