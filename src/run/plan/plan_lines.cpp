/*
 * Settles which p-value a test reports and formats the tab-separated lines for single tests and
 * for a region's omnibus. The setters work on a TestLine before test_line_text prints it.
 * set_exact_tail goes first, as the other two read the degenerate flag and p_exact it leaves. Both
 * kinds of line have 21 columns before the shared tail, so a column added to one must be added to
 * the other.
 */
#include "run/plan/plan_lines.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/counts/count_columns.h"
#include "core/exact/exact_tail.h"
#include "run/plan/plan_tests.h"
#include "run/plan/sequential_p.h"

// fmt must take exactly one double; text beyond 63 characters is cut.
std::string plan_number(const char* fmt, double v)
{
    if (std::isnan(v))
        return "NA";
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// An empty field between two tabs vanishes and shifts those after it, which matters to callers
// that pick fields by position.
std::vector<std::string> result_fields(const std::string& line)
{
    std::vector<std::string> f;
    std::istringstream in(line);
    std::string s;
    while (in >> s)
        f.push_back(s);
    return f;
}

namespace {

// The columns appended after p_minp: chrom start end p_analytic n_resamples,
// then p_exact; counts: the transmission counts' columns; then an adaptive
// run's p_resampled n_exceed rel_se (NA otherwise), last.
std::string tail_columns(const RegionPlace& place, double p_analytic, int64_t n_resamples,
                         double p_exact, const std::string& counts, double p_resampled,
                         int64_t n_exceed, double rel_se)
{
    // Negative positions mean unknown. Below, counts is joined straight after p_exact, so it must
    // bring its own leading tab.
    auto pos = [](long long v) { return v < 0 ? std::string("NA") : std::to_string(v); };
    return '\t' + (place.chrom.empty() ? std::string("NA") : place.chrom) + '\t' +
           pos(place.start) + '\t' + pos(place.end) + '\t' + plan_number("%.6e", p_analytic) +
           '\t' + std::to_string(n_resamples) + '\t' + plan_number("%.6e", p_exact) + counts +
           '\t' + plan_number("%.6e", p_resampled) + '\t' +
           (std::isnan(p_resampled) ? std::string("NA") : std::to_string(n_exceed)) + '\t' +
           plan_number("%.4f", std::isnan(p_resampled) ? p_resampled : rel_se) + '\n';
}

} // namespace

// A non-empty places needs an entry for region j, as the index is not checked.
RegionPlace plan_region_place(const RegionPlaces& places, int32_t j)
{
    return places.empty() ? RegionPlace{} : places[static_cast<size_t>(j)];
}

// A NaN e.p on a test that is not degenerate leaves p_test as it was; any other e.p replaces it.
void set_exact_tail(TestLine& t, const ExactTail& e, bool resamples_constant)
{
    t.degenerate = e.degenerate || resamples_constant;
    t.p_exact = t.degenerate ? std::nan("") : e.p;
    if (t.degenerate)
        t.p_test = std::nan("");
    else if (!std::isnan(e.p))
        t.p_test = e.p;
}

// The number of resamples is recorded even for a degenerate test, whose p-values stay as they are.
// Otherwise the exact p wins over the sequential one.
void set_adaptive_p(TestLine& t, const SequentialP& seq)
{
    t.n_resamples = seq.n_resamples;
    if (t.degenerate)
        return;
    t.p_resampled = seq.p;
    t.n_exceed = seq.n_exceed;
    t.rel_se = seq.rel_se;
    t.p_test = std::isnan(t.p_exact) ? seq.p : t.p_exact;
}

// Fills in where no exact p exists. A later set_adaptive_p would overwrite this p_test with the
// sequential p.
void set_burden_saddlepoint(TestLine& t)
{
    if (!t.degenerate && std::isnan(t.p_exact) && std::isfinite(t.p_analytic))
        t.p_test = t.p_analytic;
}

std::string test_line_text(const Region& g, const RegionPlace& place, const TestLine& t)
{
    const char* status = !t.tested ? "skipped:few_selected"
                         : t.degenerate ? "tested:degenerate"
                                        : "tested";
    std::string s = g.gene + '\t' + std::to_string(g.start_gene) + '\t' +
                    std::to_string(g.end_gene) + '\t' + t.name + '\t' + t.statistic + '\t' +
                    status + '\t' +
                    std::to_string(t.n_selected) + '\t' +
                    (t.informative < 0 ? "NA" : std::to_string(t.informative)) + '\t' +
                    std::to_string(t.mac) + '\t';
    if (t.tested) {
        // q_obs plus fields 3 to 9 of a ten-field result make eight columns, matching the eight NA
        // of an untested line.
        s += plan_number("%.9g", static_cast<double>(t.q_obs));
        // Fields 7 to 9 of a result line are its p-values.
        for (size_t k = 3; k < t.result.size(); ++k)
            s += '\t' + (t.degenerate && k >= 7 ? std::string("NA") : t.result[k]);
    } else {
        s += "NA\tNA\tNA\tNA\tNA\tNA\tNA\tNA";
    }
    // p_test and rho are printed whatever the status, so an untested line shows NA there only if
    // they are NaN. The two fixed NA hold the places of the omnibus acat and minp.
    return s + '\t' + plan_number("%.6e", t.p_test) + '\t' + plan_number("%.9g", t.rho) +
           "\tNA\tNA" +
           tail_columns(place, t.tested && !t.degenerate ? t.p_analytic : std::nan(""),
                        t.tested ? t.n_resamples : 0, t.tested ? t.p_exact : std::nan(""),
                        t.counts.empty() ? count_columns_na() : t.counts,
                        t.tested ? t.p_resampled : std::nan(""), t.n_exceed, t.rel_se);
}

std::string omnibus_line_text(const Region& g, const RegionPlace& place, bool any, double acat,
                              double minp, int64_t n_resamples, bool degenerate,
                              const SequentialP* minp_seq)
{
    // A named object, because q is a reference and must have something to bind to when no
    // sequential result applies.
    const SequentialP none;
    const SequentialP& q = minp_seq && any && !degenerate ? *minp_seq : none;
    const char* status = !any ? "skipped:few_selected" : degenerate ? "tested:degenerate" : "tested";
    // With any false nothing is cleared, so acat and minp print as passed.
    if (degenerate)
        acat = minp = std::nan("");
    // Six leading columns and thirteen NA put acat and minp in columns 20 and 21.
    return g.gene + '\t' + std::to_string(g.start_gene) + '\t' + std::to_string(g.end_gene) +
           '\t' + g.gene + "\tomnibus\t" + status +
           "\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\t" + plan_number("%.6e", acat) +
           '\t' + plan_number("%.6e", minp) +
           tail_columns(place, std::nan(""), any ? n_resamples : 0, std::nan(""),
                        count_columns_na(), q.p, q.n_exceed, q.rel_se);
}

// Expects a single bit: whatever is neither plan_vc nor plan_burden, a combination included, comes
// out as skato.
const char* plan_statistic_name(uint32_t bit)
{
    return bit == plan_vc ? "vc" : bit == plan_burden ? "burden" : "skato";
}
