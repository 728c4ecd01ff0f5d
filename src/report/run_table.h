// The per-region table of orvane --table: every region of the run's region
// file, tested or skipped, with its positions, variant counts, status and
// resample count. Columns are found by their header names, so a table with
// more columns than these reads the same.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "report/result_table.h"
#include "run/table/variant_table.h"

struct TableEntry {
    std::string name;
    int32_t first = 0;
    int32_t last = 0;
    std::string chrom;        // empty: NA
    long long start = -1;     // below 0: NA
    long long end = -1;
    long long n_variants = 0;
    long long n_selected = 0;
    long long n_informative = -1;   // below 0: NA
    long long selected_mac = 0;
    std::string status;       // "tested", "tested:degenerate" or "skipped:REASON"
    long long n_resamples = 0;
    // NaN where the table says NA or has no p_analytic column (an older run).
    double p_analytic = std::numeric_limits<double>::quiet_NaN();
    // scaled_stat, scaled_df, kurtosis_stat, kurtosis_df; NaN where NA.
    double scale[4] = {0, 0, 0, 0};
    long line = 0;  // in the table file
    // NaN where the table says NA or has no p_exact column.
    double p_exact = std::numeric_limits<double>::quiet_NaN();
    // The transmission counts' columns of table_count_columns, as written;
    // empty when the table has none (an older run).
    std::vector<std::string> counts;
    // Degenerate: tested, but its statistic cannot change under flips (no p-value).
    bool degenerate() const { return status == "tested:degenerate"; }
    bool tested() const { return status == "tested" || degenerate(); }
};

// The count columns a table entry keeps, in this order.
constexpr const char* table_count_columns[] = {"T",           "U",          "T_affected",
                                               "U_affected",  "T_unaffected", "U_unaffected",
                                               "or_tu",       "or_tu_lo",   "or_tu_hi",
                                               "score"};
constexpr int n_table_count_columns = 10;

bool read_run_table(const std::string& path, std::vector<TableEntry>& entries, Error& err);

// The table's tested regions must be the result file's lines, in order,
// with the same statistic and scale columns (the files of one run): fails,
// naming the table line, when they are not.
// entry_of gets, per result row, the index of its table entry.
bool match_run_table(const std::vector<ResultRow>& rows, const std::vector<TableEntry>& entries,
                     const std::string& table_path, std::vector<size_t>& entry_of, Error& err);

// The positions the table gives, as a variant table of the first and last
// variants of its regions (the others unlisted). Fails when the table gives
// one variant two places.
bool positions_from_table(const std::vector<TableEntry>& entries, const std::string& table_path,
                          VariantTable& out, Error& err);
