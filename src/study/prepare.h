// orvane-prepare: from a study's own files (VCF/BCF or a PLINK set, a PED
// file, a BED file of genes and an optional variant mask) to the four inputs
// of orvane, with a list of the variants and a summary.
#pragma once
#include "input/diag.h"
#include "study/prepare_config.h"

// Runs one preparation; on success the summary text is in summary.
bool run_prepare(const PrepareConfig& cfg, std::string& summary, Error& err);

// The whole program: parses argv, runs, prints; returns the exit status
// (0, or 2 after one error line on stderr).
int prepare_main(int argc, char** argv);
