#include "run/input/read_pedigree.h"

#include <string>

#include "base/text/code_lane.h"
#include "base/cpu/cpu.h"

const char* member_name(int member)
{
    static const char* const names[] = {"offspring", "first parent", "second parent"};
    return names[member];
}

namespace {

// The line record `member` of trio `trio` (1-based) must start on.
long record_line(int32_t trio, int member)
{
    return 3 * (static_cast<long>(trio) - 1) + member + 1;
}

// A field of the record was found on a later line: the record's line ends
// after `fields` of its leading columns.
void refuse_short_lead(TokenReader& r, int32_t trio, int member, long line, int fields,
                       Error& err)
{
    set_error(err, r.path, line,
              "trio %d, %s record: the line ends after %d field%s, before its genotype codes "
              "(five identifier columns and the phenotype come first)",
              trio, member_name(member), fields, fields == 1 ? "" : "s");
}

// Skips the leading columns of a record; false (with err set) when the
// file ends first or the record does not start on its own line.
bool skip_columns(TokenReader& r, int count, int32_t trio, int member, long& start_line,
                  Error& err)
{
    const long line = record_line(trio, member);
    for (int i = 0; i < count; ++i) {
        if (!skip_token(r, err)) {
            if (!err.failed())
                set_error(err, r.path, end_line(r),
                          "the file ends in trio %d, %s record, before column %d", trio,
                          member_name(member), i + 1);
            return false;
        }
        if (i == 0) {
            start_line = r.token_line;
            if (start_line != line) {
                set_error(err, r.path, line,
                          "trio %d, %s record: the line is blank (every line is one record)",
                          trio, member_name(member));
                return false;
            }
        } else if (r.token_line != line) {
            refuse_short_lead(r, trio, member, line, i, err);
            return false;
        }
    }
    return true;
}

// After the last code of a record its line must end.
bool record_ends(TokenReader& r, int32_t n_variants, int32_t trio, int member, Error& err)
{
    if (line_ends_here(r, err))
        return true;
    if (!err.failed())
        set_error(err, r.path, record_line(trio, member),
                  "trio %d, %s record: the line holds more than %d genotype code%s", trio,
                  member_name(member), n_variants, n_variants == 1 ? "" : "s");
    return false;
}

// Reads code q of a record through the general tokenizer.
bool read_one_code(TokenReader& r, int32_t n_variants, int32_t* out, int32_t q, int32_t trio,
                   int member, Error& err)
{
    std::string_view tok;
    if (!next_token(r, tok, err)) {
        if (!err.failed())
            set_error(err, r.path, end_line(r),
                      "the file ends in trio %d, %s record, after %d of %d genotype codes",
                      trio, member_name(member), q, n_variants);
        return false;
    }
    if (r.token_line != record_line(trio, member)) {
        set_error(err, r.path, record_line(trio, member),
                  "trio %d, %s record: the line holds %d of %d genotype codes", trio,
                  member_name(member), q, n_variants);
        return false;
    }
    if (!parse_int32(tok, out[q])) {
        set_error(err, r.path, r.token_line,
                  "trio %d, %s record, column %d: '%s' is not an integer genotype code",
                  trio, member_name(member), q + 7, shown_token(tok).c_str());
        return false;
    }
    return true;
}

// The reference: one token at a time through the general tokenizer.
bool read_codes_plain(TokenReader& r, int32_t n_variants, int32_t* out, int32_t trio, int member,
                      Error& err)
{
    for (int32_t q = 0; q < n_variants; ++q)
        if (!read_one_code(r, n_variants, out, q, trio, member, err))
            return false;
    return true;
}

// The scalar lane: takes white space and one-digit codes from p on, until
// code `stop` or a token it cannot take (longer than one byte, or too near
// the end of the buffer to see its end). Returns false in the latter case.
bool take_single_digits(char*& p, const char* e, int32_t* out, int32_t& q, int32_t stop)
{
    while (q < stop && e - p >= 2) {
        unsigned char c = static_cast<unsigned char>(p[0]);
        if (c == '\n') {
            return false;   // the tokenizer tells a short record
        } else if (is_token_space(c)) {
            ++p;
        } else if (c - unsigned{'0'} <= 9 && is_token_space(static_cast<unsigned char>(p[1]))) {
            out[q++] = static_cast<int32_t>(c - unsigned{'0'});
            ++p;
        } else {
            return false;
        }
    }
    return q == stop;
}

// The vector lane takes the long runs of the usual layout, the scalar lane
// the line ends and short breaks in it, and the tokenizer whatever neither
// can (other codes, refills of the buffer).
bool read_codes(TokenReader& r, int32_t n_variants, int32_t* out, int32_t trio, int member,
                Error& err)
{
    const SimdLevel level = simd_level();
    // After a break in the layout the vector lane gets another try every
    // few codes; without it the scalar lane runs on.
    const int32_t scalar_budget = level == SimdLevel::plain ? n_variants : 16;
    int32_t q = 0;
    while (q < n_variants) {
        char* p = r.pos;
        char* const e = r.end;
        bool blocked = false;
        while (q < n_variants && !blocked) {
            q += take_digit_run(level, p, e, out + q, n_variants - q);
            int32_t stop = n_variants - q > scalar_budget ? q + scalar_budget : n_variants;
            blocked = !take_single_digits(p, e, out, q, stop);
        }
        r.pos = p;
        if (q == n_variants)
            break;
        if (!read_one_code(r, n_variants, out, q, trio, member, err))
            return false;
        ++q;
    }
    return true;
}

using CodeReader = bool (*)(TokenReader&, int32_t, int32_t*, int32_t, int, Error&);

bool read_trio_with(CodeReader read_record_codes, TokenReader& r, int32_t trio, int32_t n_variants,
                    int32_t* x, int32_t* p1, int32_t* p2, float& pheno, long rec_line[3],
                    Error& err)
{
    if (!skip_columns(r, 5, trio, offspring_record, rec_line[0], err))
        return false;
    std::string_view tok;
    if (!next_token(r, tok, err)) {
        if (!err.failed())
            set_error(err, r.path, end_line(r),
                      "the file ends in trio %d, offspring record, before the phenotype", trio);
        return false;
    }
    if (r.token_line != rec_line[0]) {
        refuse_short_lead(r, trio, offspring_record, rec_line[0], 5, err);
        return false;
    }
    if (!parse_float(tok, pheno)) {
        set_error(err, r.path, r.token_line,
                  "trio %d, offspring record, column 6: '%s' is not a decimal phenotype", trio,
                  shown_token(tok).c_str());
        return false;
    }
    if (!read_record_codes(r, n_variants, x, trio, offspring_record, err) ||
        !record_ends(r, n_variants, trio, offspring_record, err))
        return false;
    if (!skip_columns(r, 6, trio, parent1_record, rec_line[1], err) ||
        !read_record_codes(r, n_variants, p1, trio, parent1_record, err) ||
        !record_ends(r, n_variants, trio, parent1_record, err))
        return false;
    if (!skip_columns(r, 6, trio, parent2_record, rec_line[2], err) ||
        !read_record_codes(r, n_variants, p2, trio, parent2_record, err) ||
        !record_ends(r, n_variants, trio, parent2_record, err))
        return false;
    return true;
}

} // namespace

