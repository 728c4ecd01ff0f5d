// OUTDIR/variants.tsv: one tab-separated line per variant that a tested
// region selects (or every variant), under one header line:
//
//   variant chrom pos id ref alt counted   number and variants.txt's fields
//                                          (NA without it)
//   regions                 the tested regions that select it, comma-separated
//                           (NA when none)
//   parental_freq           the frequency the selection compares, %.9g
//   mendel_errors mendel_rate n_complete_trios
//                           inconsistent complete trios, their rate, and the
//                           complete consistent trios the counts are over
//   T U                     transmissions from heterozygous parents to every
//                           offspring
//   T_affected U_affected T_unaffected U_unaffected
//                           the same by offspring status (binary trait; NA
//                           otherwise)
//   T_paternal U_paternal T_maternal U_maternal
//                           the ones whose parent of origin is known
//   tdt_chisq tdt_p tdt_exact_p
//                           (T - U)^2 / (T + U) of the affected offspring
//                           (binary trait; all offspring otherwise), its
//                           one-df upper tail and the two-sided exact
//                           binomial p
//   score                   sum over trios of centred phenotype x residual
//   n_carriers              trios in which a member carries the allele
//
// A variant belongs to the first tested region that selects it; lines go
// by that region, then by variant number, so a shard writes the variants
// of its own regions and the parts joined in order are the whole file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/counts/variant_counts.h"
#include "run/counts/variant_regions.h"
#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/data/run_data.h"
#include "run/table/variant_table.h"

struct VariantLineInputs {
    const RunData* data = nullptr;
    const CountContext* ctx = nullptr;
    const ResidualTable* resid = nullptr;
    const VariantTable* variants = nullptr;  // null: its columns NA
    const std::vector<float>* freq = nullptr;
    const VariantRegions* regions = nullptr;
    bool every_variant = false;  // a whole run's every variant, in number order
    int32_t owner_lo = 0, owner_hi = 0;  // else: the variants owned by these regions
    bool header = true;
};

std::string variant_lines_header();

std::string variant_line(const VariantLineInputs& in, int32_t q, const VariantCounts& c);

bool write_variant_lines(OutputFile& out, const VariantLineInputs& in, Error& err);
