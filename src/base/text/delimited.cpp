/*
 * Picks a table's separator from its header and cuts a line into fields in one pass from left to
 * right. Each turn of the loop reads one field, quoted or plain, and stops at the separator or the
 * line's end; a malformed quote ends the split with the fields so far kept.
 */
#include "base/text/delimited.h"

char delimiter_of(std::string_view header)
{
    return header.find('\t') != std::string_view::npos ? '\t' : ',';
}

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

bool split_delimited(std::string_view line, char sep, std::vector<std::string>& fields, std::string& why)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    size_t used = 0;
    size_t i = 0;
    for (;;) {
        // Strings from an earlier line are reused with their capacity; the resize at each exit
        // drops those beyond used.
        if (used == fields.size())
            fields.emplace_back();
        std::string& f = fields[used++];
        f.clear();
        // A tab is also a blank, so without the test for sep an empty field in a tab table would
        // be swallowed.
        while (i < line.size() && line[i] != sep && is_blank(line[i]))
            ++i;
        if (i < line.size() && line[i] == '"') {
            const size_t open = i++;
            for (;;) {
                if (i >= line.size()) {
                    why = "the quote opened at character " + std::to_string(open + 1) + " is not closed";
                    fields.resize(used);
                    return false;
                }
                if (line[i] == '"') {
                    // A doubled quote stands for one: "a""b" gives a"b.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        f += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                f += line[i++];
            }
            while (i < line.size() && line[i] != sep && is_blank(line[i]))
                ++i;
            if (i < line.size() && line[i] != sep) {
                why = "text after the closing quote at character " + std::to_string(i + 1);
                fields.resize(used);
                return false;
            }
        } else {
            const size_t start = i;
            while (i < line.size() && line[i] != sep)
                ++i;
            size_t end = i;
            while (end > start && is_blank(line[end - 1]) && line[end - 1] != sep)
                --end;
            f.assign(line.substr(start, end - start));
        }
        // Checked before stepping over the separator, so "a," gives two fields, the second empty,
        // and an empty line gives one.
        if (i >= line.size())
            break;
        ++i;   // the separator
    }
    fields.resize(used);
    return true;
}
