/*
 * Reads the run's table, ties it to the result file and derives variant positions from it.
 * read_run_table finds the columns by their header names and turns each line into a TableEntry.
 * match_run_table then walks entries and result rows side by side and gives each row the index of
 * its entry, refusing files that disagree. positions_from_table builds a partial VariantTable from
 * the region bounds, relying on the reader having checked that variant numbers are at least 1.
 */
#include "report/run_table.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "base/text/fields.h"
#include "run/input/read_regions.h"
#include "base/text/token_reader.h"
#include "base/text/text_lines.h"

namespace {

// The values index both col_names and the at array of read_run_table, so the enum and the names
// must keep the same order. The four statistic columns must also stay adjacent: e.scale is indexed
// by the distance from c_scaled_stat.
enum Col { c_region, c_first, c_last, c_chrom, c_start, c_end, c_n_variants, c_n_selected,
           c_informative, c_mac, c_status, c_resamples, c_scaled_stat, c_scaled_df,
           c_kurtosis_stat, c_kurtosis_df, n_cols };

const char* const col_names[n_cols] = {
    "region",      "first",         "last",        "chrom",
    "start",       "end",           "n_variants",  "n_selected",
    "n_informative_trios", "selected_mac", "status", "n_resamples",
    "scaled_stat", "scaled_df",     "kurtosis_stat", "kurtosis_df"};

bool na(std::string_view s) { return s == "NA"; }

// Stores -1 for an allowed NA, which later code recognises by testing for a negative value. Where
// na_ok is false, NA is refused like other text that is not a number.
bool count_field(const TextLines& in, int col, std::string_view s, bool na_ok, long long& out,
                 Error& err)
{
    if (na_ok && na(s)) {
        out = -1;
        return true;
    }
    int64_t v = 0;
    if (!parse_whole(s, std::numeric_limits<int64_t>::max(), v)) {
        set_error(err, in.path, in.line, "column %s: '%s' is not a count%s", col_names[col],
                  shown_token(s).c_str(), na_ok ? " or NA" : "");
        return false;
    }
    out = static_cast<long long>(v);
    return true;
}

} // namespace

