// Every program says its version in the one line "orvane 2.x.y" that
// package recipes parse, and --help exits 0.
#include <gtest/gtest.h>

#include <string>

#include "base/version/version.h"
#include "support/program_run.h"

namespace {

TEST(ProgramVersion, EveryProgramPrintsOneLineAndHelpExitsZero)
{
    for (const char* program : {ORVANE_BIN, ORVANE_PLAIN_BIN, ORVANE_PREPARE_BIN, ORVANE_REPORT_BIN,
                                ORVANE_SIMULATE_BIN, ORVANE_TADA_BIN}) {
        const ProgramResult version = run_program(program, {"--version"}, ".", {});
        EXPECT_EQ(version.status, 0) << program;
        EXPECT_EQ(version.out, ORVANE_VERSION_LINE) << program;
        EXPECT_EQ(version.err, "") << program;
        EXPECT_EQ(std::string(ORVANE_VERSION).rfind("2.", 0), 0u);
        const ProgramResult help = run_program(program, {"--help"}, ".", {});
        EXPECT_EQ(help.status, 0) << program;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << program;
    }
}

} // namespace