bool read_trio(TokenReader& r, int32_t trio, int32_t n_variants, int32_t* x, int32_t* p1,
               int32_t* p2, float& pheno, long rec_line[3], Error& err)
{
    return read_trio_with(read_codes, r, trio, n_variants, x, p1, p2, pheno, rec_line, err);
}

bool read_trio_plain(TokenReader& r, int32_t trio, int32_t n_variants, int32_t* x, int32_t* p1,
                     int32_t* p2, float& pheno, long rec_line[3], Error& err)
{
    return read_trio_with(read_codes_plain, r, trio, n_variants, x, p1, p2, pheno, rec_line, err);
}

bool rest_is_blank(TokenReader& r, int32_t trios, Error& err)
{
    if (!skip_token(r, err))
        return !err.failed();
    const long line = r.token_line;
    // The rest of the line first: a file of lone CRs is one line, and is
    // refused for that.
    while (!line_ends_here(r, err) && !err.failed() && skip_token(r, err)) {
    }
    if (err.failed())
        return false;
    if (trios == 0)
        set_error(err, r.path, line,
                  "the line is part of no trio (every trio is three lines)");
    else
        set_error(err, r.path, line,
                  "the line is part of no trio (every trio is three lines; the last whole "
                  "trio ends on line %ld)", 3 * static_cast<long>(trios));
    return false;
}
