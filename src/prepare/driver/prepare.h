// orvane-prepare: from a study's own files (VCF/BCF or a PLINK set, a PED
// file, a BED file of genes and an optional variant mask) to the four inputs
// of orvane, with a list of the variants and a summary.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "prepare/driver/prepare_config.h"

struct PrepareResult {
    std::string summary;                // printed; summary.txt has every list whole
    std::vector<std::string> warnings;  // one line each, for stderr
};

// Runs one preparation; on success the summary text is in result, and was
// printed on standard output before the files got their names. On a
// failure no output is left, nor an output folder that it created.
bool run_prepare(const PrepareConfig& cfg, PrepareResult& result, Error& err);

// The whole program: parses argv, runs, prints; returns the exit status
// (0, or 2 after one error line on stderr).
int prepare_main(int argc, char** argv);
