/*
 * Loads chosen numeric columns of a per-individual text table into memory. read_text_table calls a
 * lambda with each line's fields; the first call checks the header and settles which field indexes
 * to read, and later calls each append one row. The two phases share header_fields, columns and
 * line_of, captured by reference. A bad line sets err and returns false, and the rows before it
 * stay in the table, so its contents are for use only after success.
 */
#include "prepare/trait/sample_table.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "base/text/fields.h"
#include "base/text/table_lines.h"

namespace {

// Compares without regard to ASCII case by clearing bit 0x20, which turns 'f' (0x66) into 'F'
// (0x46); word must therefore be given in capitals. One leading '#' is dropped, so "#fid" matches
// "FID".
bool header_word(std::string_view field, const char* word)
{
    if (!field.empty() && field[0] == '#')
        field.remove_prefix(1);
    if (field.size() != std::strlen(word))
        return false;
    for (size_t i = 0; i < field.size(); ++i)
        if ((field[i] & ~0x20) != word[i])
            return false;
    return true;
}

// A finite decimal number, the whole token.
bool parse_value(std::string_view tok, double& out)
{
    return parse_double(tok, out) && std::isfinite(out);
}

} // namespace

// Compares the text, not the number: "-9.0" does not count as missing, nor does "na".
bool value_missing(const std::string& text) { return text == "NA" || text == "-9"; }

bool read_sample_table(const std::string& path, const std::vector<std::string>& wanted,
                       SampleTable& table, Error& err)
{
    table = SampleTable{};
    table.path = path;
    std::vector<size_t> columns;  // field index of each column read
    // Doubles as the state of the read: 0 until a header has been accepted, then its field count,
    // which is at least 3.
    size_t header_fields = 0;
    std::unordered_map<std::string, long> line_of;
    const bool read = read_text_table(path, err, [&](const TextLine& line) {
        const std::vector<std::string_view>& fields = line.fields;
        const long number = line.number;
        if (header_fields == 0) {
            if (fields.size() < 2 || !header_word(fields[0], "FID") ||
                !header_word(fields[1], "IID")) {
                set_error(err, path, number,
                          "no header: the first line must be FID IID and the column names "
                          "(it begins '%s')",
                          shown_token(fields[0]).c_str());
                return false;
            }
            if (fields.size() == 2) {
                set_error(err, path, number, "the header names no column after FID IID");
                return false;
            }
            // One pass with a hash set: tables of a million columns exist.
            std::unordered_map<std::string_view, size_t> column_at;
            // The keys are views of the header line's text, so the map must not outlive this call.
            // Duplicates are refused across the whole header, including columns that were not
            // asked for.
            column_at.reserve(fields.size());
            for (size_t i = 2; i < fields.size(); ++i)
                if (!column_at.emplace(fields[i], i).second) {
                    set_error(err, path, number, "column '%s' is named twice in the header",
                              shown_token(fields[i]).c_str());
                    return false;
                }
            header_fields = fields.size();
            if (wanted.empty())
                for (size_t i = 2; i < fields.size(); ++i)
                    columns.push_back(i);
            for (const std::string& w : wanted) {
                const auto found = column_at.find(w);
                // 0 can stand for "not found" because the map holds only indexes from 2 up; 0 and
                // 1 are FID and IID.
                const size_t at = found == column_at.end() ? 0 : found->second;
                if (at == 0) {
                    std::string have;
                    // Lists at most ten names, fields 2 to 11. A header of 13 fields has eleven,
                    // so ten are shown, followed by ", ...".
                    for (size_t i = 2; i < fields.size() && i < 12; ++i)
                        have += (i > 2 ? ", " : "") + shown_token(fields[i]);
                    set_error(err, path, number, "no column '%s' in the header (it has %s%s)",
                              shown_token(w).c_str(), have.c_str(),
                              fields.size() > 12 ? ", ..." : "");
                    return false;
                }
                columns.push_back(at);
            }
            // Copies the names out of the line. names[k], columns[k] and entry k of each row
            // describe the same column, in the order of wanted rather than of the file.
            for (size_t c : columns)
                table.names.emplace_back(fields[c]);
            return true;
        }
        // Checked before a field is indexed: it guarantees that fields[1] and every
        // fields[columns[k]] below exist.
        if (fields.size() != header_fields) {
            set_error(err, path, number, "%zu fields; the header has %zu", fields.size(),
                      header_fields);
            return false;
        }
        const std::string iid(fields[1]);
        // The IID alone is the key, so the same IID under two FIDs is refused as well. A failed
        // emplace leaves the old entry, and it->second is the line where the IID first stood.
        const auto [it, fresh] = line_of.emplace(iid, number);
        if (!fresh) {
            set_error(err, path, number, "individual '%s' (IID) is also on line %ld",
                      shown_token(iid).c_str(), it->second);
            return false;
        }
        // The row is built aside and appended only once every column has parsed, so fid, iid,
        // line, values and text keep equal lengths and share one row index.
        std::vector<double> values;
        std::vector<std::string> text;
        for (size_t k = 0; k < columns.size(); ++k) {
            const std::string t(fields[columns[k]]);
            double v = std::nan("");
            // Missing text is not parsed and leaves v as NaN. parse_value refuses non-finite
            // numbers, so a NaN in values can only mean missing, which later code relies on.
            if (!value_missing(t) && !parse_value(t, v)) {
                set_error(err, path, number,
                          "column %s of '%s': '%s' is not a number (NA or -9: missing)",
                          shown_token(table.names[k]).c_str(), shown_token(iid).c_str(),
                          shown_token(t).c_str());
                return false;
            }
            values.push_back(v);
            text.push_back(t);
        }
        table.fid.emplace_back(fields[0]);
        table.iid.push_back(iid);
        table.line.push_back(number);
        table.values.push_back(std::move(values));
        table.text.push_back(std::move(text));
        return true;
    });
    if (!read)
        return false;
    // Reached when the read succeeded without passing on a line. A header with no rows after it is
    // accepted and gives an empty table.
    if (header_fields == 0) {
        set_error(err, path, 0, "empty: no header line (FID IID and the column names)");
        return false;
    }
    return true;
}
