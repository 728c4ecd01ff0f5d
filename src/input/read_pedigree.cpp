/*
 * Reads one trio as three consecutive records, offspring, first parent and second parent, each
 * with six leading columns and then nall genotype codes. Only the offspring's sixth column, the
 * phenotype, is parsed. Fields are taken token by token, so line ends merely separate them and are
 * counted for the messages. On failure the output arrays may be partly filled.
 */
#include "input/read_pedigree.h"

#include <string>

const char* member_name(int member)
{
    static const char* const names[] = {"offspring", "first parent", "second parent"};
    // member must be 0 to 2; it is not checked.
    return names[member];
}

namespace {

// Skips the leading columns of a record; false (with err set) when the
// file ends first.
bool skip_columns(TokenReader& r, int count, int32_t trio, int member, long& start_line,
                  Error& err)
{
    for (int i = 0; i < count; ++i) {
        // A false return without an error set means the input ended, and only then is a message
        // added here.
        if (!skip_token(r, err)) {
            if (!err.failed())
                set_error(err, r.path, end_line(r),
                          "the file ends in trio %d, %s record, before column %d", trio,
                          member_name(member), i + 1);
            return false;
        }
        // A record may span lines, so the line of its first column stands for it.
        if (i == 0)
            start_line = r.token_line;
    }
    return true;
}

bool read_codes(TokenReader& r, int32_t nall, int32_t* out, int32_t trio, int member,
                Error& err)
{
    int32_t q = 0;
    while (q < nall) {
        // Fast lane for the usual layout: one digit, then white space.
        char* p = r.pos;
        char* const e = r.end;
        long line = r.line;
        // Two bytes are needed, as a digit counts as a whole token only if white space follows. A
        // digit at the very end of the buffer is left to next_token.
        while (q < nall && e - p >= 2) {
            unsigned char c = static_cast<unsigned char>(p[0]);
            if (is_token_space(c)) {
                line += c == '\n';
                // Unsigned subtraction wraps characters below '0' to large values, so one
                // comparison tests both ends.
                ++p;
            } else if (c - unsigned{'0'} <= 9 && is_token_space(static_cast<unsigned char>(p[1]))) {
                out[q++] = static_cast<int32_t>(c - unsigned{'0'});
                // Steps over the digit alone; the next turn consumes the white space, so a newline
                // there is still counted.
                ++p;
            } else {
                // Longer or signed codes such as "12" or "-1" go to the general parser below,
                // which takes one token before the fast lane resumes.
                break;
            }
        }
        // Position and line go back together before next_token continues from them.
        r.pos = p;
        r.line = line;
        if (q == nall)
            break;
        std::string_view tok;
        if (!next_token(r, tok, err)) {
            if (!err.failed())
                set_error(err, r.path, end_line(r),
                          "the file ends in trio %d, %s record, after %d of %d genotype codes",
                          trio, member_name(member), q, nall);
            return false;
        }
        if (!parse_int32(tok, out[q])) {
            // q counts from 0 after six leading columns, so the first code is column 7.
            set_error(err, r.path, r.token_line,
                      "trio %d, %s record, column %d: '%s' is not an integer genotype code",
                      trio, member_name(member), q + 7, shown_token(tok).c_str());
            return false;
        }
        ++q;
    }
    return true;
}

} // namespace

bool read_trio(TokenReader& r, int32_t trio, int32_t nall, int32_t* x, int32_t* p1,
               int32_t* p2, float& pheno, long rec_line[3], Error& err)
{
    // Five columns here, not six, because the phenotype is read next.
    if (!skip_columns(r, 5, trio, offspring_record, rec_line[0], err))
        return false;
    std::string_view tok;
    if (!next_token(r, tok, err)) {
        if (!err.failed())
            set_error(err, r.path, end_line(r),
                      "the file ends in trio %d, offspring record, before the phenotype", trio);
        return false;
    }
    if (!parse_float(tok, pheno)) {
        set_error(err, r.path, r.token_line,
                  "trio %d, offspring record, column 6: '%s' is not a decimal phenotype", trio,
                  shown_token(tok).c_str());
        return false;
    }
    if (!read_codes(r, nall, x, trio, offspring_record, err))
        return false;
    if (!skip_columns(r, 6, trio, parent1_record, rec_line[1], err) ||
        !read_codes(r, nall, p1, trio, parent1_record, err))
        return false;
    if (!skip_columns(r, 6, trio, parent2_record, rec_line[2], err) ||
        !read_codes(r, nall, p2, trio, parent2_record, err))
        return false;
    return true;
}
