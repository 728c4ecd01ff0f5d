// The columns a test's transmission counts add to a line of tests.tsv and
// of the per-region table, after all the others:
//
//   T U                     copies transmitted and not by heterozygous
//                           parents, summed over the test's variants
//   T_affected U_affected T_unaffected U_unaffected
//                           the same for affected and unaffected offspring
//                           (a binary trait; NA for a quantitative one)
//   or_tu or_tu_lo or_tu_hi T/U (the affected offspring's for a binary
//                           trait) with its exact 95 % interval; Inf when U
//                           is 0, NA when T + U is 0
//   score                   the signed weighted burden score (its square is
//                           the burden statistic), %.9g
//   score_z                 score over its standard deviation under sign
//                           flips of whole trios (or families), NA when 0
//   n_carrier_trios         trios with a non-zero state at a test variant
//
// All NA where the test (or region) is not tested.
#pragma once
#include <string>

#include "core/counts/variant_counts.h"

// "\tT\tU..." (no line end).
std::string count_columns_header();

// "\t..." of a tested test.
std::string count_columns_text(const TestCounts& c, bool binary);

// "\tNA..." of a test that is not tested.
std::string count_columns_na();

// %.6g, "Inf" for an infinity and "NA" for NaN.
std::string count_number(double v, const char* fmt = "%.6g");

// The T and U a binary trait's odds ratio and TDT are taken from: the
// affected offspring's; every offspring's for a quantitative trait.
inline int64_t tested_t(const TransmissionCounts& c, bool binary)
{
    return binary ? c.t_affected : c.t;
}
inline int64_t tested_u(const TransmissionCounts& c, bool binary)
{
    return binary ? c.u_affected : c.u;
}
