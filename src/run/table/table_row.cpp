/*
 * Formats table rows as tab-separated text. The columns array pairs each name with a function that
 * prints its value; table_header and format_table_row both loop over it, so names and values stay
 * in the same order. The small put functions decide between a number and NA, mostly from the row's
 * status. The transmission counts come last, as text prepared by the caller.
 */
#include "run/table/table_row.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/counts/count_columns.h"

namespace {

void put_na(std::string& s) { s += "NA"; }

void put_int(std::string& s, long long v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", v);
    s += buf;
}

// printf of one double, at any length (a huge value in %f is long).
void put_double(std::string& s, const char* fmt, double v)
{
    char buf[64];
    // snprintf returns the full length even when the text does not fit. 1e300 in %f takes 301
    // digits, a point and 6 decimals, 308 characters, so it goes to the second pass.
    const int len = std::snprintf(buf, sizeof buf, fmt, v);
    if (len >= 0 && static_cast<size_t>(len) < sizeof buf) {
        s.append(buf, static_cast<size_t>(len));
        return;
    }
    std::string big(static_cast<size_t>(len > 0 ? len : 0) + 1, '\0');
    std::snprintf(big.data(), big.size(), fmt, v);
    // Drops the place that was added for the terminating null.
    big.pop_back();
    s += big;
}

bool tested(const TableRow& r)
{
    // A degenerate region was tested too: its statistic and scale columns are printed, and only
    // put_p turns it into NA.
    return r.status == RegionStatus::tested || r.status == RegionStatus::degenerate;
}

// A scale column: the text of the result file, NA when not finite.
void put_scale(std::string& s, const TableRow& r, double v)
{
    if (!tested(r) || !std::isfinite(v))
        put_na(s);
    else
        put_double(s, "%f", v);
}

void put_p(std::string& s, const TableRow& r, double p)
{
    // A statistic that cannot change under flips has no p-value.
    if (!tested(r) || r.status == RegionStatus::degenerate || std::isnan(p))
        put_na(s);
    else
        put_double(s, "%.6e", p);
}

struct Column {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*put)(std::string&, const TableRow&);
};

// The array order is the column order of the file. Adding or moving an entry changes the header
// and the rows together.
const Column columns[] = {
    {"region", [](std::string& s, const TableRow& r) { s += r.region; }},
    {"first", [](std::string& s, const TableRow& r) { put_int(s, r.first); }},
    {"last", [](std::string& s, const TableRow& r) { put_int(s, r.last); }},
    {"chrom",
     [](std::string& s, const TableRow& r) {
         if (r.chrom.empty())
             put_na(s);
         else
             s += r.chrom;
     }},
    {"start",
     [](std::string& s, const TableRow& r) {
         // Any negative position means unknown, while 0 is printed as a number.
         if (r.start < 0)
             put_na(s);
         else
             put_int(s, r.start);
     }},
    {"end",
     [](std::string& s, const TableRow& r) {
         if (r.end < 0)
             put_na(s);
         else
             put_int(s, r.end);
     }},
    {"n_variants", [](std::string& s, const TableRow& r) { put_int(s, r.n_variants); }},
    {"n_selected", [](std::string& s, const TableRow& r) { put_int(s, r.n_selected); }},
    {"n_informative_trios",
     [](std::string& s, const TableRow& r) {
         if (!tested(r) || r.n_informative_trios < 0)
             put_na(s);
         else
             put_int(s, r.n_informative_trios);
     }},
    {"selected_mac", [](std::string& s, const TableRow& r) { put_int(s, r.selected_mac); }},
    {"status", [](std::string& s, const TableRow& r) { s += status_text(r.status); }},
    {"q_obs",
     [](std::string& s, const TableRow& r) {
         // Nine significant digits are enough to read a finite float back exactly.
         if (!tested(r) || !std::isfinite(r.q_obs))
             put_na(s);
         else
             put_double(s, "%.9g", static_cast<double>(r.q_obs));
     }},
    {"scaled_stat",
     [](std::string& s, const TableRow& r) {
         put_scale(s, r, static_cast<double>(r.cols.scaled_stat));
     }},
    {"scaled_df",
     [](std::string& s, const TableRow& r) {
         put_scale(s, r, static_cast<double>(r.cols.scaled_df));
     }},
    {"kurtosis_stat", [](std::string& s, const TableRow& r) { put_scale(s, r, r.cols.kurtosis_stat); }},
    {"kurtosis_df",
     [](std::string& s, const TableRow& r) {
         put_scale(s, r, static_cast<double>(r.cols.kurtosis_df));
     }},
    {"p_scaled", [](std::string& s, const TableRow& r) { put_p(s, r, r.p.scaled); }},
    {"p_kurtosis", [](std::string& s, const TableRow& r) { put_p(s, r, r.p.kurtosis); }},
    {"p_empirical", [](std::string& s, const TableRow& r) { put_p(s, r, r.p.empirical); }},
    {"n_resamples",
     [](std::string& s, const TableRow& r) { put_int(s, tested(r) ? r.n_resamples : 0); }},
    {"p_analytic", [](std::string& s, const TableRow& r) { put_p(s, r, r.p_analytic); }},
    {"p_exact", [](std::string& s, const TableRow& r) { put_p(s, r, r.p_exact); }},
};

} // namespace

const char* status_text(RegionStatus s)
{
    switch (s) {
    case RegionStatus::tested:
        return "tested";
    case RegionStatus::degenerate:
        return "tested:degenerate";
    case RegionStatus::no_variants:
        return "skipped:no_variants";
    case RegionStatus::few_selected:
        return "skipped:few_selected";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "tested";
}

std::string table_header()
{
    std::string s;
    for (const Column& c : columns) {
        // Testing for an empty string works because the first column name is not empty.
        if (!s.empty())
            s += '\t';
        s += c.name;
    }
    // No tab is added before the counts text, here or in format_table_row, so the header and the
    // row text must begin alike.
    s += count_columns_header();
    s += '\n';
    return s;
}

std::string format_table_row(const TableRow& row)
{
    std::string s;
    s.reserve(160);
    // A flag rather than a test of s: an empty region name would leave s empty and lose the first
    // tab, shifting the columns.
    bool first = true;
    for (const Column& c : columns) {
        if (!first)
            s += '\t';
        first = false;
        c.put(s, row);
    }
    // Empty counts, as in a skipped region, are replaced by the NA text for those columns.
    s += row.counts.empty() ? count_columns_na() : row.counts;
    s += '\n';
    return s;
}
