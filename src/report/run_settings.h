// What can be known of the run from its files: orvane names both output
// files PREFIX + MAF_CUTOFF + "_" + MENDEL_CUTOFF + "_" + RO + ".txt"
// (cut-offs with six decimals), and the resample count shows in the
// granularity of the empirical p-values.
#pragma once
#include <string>
#include <vector>

#include "report/result_table.h"

struct NamedSettings {
    bool found = false;   // the file name follows the pattern
    double maf_cutoff = 0;
    double mendel_cutoff = 0;
    long long ro = 0;
};

// Reads the settings from the last part of path.
NamedSettings settings_from_name(const std::string& path);

// The least M such that every empirical p-value is a multiple of 1/M, as
// (1 + count) / (N_PERM + 1) with N_PERM = M - 1 makes them; 0 when no M up
// to the limit fits (or there are none). A common factor of all counts
// would make M smaller than N_PERM + 1, so this is a hint, not a record.
long long empirical_denominator(const std::vector<ResultRow>& rows);
