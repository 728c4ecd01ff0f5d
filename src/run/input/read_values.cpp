/*
 * Fills a vector with one decimal number per line, where the line number gives the variant. The
 * vector gets its full size, all zeros, before the first token is read, so after a refused line
 * the later entries are still 0.
 */
#include "run/input/read_values.h"

#include "base/text/token_reader.h"

bool read_float_values(const std::string& path, int32_t count, std::vector<float>& out,
                       Error& err, size_t cap)
{
    TokenReader r;
    if (!open_tokens(r, path, err, cap))
        return false;
    out.assign(static_cast<size_t>(count), 0.0f);
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        // Value i is line i + 1: a blank or doubled line would shift every
        // later variant onto the wrong value.
        const long line = static_cast<long>(i) + 1;
        std::string_view tok;
        if (!next_token(r, tok, err)) {
            if (!err.failed())
                set_error(err, path, end_line(r), "the file ends after %d of %d values", i, count);
            ok = false;
        } else if (r.token_line != line) {
            set_error(err, path, line, "value %d: the line is blank (one value per line)",
                      i + 1);
            ok = false;
        } else if (!parse_float(tok, out[static_cast<size_t>(i)])) {
            set_error(err, path, r.token_line, "value %d: '%s' is not a decimal number", i + 1,
                      shown_token(tok).c_str());
            ok = false;
        } else if (!line_ends_here(r, err)) {
            if (!err.failed() && next_token(r, tok, err))
                set_error(err, path, line,
                          "value %d is followed by '%s' (one value per line)", i + 1,
                          shown_token(tok).c_str());
            ok = false;
        }
    }
    close_tokens(r);
    return ok;
}
