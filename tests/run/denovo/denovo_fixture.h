// A hand-made study for the de novo runs: eight trios (T1-T6 affected, T7
// and T8 not) on chr1, three sets with masks lof, mis and syn, planted de
// novo calls and a few transmissions (the table in denovo_fixture.cpp).
#pragma once
#include <string>
#include <vector>

#include "support/program_run.h"

// Writes s.vcf, s.ped, anno.txt, sets.txt, masks.txt into d and prepares
// d/OUT with --denovo-calls (a plan, bins 0.1 and 0.5); extra_prepare adds
// options. Returns prepare's result.
ProgramResult prepare_denovo_study(const ScratchDir& d, const std::vector<std::string>& extra_prepare = {},
                                   const std::string& out = "st");

// orvane with the generator unset (mt19937, seed 0).
ProgramResult run_orvane(const ScratchDir& d, const std::vector<std::string>& args);

using TsvRow = std::vector<std::string>;
// A tab-separated file's lines after its fingerprint line (the header first).
std::vector<TsvRow> tsv_lines(const std::string& text);
