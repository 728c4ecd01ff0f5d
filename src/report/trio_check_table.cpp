#include "report/trio_check_table.h"

#include <cmath>
#include <cstdint>

#include "base/text/fields.h"
#include "base/text/text_lines.h"

namespace {

const char* const needed[] = {"fid",         "offspring",   "father",    "mother",
                              "mendel_errors", "called_variants", "error_rate", "ibs0_father",
                              "ibs0_mother", "father_ok",   "mother_ok", "sex_ok", "status"};
constexpr size_t n_needed = sizeof needed / sizeof needed[0];

bool share(std::string_view s, double& out)
{
    if (s == "NA") {
        out = std::nan("");
        return true;
    }
    return parse_double(s, out) && out >= 0 && out <= 1;
}

bool verdict(std::string_view s) { return s == "yes" || s == "no" || s == "NA"; }

} // namespace

bool read_trio_checks(const std::string& path, std::vector<TrioCheckRow>& rows, Error& err)
{
    rows.clear();
    TextLines in;
    if (!open_lines(in, path, err))
        return false;
    struct Closer {
        TextLines& in;
        ~Closer() { close_lines(in); }
    } closer{in};
    size_t at[n_needed];
    size_t columns = 0;
    while (next_line(in, err)) {
        const auto& f = in.fields;
        if (f.empty())
            continue;
        if (columns == 0) {
            for (size_t k = 0; k < n_needed; ++k) {
                at[k] = f.size();
                for (size_t i = 0; i < f.size(); ++i)
                    if (f[i] == needed[k])
                        at[k] = i;
                if (at[k] == f.size()) {
                    set_error(err, path, in.line,
                              "no column '%s' in the header: not a trio_checks.tsv of "
                              "orvane-prepare",
                              needed[k]);
                    return false;
                }
            }
            columns = f.size();
            continue;
        }
        if (f.size() != columns) {
            set_error(err, path, in.line, "%zu fields; the header has %zu", f.size(), columns);
            return false;
        }
        TrioCheckRow r;
        r.fid = f[at[0]];
        r.offspring = f[at[1]];
        r.father = f[at[2]];
        r.mother = f[at[3]];
        constexpr int64_t most = int64_t{1} << 62;
        if (!parse_whole(f[at[4]], most, r.errors) || !parse_whole(f[at[5]], most, r.called)) {
            set_error(err, path, in.line, "the error counts '%s' and '%s' are not counts",
                      shown_token(f[at[4]]).c_str(), shown_token(f[at[5]]).c_str());
            return false;
        }
        for (size_t k : {size_t{6}, size_t{7}, size_t{8}}) {
            double& v = k == 6 ? r.error_rate : k == 7 ? r.ibs0_father : r.ibs0_mother;
            if (!share(f[at[k]], v)) {
                set_error(err, path, in.line, "%s '%s' is not a share from 0 to 1 (or NA)",
                          needed[k], shown_token(f[at[k]]).c_str());
                return false;
            }
        }
        for (size_t k : {size_t{9}, size_t{10}, size_t{11}})
            if (!verdict(f[at[k]])) {
                set_error(err, path, in.line, "%s '%s' is not yes, no or NA", needed[k],
                          shown_token(f[at[k]]).c_str());
                return false;
            }
        r.father_ok = f[at[9]];
        r.mother_ok = f[at[10]];
        r.sex_ok = f[at[11]];
        r.status = f[at[12]];
        rows.push_back(std::move(r));
    }
    if (err.failed())
        return false;
    if (columns == 0) {
        set_error(err, path, 0, "empty: no header line");
        return false;
    }
    return true;
}
