// The result file of a run with p-values: per tested region
// name first last scaled_stat scaled_df kurtosis_stat kurtosis_df
// p_scaled p_kurtosis p_empirical.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct ResultRow {
    std::string name;
    int32_t first = 0;
    int32_t last = 0;
    double scaled_stat = 0;
    double scaled_df = 0;
    double kurtosis_stat = 0;
    double kurtosis_df = 0;
    // NaN where the file says NA; otherwise within 0 to 1.
    double p_scaled = 0;
    double p_kurtosis = 0;
    double p_empirical = 0;
    // From the run's table (orvane-report --table); NaN without it.
    double p_analytic = std::numeric_limits<double>::quiet_NaN();
    // From the run's table too: p_exact, and whether the region is
    // tested:degenerate (then it has no p-value at all).
    double p_exact = std::numeric_limits<double>::quiet_NaN();
    bool degenerate = false;
    // An adaptive run's sequential p (orvane --adaptive); NaN otherwise.
    double p_resampled = std::numeric_limits<double>::quiet_NaN();
};

// The scaled statistic is not finite: the resampled statistics do not vary
// (no sign flip changes the statistic, as when no trio is informative) or
// there are fewer than two of them. Such a region
// has no chi-square p-value; it is counted apart from the tested ones.
inline bool statistic_undefined(const ResultRow& r)
{
    return !(r.scaled_stat - r.scaled_stat == 0);
}

constexpr int result_columns = 10;
constexpr int result_columns_without_p = 7;

// Reads every line; an empty file is an empty table. A file of seven-column
// lines (a run without --pvalues) is refused with a hint to rerun.
bool read_result_file(const std::string& path, std::vector<ResultRow>& rows, Error& err);
