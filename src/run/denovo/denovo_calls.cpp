/*
 * Reads the call table line by line into calls, checking the field count, the header names and the
 * position. The first fault sets err with its line number and ends the reading, and calls may then
 * hold the lines before it.
 */
#include "run/denovo/denovo_calls.h"

#include "base/text/fields.h"
#include "base/text/text_lines.h"

bool read_denovo_calls(const std::string& path, std::vector<DenovoCall>& calls, Error& err)
{
    calls.clear();
    TextLines in;
    const char* const names[] = {"offspring", "chrom", "pos", "ref", "alt", "evidence"};
    bool ok = open_lines(in, path, err);
    // True until the header has been read. It starts false if the file did not open, so that
    // failure is not reported again as an empty file.
    bool header = ok;
    while (ok && next_line(in, err)) {
        if (in.fields.size() != 6) {
            set_error(err, path, in.line, "%zu fields where a line of %s has 6", in.fields.size(),
                      header ? "the header" : "calls");
            ok = false;
            break;
        }
        if (header) {
            for (size_t k = 0; k < 6 && ok; ++k)
                if (in.fields[k] != names[k]) {
                    set_error(err, path, in.line, "field %zu of the header is '%s', not %s", k + 1,
                              shown_token(in.fields[k]).c_str(), names[k]);
                    ok = false;
                }
            header = false;
            continue;
        }
        DenovoCall c;
        if (!parse_whole(in.fields[2], INT64_MAX, c.pos)) {
            set_error(err, path, in.line, "position '%s' is not a whole number",
                      shown_token(in.fields[2]).c_str());
            ok = false;
            break;
        }
        c.offspring = in.fields[0];
        c.chrom = in.fields[1];
        c.ref = in.fields[3];
        c.alt = in.fields[4];
        c.evidence = in.fields[5];
        c.line = in.line;
        calls.push_back(std::move(c));
    }
    // A failed read ends the loop just as the end of the file does; only err tells them apart.
    if (ok && err.failed())
        ok = false;
    if (ok && header) {
        set_error(err, path, 0, "is empty: no header line");
        ok = false;
    }
    close_lines(in);
    return ok;
}
