/*
 * Reads named variant ranges into a vector, one region per line, and stops at the first line that
 * breaks the shape. The tokenizer runs on across line ends, so the line number of each token is
 * compared with the region's own number; that test is what ties tokens to lines. Regions are
 * appended in file order, so the region of line j sits at index j - 1. Lines after the first count
 * of them are not looked at.
 */
#include "run/input/read_regions.h"

#include "base/text/token_reader.h"

namespace {

// The three fields of a region line.
void refuse_field_count(TokenReader& r, int32_t j, int fields, Error& err)
{
    set_error(err, r.path, j, "region %d: the line holds %d field%s, not three (name, first "
              "and last variant)", j, fields, fields == 1 ? "" : "s");
}

// Reads one bound of region j into out. A token found on a later line means that line j ended
// early, after one field when the first bound was due and after two when the last was; the test on
// which[0] picks the number, so which must be "first" or "last". out is written before the range
// test and can hold a refused value.
bool read_bound(TokenReader& r, int32_t j, int32_t count, int32_t n_variants, const char* which,
                int32_t& out, Error& err)
{
    std::string_view tok;
    if (!next_token(r, tok, err)) {
        // Without an error set, a false return from next_token means the end of the file; with
        // one, the message is already there and must not be overwritten.
        if (!err.failed())
            set_error(err, r.path, end_line(r),
                      "the file ends in region %d of %d, before its %s variant", j, count, which);
        return false;
    }
    if (r.token_line != j) {
        refuse_field_count(r, j, which[0] == 'f' ? 1 : 2, err);
        return false;
    }
    if (!parse_int32(tok, out)) {
        set_error(err, r.path, r.token_line,
                  "region %d: '%s' is not an integer %s variant number", j,
                  shown_token(tok).c_str(), which);
        return false;
    }
    if (out < 1 || out > n_variants) {
        set_error(err, r.path, r.token_line,
                  "region %d: %s variant %d is outside 1 to %d, the number of variants", j,
                  which, out, n_variants);
        return false;
    }
    return true;
}

} // namespace

bool read_region_file(const std::string& path, int32_t count, int32_t n_variants,
                      std::vector<Region>& regions, Error& err, size_t cap)
{
    TokenReader r;
    if (!open_tokens(r, path, err, cap))
        return false;
    // Grown as regions are read: a file of blank lines has a large count but
    // holds nothing, and must fail on its first line, not on memory.
    regions.clear();
    regions.reserve(static_cast<size_t>(count < 4096 ? count : 4096));
    bool ok = true;
    for (int32_t j = 1; j <= count && ok; ++j) {
        // Appended before it is checked, so after a failure the refused region is still the last
        // entry.
        Region& g = regions.emplace_back();
        std::string_view tok;
        if (!next_token(r, tok, err)) {
            if (!err.failed())
                set_error(err, path, end_line(r), "the file ends after %d of %d regions", j - 1,
                          count);
            ok = false;
            break;
        }
        // Region j is line j: a blank line would shift every later region.
        if (r.token_line != j) {
            set_error(err, path, j, "region %d: the line is blank (one region per line)", j);
            ok = false;
            break;
        }
        if (tok.size() > max_region_name) {
            set_error(err, path, r.token_line,
                      "region %d: the name is %zu characters long, more than %zu", j, tok.size(),
                      max_region_name);
            ok = false;
            break;
        }
        // Names are printed as C strings: a NUL byte would silently cut them.
        if (const size_t nul = tok.find('\0'); nul != std::string_view::npos) {
            set_error(err, path, r.token_line,
                      "region %d: the name '%s' holds a NUL byte at character %zu", j,
                      shown_token(tok).c_str(), nul + 1);
            ok = false;
            break;
        }
        g.gene.assign(tok);
        ok = read_bound(r, j, count, n_variants, "first", g.start_gene, err) &&
             read_bound(r, j, count, n_variants, "last", g.end_gene, err);
        // The extra fields are counted for the message: "g 1 5 7 8" starts from 3, skips 7 and 8,
        // and is refused as holding 5 fields.
        if (ok && !line_ends_here(r, err)) {
            int fields = 3;
            while (!err.failed() && !line_ends_here(r, err) && skip_token(r, err))
                ++fields;
            if (!err.failed())
                refuse_field_count(r, j, fields, err);
            ok = false;
        }
    }
    close_tokens(r);
    return ok;
}