bool read_run_table(const std::string& path, std::vector<TableEntry>& entries, Error& err)
{
    TextLines in;
    if (!open_lines(in, path, err))
        return false;
    entries.clear();
    // Position of each required column in the header line. It is filled in when the header is
    // read, and a missing column ends the reading before a data line could use it.
    int at[n_cols];
    int at_analytic = -1;   // optional
    int at_exact = -1;      // optional
    // Set to -1 per missing column once the header is read.
    int at_counts[n_table_count_columns] = {};
    size_t width = 0;
    bool ok = true;
    bool header = true;
    while (ok && next_line(in, err)) {
        // Comment lines are skipped only before the header; after it, such a line is handled as
        // data.
        const auto& f = in.fields;
        // The run fingerprint (studydir/run_fingerprint.h) comes before the header.
        if (header && is_comment_line(in))
            continue;
        if (header) {
            header = false;
            width = f.size();
            // Columns may stand in any order and unknown ones are ignored. If a name occurs twice,
            // the later column is used.
            for (size_t k = 0; k < f.size(); ++k)
                if (f[k] == "p_analytic")
                    at_analytic = static_cast<int>(k);
                else if (f[k] == "p_exact")
                    at_exact = static_cast<int>(k);
            for (int c = 0; c < n_table_count_columns; ++c) {
                at_counts[c] = -1;
                for (size_t k = 0; k < f.size(); ++k)
                    if (f[k] == table_count_columns[c])
                        at_counts[c] = static_cast<int>(k);
            }
            for (int c = 0; c < n_cols && ok; ++c) {
                at[c] = -1;
                for (size_t k = 0; k < f.size(); ++k)
                    if (f[k] == col_names[c])
                        at[c] = static_cast<int>(k);
                // Unlike the p-value and count columns, these are required; the first one missing
                // is named in the error.
                if (at[c] < 0) {
                    set_error(err, path, in.line,
                              "not a table of orvane --table: the header has no column %s",
                              col_names[c]);
                    ok = false;
                }
            }
            continue;
        }
        // Equal width guarantees that each position taken from the header is a valid index into
        // this line.
        if (f.size() != width) {
            set_error(err, path, in.line, "%zu fields where the header has %zu", f.size(), width);
            ok = false;
            break;
        }
        auto field = [&](int c) { return f[static_cast<size_t>(at[c])]; };
        TableEntry e;
        if (field(c_region).size() > max_region_name) {
            set_error(err, path, in.line, "the region name is %zu characters long, more than %zu",
                      field(c_region).size(), max_region_name);
            ok = false;
            break;
        }
        e.name.assign(field(c_region));
        long long first = 0, last = 0;
        // The && chain stops at the first bad field, so err describes that one. Only start, end
        // and the number of informative trios may be NA; an NA elsewhere is an error.
        ok = count_field(in, c_first, field(c_first), false, first, err) &&
             count_field(in, c_last, field(c_last), false, last, err) &&
             count_field(in, c_start, field(c_start), true, e.start, err) &&
             count_field(in, c_end, field(c_end), true, e.end, err) &&
             count_field(in, c_n_variants, field(c_n_variants), false, e.n_variants, err) &&
             count_field(in, c_n_selected, field(c_n_selected), false, e.n_selected, err) &&
             count_field(in, c_informative, field(c_informative), true, e.n_informative, err) &&
             count_field(in, c_mac, field(c_mac), false, e.selected_mac, err) &&
             count_field(in, c_resamples, field(c_resamples), false, e.n_resamples, err);
        if (!ok)
            break;
        // The bounds are read as 64-bit numbers and checked here, before the casts; a value such
        // as 3000000000 would not survive the narrowing to int32_t.
        if (first < 1 || last < 1 || first > std::numeric_limits<int32_t>::max() ||
            last > std::numeric_limits<int32_t>::max()) {
            set_error(err, path, in.line, "region %s: bounds %lld and %lld are not variant numbers",
                      e.name.c_str(), first, last);
            ok = false;
            break;
        }
        e.first = static_cast<int32_t>(first);
        e.last = static_cast<int32_t>(last);
        // An NA chromosome is not stored as text, since table_has_positions and
        // positions_from_table take an empty chrom as having no position.
        if (!na(field(c_chrom)))
            e.chrom.assign(field(c_chrom));
        e.status.assign(field(c_status));
        e.line = in.line;
        // The first count column decides whether the counts are kept at all. If it is present, one
        // element is added per name in table_count_columns, in that order, with NA for a column
        // the header lacks.
        if (at_counts[0] >= 0)
            for (int c = 0; c < n_table_count_columns; ++c)
                e.counts.emplace_back(at_counts[c] < 0 ? std::string_view("NA")
                                                       : f[static_cast<size_t>(at_counts[c])]);
        // scaled_stat goes to scale[0], scaled_df to scale[1], kurtosis_stat to scale[2] and
        // kurtosis_df to scale[3], the order in which match_run_table compares them.
        for (int c = c_scaled_stat; c <= c_kurtosis_df; ++c) {
            double& v = e.scale[c - c_scaled_stat];
            if (na(field(c))) {
                v = std::numeric_limits<double>::quiet_NaN();
            } else if (!parse_double(field(c), v)) {
                set_error(err, path, in.line, "column %s: '%s' is not a number or NA",
                          col_names[c], shown_token(field(c)).c_str());
                ok = false;
                break;
            }
        }
        if (!ok)
            break;
        // The optional p-value columns.
        const std::pair<int, double*> optional[] = {{at_analytic, &e.p_analytic},
                                                    {at_exact, &e.p_exact}};
        // A column the header lacks, or a field of NA, leaves the entry's initial value in place.
        // The negated range test refuses a NaN too.
        for (const auto& [col, p] : optional) {
            if (col < 0 || !ok)
                continue;
            const std::string_view s = f[static_cast<size_t>(col)];
            if (!na(s) && (!parse_double(s, *p) || !(*p >= 0 && *p <= 1))) {
                set_error(err, path, in.line,
                          "column %s: '%s' is not a p-value (a number from 0 to 1, or NA)",
                          col == at_exact ? "p_exact" : "p_analytic", shown_token(s).c_str());
                ok = false;
            }
        }
        if (!ok)
            break;
        // A status must either count as tested or begin with "skipped:". Refusing others matters
        // because match_run_table passes over untested entries without a message.
        if (!e.tested() && e.status.rfind("skipped:", 0) != 0) {
            set_error(err, path, in.line, "column status: '%s' is neither tested nor skipped:...",
                      shown_token(field(c_status)).c_str());
            ok = false;
            break;
        }
        entries.push_back(std::move(e));
    }
    close_lines(in);
    // header is still true when no line other than comments was found. Unlike an empty result
    // file, such a table is an error.
    if (ok && !err.failed() && header) {
        set_error(err, path, 0, "is empty: a table of orvane --table starts with its header");
        ok = false;
    }
    // A failed read ends the loop without clearing ok, so err is checked as well.
    return ok && !err.failed();
}

