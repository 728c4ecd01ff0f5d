/*
 * Reads the result file into ResultRow records, one per line and in file order, which
 * match_run_table later relies on to pair rows with table entries. For each line read_result_file
 * first checks the field count, then lets parse_leading fill the name, bounds and statistics and
 * parse_p_values the last three columns. The first bad line ends the reading with an error that
 * names the line.
 */
#include "report/result_table.h"

#include <cmath>
#include <limits>

#include "run/input/read_regions.h"
#include "base/text/text_lines.h"

namespace {

// Indexed by zero-based column and used in messages, so the order must follow the file's columns.
const char* const column_names[result_columns] = {
    "name",          "first",       "last",     "scaled_stat", "scaled_df",
    "kurtosis_stat", "kurtosis_df", "p_scaled", "p_kurtosis",  "p_empirical"};

// Columns 1 to 7, common to files with and without p-values.
bool parse_leading(const TextLines& in, ResultRow& row, Error& err)
{
    const auto& f = in.fields;
    if (f[0].size() > max_region_name) {
        set_error(err, in.path, in.line, "the region name is %zu characters long, more than %zu",
                  f[0].size(), max_region_name);
        return false;
    }
    row.name.assign(f[0]);
    for (int k = 1; k <= 2; ++k) {
        int64_t v = 0;
        // The upper limit makes the cast to int32_t below lossless, and variant numbers start at
        // 1, so 0 is refused.
        if (!parse_whole(f[k], std::numeric_limits<int32_t>::max(), v) || v < 1) {
            set_error(err, in.path, in.line, "column %d (%s): '%s' is not a variant number",
                      k + 1, column_names[k], shown_token(f[k]).c_str());
            return false;
        }
        (k == 1 ? row.first : row.last) = static_cast<int32_t>(v);
    }
    double* const stats[] = {&row.scaled_stat, &row.scaled_df, &row.kurtosis_stat,
                             &row.kurtosis_df};
    // Column index 3 goes to stats[0] and index 6 to stats[3]; messages give the column counted
    // from 1, hence k + 1.
    for (int k = 3; k <= 6; ++k) {
        if (!parse_double(f[k], *stats[k - 3])) {
            set_error(err, in.path, in.line, "column %d (%s): '%s' is not a number", k + 1,
                      column_names[k], shown_token(f[k]).c_str());
            return false;
        }
    }
    return true;
}

bool parse_p_values(const TextLines& in, ResultRow& row, Error& err)
{
    double* const ps[] = {&row.p_scaled, &row.p_kurtosis, &row.p_empirical};
    for (int k = 7; k <= 9; ++k) {
        const std::string_view s = in.fields[k];
        double& p = *ps[k - 7];
        // NA becomes NaN and skips the range check, which NaN would fail.
        if (s == "NA") {
            p = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        // The range test is negated as a whole so that a NaN is refused as well; p < 0 || p > 1
        // would let it through.
        if (!parse_double(s, p) || !(p >= 0 && p <= 1)) {
            set_error(err, in.path, in.line,
                      "column %d (%s): '%s' is not a p-value (a number from 0 to 1, or NA)",
                      k + 1, column_names[k], shown_token(s).c_str());
            return false;
        }
    }
    return true;
}

} // namespace

bool read_result_file(const std::string& path, std::vector<ResultRow>& rows, Error& err)
{
    TextLines in;
    if (!open_lines(in, path, err))
        return false;
    rows.clear();
    bool ok = true;
    while (ok && next_line(in, err)) {
        const int n = static_cast<int>(in.fields.size());
        ResultRow row;
        // Takes the parse error of a seven-field first line that is malformed, so that err stays
        // unset and the general message below is given instead.
        Error probe;
        if (n == result_columns_without_p && in.line == 1 && parse_leading(in, row, probe)) {
            // A well-formed line of a run without p-values.
            set_error(err, path, in.line,
                      "the result file has no p-value columns; run orvane with --pvalues");
            ok = false;
        } else if (n != result_columns) {
            // A wrong count on the first line suggests another kind of file, so the expected
            // columns are spelled out; later on, the counts alone are given.
            if (in.line == 1)
                set_error(err, path, in.line,
                          "not a result file of orvane --pvalues: %d fields where a result "
                          "line has %d (name first last scaled_stat scaled_df kurtosis_stat "
                          "kurtosis_df p_scaled p_kurtosis p_empirical)",
                          n, result_columns);
            else
                set_error(err, path, in.line, "%d fields where a result line has %d", n,
                          result_columns);
            ok = false;
        } else {
            ok = parse_leading(in, row, err) && parse_p_values(in, row, err);
            if (ok)
                rows.push_back(std::move(row));
        }
    }
    close_lines(in);
    // A read error ends the loop with ok still true, so err has to be asked too. On failure rows
    // may hold the lines read before it.
    return ok && !err.failed();
}
