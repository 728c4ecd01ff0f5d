// One line of the per-region table (--table FILE): every region of the
// region file, tested or skipped, tab-separated under one header line.
//
// Columns, in order (NA where a value is unknown or undefined):
//   region first last       name and variant numbers, as in the region file
//   chrom start end         chromosome of the first variant and the positions
//                           of the first and last variant (--variants; NA
//                           without it; end NA when the last variant lies on
//                           another chromosome)
//   n_variants              variant numbers from first to last (0 when last
//                           is before first)
//   n_selected              of those, the variants that pass the four filters
//   n_informative_trios     trios with a non-zero residual at one selected
//                           variant at least (NA for a skipped region)
//   selected_mac            copies of the counted allele carried by the
//                           parents, summed over the trios quality control
//                           kept and over the selected variants: the count
//                           the parental frequencies are made from (the minor
//                           allele count whenever the frequency bound is at
//                           most 0.5)
//   status                  tested, tested:degenerate (the statistic cannot
//                           change under sign flips: every p-value NA),
//                           skipped:no_variants (the bounds hold no
//                           variant) or skipped:few_selected (fewer than
//                           MIN_VARIANTS selected)
//   q_obs                   observed statistic, %.9g (the float exactly)
//   scaled_stat scaled_df kurtosis_stat kurtosis_df
//                           result columns 4 to 7 in the same text (%f),
//                           NA when not finite
//   p_scaled p_kurtosis p_empirical
//                           as --pvalues writes them (%.6e or NA)
//   n_resamples             sign-flip resamples drawn for the region: N_PERM
//                           when tested, 0 when skipped
//   p_analytic              tail of the observed statistic under sign flips
//                           with no resampling (the variance component's
//                           matched chi-square or mixture; burden: the
//                           saddlepoint on its exact law), %.6e or NA
//   p_exact                 P(Q >= q_obs) over every sign pattern of the
//                           informative trios, ties counted, when they are at
//                           most --exact-max; %.6e or NA
//   T U ... n_carrier_trios the region's transmission counts, burden score
//                           and odds ratio (counts/count_columns.h)
//
// A column is one field of TableRow and one entry of the column list in
// table_row.cpp; the header and every line come from that list.
#pragma once
#include <cstdint>
#include <string>

#include "core/stat/moments.h"
#include "core/stat/pvalues.h"

enum class RegionStatus { tested, degenerate, no_variants, few_selected };

struct TableRow {
    std::string region;
    int32_t first = 0;
    int32_t last = 0;
    std::string chrom;            // empty: NA
    long long start = -1;         // below 0: NA
    long long end = -1;
    int32_t n_variants = 0;
    int32_t n_selected = 0;
    int32_t n_informative_trios = -1;   // below 0: NA
    long long selected_mac = 0;
    RegionStatus status = RegionStatus::tested;
    // Only for a tested region:
    float q_obs = 0.0f;
    ResultColumns cols;
    PValues p;
    int32_t n_resamples = 0;
    double p_analytic = 0.0;
    double p_exact = 0.0;
    // The transmission counts' columns (counts/count_columns.h), last;
    // empty: NA.
    std::string counts;
};

// The header line, ending in a line end.
std::string table_header();

// The row's line, ending in a line end.
std::string format_table_row(const TableRow& row);

// "tested", "tested:degenerate", "skipped:no_variants" or "skipped:few_selected".
const char* status_text(RegionStatus s);
