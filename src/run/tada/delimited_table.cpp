/*
 * Reads comma- or tab-separated tables record by record through one DelimitedReader and checks
 * their header and fields. read_header must come first, since it opens the file and fixes the
 * separator that later next_record calls reuse. The header names are then indexed before the next
 * record overwrites r.fields. The value checks use the reader's current path and line for their
 * messages.
 */
#include "run/tada/delimited_table.h"

#include <cmath>
#include <cstring>

#include "base/text/delimited.h"
#include "base/text/fields.h"

// The next line that is not blank (and, before the header, no '#' comment).
bool next_record(DelimitedReader& r, bool header, Error& err)
{
    while (next_line(r.in, err)) {
        if (r.in.fields.empty() || (header && is_comment_line(r.in)))
            continue;
        // The fields of r.in serve only the blank and comment tests; the record itself is split
        // from the raw text, where quotes and empty fields still count.
        const std::string_view line(r.in.buf, std::strlen(r.in.buf));
        if (header)
            r.sep = delimiter_of(line);
        if (!split_delimited(line, r.sep, r.fields, r.why)) {
            set_error(err, r.in.path, r.in.line, "%s", r.why.c_str());
            return false;
        }
        return true;
    }
    // False means either the end of the file or a failure, so callers must look at err afterwards.
    return false;
}

bool read_header(DelimitedReader& r, const std::string& path, Error& err)
{
    if (!open_lines(r.in, path, err))
        return false;
    if (next_record(r, true, err))
        return true;
    if (!err.failed())
        set_error(err, path, 0, "is empty: no header line");
    return false;
}

// Column name -> index; a name twice is refused.
bool index_columns(const DelimitedReader& r, std::unordered_map<std::string, size_t>& at, Error& err)
{
    // The map is not cleared here: a name left from another header would count as a repeat.
    for (size_t i = 0; i < r.fields.size(); ++i)
        if (!at.emplace(r.fields[i], i).second) {
            set_error(err, r.in.path, r.in.line, "column '%s' is named twice", shown_token(r.fields[i]).c_str());
            return false;
        }
    return true;
}

bool column(const DelimitedReader& r, const std::unordered_map<std::string, size_t>& at, const std::string& name,
            size_t& index, Error& err)
{
    const auto it = at.find(name);
    if (it == at.end()) {
        set_error(err, r.in.path, r.in.line, "the header has no column '%s'", shown_token(name).c_str());
        return false;
    }
    index = it->second;
    return true;
}

bool field_count(const DelimitedReader& r, size_t want, Error& err)
{
    // This has to pass before a record is read by column index, because the value checks below do
    // not test the index.
    if (r.fields.size() == want)
        return true;
    set_error(err, r.in.path, r.in.line, "%zu fields where the header has %zu", r.fields.size(), want);
    return false;
}

bool positive(const DelimitedReader& r, size_t index, const char* name, double& out, Error& err)
{
    const std::string& f = r.fields[index];
    // The finite test is needed because infinity would pass the comparison with 0.
    if (parse_double(f, out) && std::isfinite(out) && out > 0)
        return true;
    set_error(err, r.in.path, r.in.line, "%s '%s' is not a number above 0", name, shown_token(f).c_str());
    return false;
}

bool count_value(const DelimitedReader& r, size_t index, const std::string& name, double& out, Error& err)
{
    const std::string& f = r.fields[index];
    // Up to 1e15, below 2^53, a double holds each whole number exactly, so the floor test is
    // reliable: 3 equals its floor, 2.5 does not equal 2.
    if (parse_double(f, out) && std::isfinite(out) && out >= 0 && out <= 1e15 && out == std::floor(out))
        return true;
    set_error(err, r.in.path, r.in.line, "%s '%s' is not a count (a whole number, 0 or more)", name.c_str(),
              shown_token(f).c_str());
    return false;
}

