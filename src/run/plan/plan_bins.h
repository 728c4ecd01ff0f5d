// The frequency bins of a plan: which variants each bin holds. A bin
// compares the parents' alternate-allele frequency, the count of copies the
// parents carry over the alleles of the parents quality control kept
// (count / (2 x parents called), a father on X outside the PARs one
// allele), so a bin of 0.001 holds one copy among 500 trios as users of
// such bins expect. The weights keep the frequency of the selection
// ((count + 1) / (4n + 1)), so a plan of one test gives the single run's
// statistic for the same variants. A bin named singleton holds the
// variants of exactly one parental copy.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/data/run_data.h"
#include "run/plan/plan_file.h"

// count / (alleles of the kept parents), in double precision, stored as a
// float; 0 where no trio is kept. A run that resamples families counts
// their parents once (the families' count over the kept share of the
// families). Preconditions: the counts of quality
// control (complete_trios, mend_errors, parent_alleles) filled.
float bin_frequency(const RunData& data, size_t q);

// The parental copies the singleton bin counts: once per family in a run
// that resamples families.
inline int64_t bin_copies(const RunData& data, size_t q)
{
    return data.by_family() ? data.family_parent_alleles[q] : data.parent_alleles[q];
}

// Whether bin b holds a variant of frequency f and count parental copies.
inline bool bin_holds(const PlanBin& b, float f, int64_t count)
{
    return b.singleton ? count == 1 : f <= b.bound;
}

// Fills data.bin_freq and data.in_bins (whether one bin of plan holds the
// variant) for every variant.
void set_plan_bins(RunData& data, const PlanFile& plan);

// One line per bin that can hold no variant of a study of n trios (its
// bound below one parental copy among them), without the program name.
std::vector<std::string> empty_bin_warnings(const PlanFile& plan, int32_t n);