// Pairs the k-th result row with the k-th tested entry, so both files must list the regions in the
// same order. With entries tested, skipped, tested and two rows, entry_of becomes {0, 2}. On
// success it has as many elements as rows; on failure it may be partly filled.
bool match_run_table(const std::vector<ResultRow>& rows, const std::vector<TableEntry>& entries,
                     const std::string& table_path, std::vector<size_t>& entry_of, Error& err)
{
    entry_of.clear();
    size_t r = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
        const TableEntry& e = entries[k];
        if (!e.tested())
            continue;
        // Checked before rows[r] is read, since the table may have more tested regions than the
        // result file has lines.
        if (r >= rows.size()) {
            set_error(err, table_path, e.line,
                      "region %s is tested, but the result file has only %zu lines: not the "
                      "files of one run",
                      e.name.c_str(), rows.size());
            return false;
        }
        const ResultRow& row = rows[r];
        if (row.name != e.name || row.first != e.first || row.last != e.last) {
            set_error(err, table_path, e.line,
                      "tested region %s %d %d, but line %zu of the result file is %s %d %d: not "
                      "the files of one run",
                      e.name.c_str(), e.first, e.last, r + 1, row.name.c_str(), row.first,
                      row.last);
            return false;
        }
        // The same statistic and scales: a table of another run over the
        // same regions (the other statistic, other settings) differs here.
        const double in_result[4] = {row.scaled_stat, row.scaled_df, row.kurtosis_stat,
                                     row.kurtosis_df};
        for (int c = 0; c < 4; ++c) {
            const double t = e.scale[c], v = in_result[c];
            // NA in the table agrees with any value that is not finite in the result file, so NA
            // against nan passes and NA against 3.2 does not. Other values must be exactly equal,
            // without a tolerance.
            if (std::isnan(t) ? std::isfinite(v) : t != v) {
                set_error(err, table_path, e.line,
                          "region %s: column %s is %s, line %zu of the result file has %s: not "
                          "the files of one run",
                          e.name.c_str(), col_names[c_scaled_stat + c],
                          std::isnan(t) ? "NA" : std::to_string(t).c_str(), r + 1,
                          std::to_string(v).c_str());
                return false;
            }
        }
        entry_of.push_back(k);
        ++r;
    }
    // The loop ends with the entries, so rows left over at this point have no tested region in the
    // table.
    if (r < rows.size()) {
        set_error(err, table_path, 0,
                  "has %zu tested regions, the result file %zu lines: not the files of one run", r,
                  rows.size());
        return false;
    }
    return true;
}

bool positions_from_table(const std::vector<TableEntry>& entries, const std::string& table_path,
                          VariantTable& out, Error& err)
{
    // Starts from an empty table, so that nothing from an earlier use of out counts as already
    // placed.
    out = VariantTable{};
    std::unordered_map<std::string, int32_t> chrom_index;
    // Records the position of variant q, numbered from 1, and fails if the variant was placed
    // elsewhere before. Regions may share a variant, so the same position given again is accepted.
    auto place = [&](size_t line, int32_t q, const std::string& chrom, long long pos) {
        const size_t at = static_cast<size_t>(q - 1);
        // Chromosomes are numbered by first appearance: 2, 2, X get 0, 0, 1. The index is taken
        // before the name is appended, so it equals the name's place in out.chroms.
        auto [it, added] = chrom_index.try_emplace(chrom, static_cast<int32_t>(out.chroms.size()));
        if (added)
            out.chroms.push_back(chrom);
        // The three arrays grow together to keep one index for all. Chromosome -1 marks a variant
        // not placed yet: if variant 5 comes first, slots 0 to 3 are -1 until a region bound fills
        // them, and those of variants that bound no region stay so.
        if (at >= out.chrom.size()) {
            out.chrom.resize(at + 1, -1);
            out.pos.resize(at + 1, 0);
            out.id.resize(at + 1);
        }
        if (out.chrom[at] >= 0 && (out.chrom[at] != it->second || out.pos[at] != pos)) {
            set_error(err, table_path, static_cast<long>(line),
                      "variant %d is at %s:%lld here and at %s:%lld before", q,
                      chrom.c_str(), pos, out.chroms[static_cast<size_t>(out.chrom[at])].c_str(),
                      out.pos[at]);
            return false;
        }
        out.chrom[at] = it->second;
        out.pos[at] = pos;
        return true;
    };
    for (size_t k = 0; k < entries.size(); ++k) {
        const TableEntry& e = entries[k];
        // Entries without a position are passed over, not refused. Skipped regions that have one
        // are placed as well, since the status is not looked at.
        if (e.chrom.empty() || e.start < 0)
            continue;
        if (!place(k + 2, e.first, e.chrom, e.start))
            return false;
        // An end on the chromosome of the start; NA when the last variant lies elsewhere.
        if (e.end >= 0 && !place(k + 2, e.last, e.chrom, e.end))
            return false;
    }
    return true;
}
