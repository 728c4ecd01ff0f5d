// The outside tools that make study files for the tests (bcftools, bgzip,
// plink1.9; installed by tools/setup). A missing tool fails the test with
// its name: it is never skipped.
#pragma once
#include <string>

#include "support/program_run.h"

// The tool's path on PATH, or "" (the test then fails with a message).
std::string find_tool(const std::string& name);

// Runs a shell command line in dir; the result as run_program gives it.
ProgramResult shell(const std::string& command, const std::string& dir);
