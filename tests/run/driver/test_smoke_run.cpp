/*
 * Runs the program with --help and expects status zero and MIN_VARIANTS in its output.
 */
#include <gtest/gtest.h>

#include "support/program_run.h"

TEST(WholeRun, HelpExitsZeroAndListsArguments)
{
    const std::string dir = make_temp_dir();
    ProgramResult r = run_program(ORVANE_BIN, {"--help"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("MIN_VARIANTS"), std::string::npos);
}
