/*
 * Turns a test's transmission counts into tab-led text: a header, a line of values, and a line of
 * NA as wide as the header. The header and the NA line both run over one name array, but the value
 * line appends its twelve cells by hand in that array's order, so a column added to one has to be
 * added to the other. Since every cell brings its own leading tab, the text can be appended
 * straight to a line that already has columns.
 */
#include "core/counts/count_columns.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/counts/tu_stats.h"

namespace {

constexpr const char* names[] = {"T",          "U",        "T_affected", "U_affected",
                                 "T_unaffected", "U_unaffected", "or_tu", "or_tu_lo",
                                 "or_tu_hi",   "score",    "score_z",    "n_carrier_trios"};

void put(std::string& s, const std::string& v)
{
    s += '\t';
    s += v;
}

} // namespace

std::string count_number(double v, const char* fmt)
{
    if (std::isnan(v))
        return "NA";
    if (std::isinf(v))
        return v > 0 ? "Inf" : "-Inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

std::string count_columns_header()
{
    std::string s;
    for (const char* n : names)
        put(s, n);
    return s;
}

std::string count_columns_text(const TestCounts& c, bool binary)
{
    std::string s;
    const TransmissionCounts& tu = c.tu;
    put(s, std::to_string(tu.t));
    put(s, std::to_string(tu.u));
    for (int64_t v : {tu.t_affected, tu.u_affected, tu.t_unaffected, tu.u_unaffected})
        put(s, binary ? std::to_string(v) : std::string("NA"));
    const OddsRatio o = tu_odds_ratio(tested_t(tu, binary), tested_u(tu, binary));
    put(s, count_number(o.estimate));
    put(s, count_number(o.lo));
    put(s, count_number(o.hi));
    put(s, count_number(static_cast<double>(c.score), "%.9g"));
    const double sd = std::sqrt(c.score_var);
    // A variance of 0 becomes NA instead of a division by zero; a score of 3 with variance 4 gives
    // 1.5.
    put(s, count_number(sd > 0.0 ? static_cast<double>(c.score) / sd : std::numeric_limits<double>::quiet_NaN()));
    put(s, std::to_string(c.n_carrier_trios));
    return s;
}

std::string count_columns_na()
{
    std::string s;
    for (size_t k = 0; k < sizeof names / sizeof names[0]; ++k)
        put(s, "NA");
    return s;
}
