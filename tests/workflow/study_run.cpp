#include "workflow/study_run.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "support/program_run.h"

namespace fs = std::filesystem;

void single_study_run(const std::string& dir, const std::vector<std::string>& prepare_args,
                      const std::vector<std::string>& settings, const std::string& result,
                      const std::string& report)
{
    fs::create_directories(fs::path(dir + "/" + result).parent_path());
    std::vector<std::string> args = prepare_args;
    args.insert(args.end(), {"--out", "orvane-prepared"});
    const ProgramResult prep = run_program(ORVANE_PREPARE_BIN, args, dir);
    ASSERT_EQ(prep.status, 0) << prep.err;
    const std::string stem = result.substr(0, result.size() - 4);
    args = {"--pvalues", "--table", stem + ".table.txt", "--variants",
            "orvane-prepared/variants.txt", "orvane-prepared/trios.orv",
            "orvane-prepared/pass.txt", "orvane-prepared/regions.txt",
            "orvane-prepared/weights.txt"};
    args.insert(args.end(), settings.begin(), settings.end());
    const ProgramResult one =
        run_program(ORVANE_BIN, args, dir, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
    ASSERT_EQ(one.status, 0) << one.err;
    const ProgramResult page = run_program(
        ORVANE_REPORT_BIN,
        {result, "--mendel", report, "--variants", "orvane-prepared/variants.txt", "--table",
         stem + ".table.txt", "--trio-checks", "orvane-prepared/trio_checks.tsv", "--summary",
         "orvane-prepared/summary.txt", "--out", stem + ".html"},
        dir);
    ASSERT_EQ(page.status, 0) << page.err;
}
