#include "report/tests_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "base/text/fields.h"
#include "run/input/read_regions.h"
#include "base/text/text_lines.h"

namespace {

enum Col { c_region, c_first, c_last, c_test, c_statistic, c_status, c_n_selected, c_p_test,
           c_p_acat, c_p_minp, n_cols };

const char* const col_names[n_cols] = {"region", "first",      "last",   "test",
                                       "statistic", "status", "n_selected", "p_test",
                                       "p_acat", "p_minp"};

struct Reader {
    TextLines in;
    int at[n_cols] = {};
    int n_resamples_at = -1;  // the optional column n_resamples (older files lack it)
    size_t width = 0;
    std::string_view field(int c) const { return in.fields[static_cast<size_t>(at[c])]; }
};

bool p_field(const Reader& r, int c, double& out, Error& err)
{
    const std::string_view s = r.field(c);
    if (s == "NA") {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (!parse_double(s, out) || !(out >= 0 && out <= 1)) {
        set_error(err, r.in.path, r.in.line,
                  "column %s: '%s' is not a p-value (a number from 0 to 1, or NA)",
                  col_names[c], shown_token(s).c_str());
        return false;
    }
    return true;
}

bool bound_field(const Reader& r, int c, int32_t& out, Error& err)
{
    int64_t v = 0;
    if (!parse_whole(r.field(c), std::numeric_limits<int32_t>::max(), v) || v < 1) {
        set_error(err, r.in.path, r.in.line, "column %s: '%s' is not a variant number",
                  col_names[c], shown_token(r.field(c)).c_str());
        return false;
    }
    out = static_cast<int32_t>(v);
    return true;
}

bool read_header(Reader& r, Error& err)
{
    const auto& f = r.in.fields;
    r.width = f.size();
    for (int c = 0; c < n_cols; ++c) {
        r.at[c] = -1;
        for (size_t k = 0; k < f.size(); ++k)
            if (f[k] == col_names[c])
                r.at[c] = static_cast<int>(k);
        if (r.at[c] < 0) {
            set_error(err, r.in.path, r.in.line,
                      "not a tests.tsv of orvane --study with a test plan: the header has no "
                      "column %s",
                      col_names[c]);
            return false;
        }
    }
    for (size_t k = 0; k < f.size(); ++k)
        if (f[k] == "n_resamples")
            r.n_resamples_at = static_cast<int>(k);
    return true;
}

// The region being read: its test lines so far.
struct Open {
    bool any = false;
    OmnibusRow row;
    std::vector<std::string> names;   // MASK.BIN statistic per test line
};

bool test_line(const Reader& r, Open& open, TestsTable& t, Error& err)
{
    const std::string_view region = r.field(c_region);
    const std::string_view test = r.field(c_test);
    const std::string_view stat = r.field(c_statistic);
    const std::string_view status = r.field(c_status);
    if (stat != "vc" && stat != "burden" && stat != "skato") {
        set_error(err, r.in.path, r.in.line,
                  "column statistic: '%s' is not vc, burden, skato or omnibus",
                  shown_token(stat).c_str());
        return false;
    }
    if (test.size() <= region.size() + 1 || test.substr(0, region.size()) != region ||
        test[region.size()] != '.') {
        set_error(err, r.in.path, r.in.line,
                  "column test: '%s' is not named REGION.MASK.BIN after its region %s",
                  shown_token(test).c_str(), shown_token(region).c_str());
        return false;
    }
    int32_t first = 0, last = 0;
    if (!bound_field(r, c_first, first, err) || !bound_field(r, c_last, last, err))
        return false;
    if (open.any && (open.row.name != region || open.row.first != first || open.row.last != last)) {
        set_error(err, r.in.path, r.in.line,
                  "a test of region %s %d %d, but the tests of %s %d %d have had no omnibus "
                  "line yet",
                  shown_token(region).c_str(), first, last, open.row.name.c_str(),
                  open.row.first, open.row.last);
        return false;
    }
    if (!open.any) {
        open.any = true;
        open.row = OmnibusRow{};
        open.row.name.assign(region);
        open.row.first = first;
        open.row.last = last;
        open.names.clear();
    }
    // A degenerate test was tested but has no p-value: counted apart.
    const bool degenerate = status == "tested:degenerate";
    const bool tested = status == "tested" || degenerate;
    if (!tested && status.substr(0, 8) != "skipped:") {
        set_error(err, r.in.path, r.in.line, "column status: '%s' is neither tested nor skipped:...",
                  shown_token(status).c_str());
        return false;
    }
    int64_t n_selected = 0;
    if (!parse_whole(r.field(c_n_selected), std::numeric_limits<int64_t>::max(), n_selected)) {
        set_error(err, r.in.path, r.in.line, "column n_selected: '%s' is not a count",
                  shown_token(r.field(c_n_selected)).c_str());
        return false;
    }
    double p = 0;
    if (!p_field(r, c_p_test, p, err))
        return false;
    OmnibusRow& o = open.row;
    ++o.n_tests;
    o.n_tested += tested;
    o.n_degenerate += degenerate;
    (degenerate ? t.lines_degenerate : tested ? t.lines_tested : t.lines_skipped) += 1;
    // Strictly smaller: the first of equal p-values drives.
    if (tested && p == p && !(o.best_p <= p)) {
        o.best_p = p;
        o.best_test.assign(test);
        o.best_statistic.assign(stat);
        o.best_n_selected = static_cast<long long>(n_selected);
    }
    open.names.push_back(std::string(test.substr(region.size() + 1)) + ' ' + std::string(stat));
    return true;
}

bool omnibus_line(const Reader& r, Open& open, TestsTable& t, Error& err)
{
    const std::string_view region = r.field(c_region);
    if (!open.any || open.row.name != region) {
        set_error(err, r.in.path, r.in.line, "the omnibus line of region %s follows no test of it",
                  shown_token(region).c_str());
        return false;
    }
    OmnibusRow& o = open.row;
    int32_t first = 0, last = 0;
    if (!bound_field(r, c_first, first, err) || !bound_field(r, c_last, last, err))
        return false;
    if (first != o.first || last != o.last || r.field(c_test) != region) {
        set_error(err, r.in.path, r.in.line,
                  "the omnibus line of region %s is not that of its tests (%s %d %d)",
                  o.name.c_str(), o.name.c_str(), o.first, o.last);
        return false;
    }
    const std::string_view status = r.field(c_status);
    o.line = r.in.line;
    // tested:degenerate when each of its tested tests is.
    o.tested = status == "tested" || status == "tested:degenerate";
    if (o.tested != (o.n_tested > 0) ||
        (status == "tested:degenerate") != (o.n_tested > 0 && o.n_degenerate == o.n_tested)) {
        set_error(err, r.in.path, r.in.line,
                  "the omnibus line of region %s says '%s', but %zu of its %zu tests were tested",
                  o.name.c_str(), shown_token(status).c_str(), o.n_tested, o.n_tests);
        return false;
    }
    if (!p_field(r, c_p_acat, o.p_acat, err) || !p_field(r, c_p_minp, o.p_minp, err))
        return false;
    if (r.n_resamples_at >= 0 && o.tested) {
        int64_t n = 0;
        const std::string_view s = r.in.fields[static_cast<size_t>(r.n_resamples_at)];
        if (!parse_whole(s, std::numeric_limits<int32_t>::max(), n)) {
            set_error(err, r.in.path, r.in.line, "column n_resamples: '%s' is not a count",
                      shown_token(s).c_str());
            return false;
        }
        t.resamples_lo = t.resamples_lo < 0 ? n : std::min(t.resamples_lo, n);
        t.resamples_hi = std::max(t.resamples_hi, n);
    }
    if (t.regions.empty()) {
        t.test_names = open.names;
        for (const std::string& n : open.names)
            t.statistics.push_back(n.substr(n.rfind(' ') + 1));
    } else if (open.names != t.test_names) {
        set_error(err, r.in.path, r.in.line,
                  open.names.size() != t.test_names.size()
                      ? "region %s has %zu test lines, the first region %zu: not the lines of one "
                        "test plan"
                      : "region %s has other tests than the first region (%zu of them): not the "
                        "lines of one test plan",
                  o.name.c_str(), open.names.size(), t.test_names.size());
        return false;
    }
    t.regions.push_back(std::move(o));
    open.any = false;
    return true;
}

} // namespace

bool read_tests_table(const std::string& path, TestsTable& table, Error& err)
{
    Reader r;
    if (!open_lines(r.in, path, err))
        return false;
    table = TestsTable{};
    Open open;
    bool ok = true;
    bool header = true;
    while (ok && next_line(r.in, err)) {
        // The run fingerprint (studydir/run_fingerprint.h) comes before the header.
        if (header && is_comment_line(r.in))
            continue;
        if (header) {
            header = false;
            ok = read_header(r, err);
            continue;
        }
        if (r.in.fields.size() != r.width) {
            set_error(err, path, r.in.line, "%zu fields where the header has %zu",
                      r.in.fields.size(), r.width);
            ok = false;
            break;
        }
        if (r.field(c_region).size() > max_region_name) {
            set_error(err, path, r.in.line, "the region name is %zu characters long, more than %zu",
                      r.field(c_region).size(), max_region_name);
            ok = false;
            break;
        }
        ok = r.field(c_statistic) == "omnibus" ? omnibus_line(r, open, table, err)
                                               : test_line(r, open, table, err);
    }
    const long last_line = r.in.line;
    close_lines(r.in);
    if (!ok || err.failed())
        return false;
    if (header) {
        // A file of comment lines alone names its last line, as other errors do.
        if (last_line > 0)
            set_error(err, path, last_line, "the file ends before its header: a tests.tsv starts with its header");
        else
            set_error(err, path, 0, "is empty: a tests.tsv starts with its header");
        return false;
    }
    if (open.any) {
        set_error(err, path, last_line,
                  "the tests of region %s have no omnibus line: the file ends early",
                  open.row.name.c_str());
        return false;
    }
    return true;
}

std::vector<size_t> rank_by_acat(const TestsTable& table, size_t count)
{
    // (key, index) pairs are distinct, so a partial sort keeps file order among ties.
    std::vector<std::pair<double, size_t>> keys(table.regions.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        const double p = table.regions[k].p_acat;
        keys[k] = {std::isnan(p) ? HUGE_VAL : p, k};
    }
    const size_t n = std::min(count, keys.size());
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n), keys.end());
    std::vector<size_t> order(n);
    for (size_t k = 0; k < n; ++k)
        order[k] = keys[k].second;
    return order;
}
