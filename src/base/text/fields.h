// What separates the fields of a table and what a number is: one rule for
// every text file the programs read, whether a reader takes it line by line
// (PED and FAM, BIM, the gene BED, the variant mask, the report's inputs,
// and any later table) or as one stream of tokens (the trio genotype, pass,
// region and weight files).
//
// Fields
//   A line ends at LF. Its fields are the longest runs of bytes other than
//   the six white-space bytes: space, \t, \n, \v, \f and \r (is_token_space).
//   So blank- and tab-separated tables read alike, a run of separators counts
//   as one, leading and trailing ones make no empty field, and a CR before
//   the LF is a separator (CRLF files read as LF files). No other byte
//   separates: not NUL (the line readers refuse it), not 0x1c to 0x1f, not
//   0x85 or 0xa0. A token stream splits its whole file by the same bytes,
//   line ends included.
//
// Numbers
//   A field is a number only as a whole: nothing before or after it, no
//   thousands separators, no units. Leading zeros are allowed in any number
//   (thirty zeros are 0); a value outside the range a field allows is
//   refused, never wrapped or clipped.
//   - parse_whole: counts, positions and coordinates. Decimal digits only,
//     no sign; at most the caller's maximum.
//   - parse_int32: signed integers (genotype codes, region bounds). An
//     optional '+' or '-', then decimal digits; within 32 bits.
//   - parse_float, parse_double: decimal numbers. An optional '+' or '-',
//     digits with an optional point, an optional exponent; or "nan",
//     "nan(...)", "inf" or "infinity" in any case. No hexadecimal. parse_float rounds once,
//     from the text straight to single precision, and a value beyond the
//     float range rounds to infinity or zero as a correctly rounded
//     conversion does (the trio, pass and weight values); parse_double
//     refuses a value beyond the double range (the report's fields, which
//     the programs write themselves and never out of range).
//
// A reader of a new table splits its lines with split_fields (or reads them
// with read_text_table in base/text/table_lines.h, or next_line in src/report), takes each
// number with one of the four scanners and names a field in a message with
// shown_token.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bytes that separate fields and tokens: space, \t, \n, \v, \f, \r.
inline bool is_token_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Appends the fields of text (one line, or any text) to fields, as views
// into text.
void split_fields(std::string_view text, std::vector<std::string_view>& fields);

// Whole-field number scanners: true, with out set, only if all of tok is the
// number (see the rule above); after false, out holds no useful value.
bool parse_whole(std::string_view tok, int64_t max, int64_t& out);
bool parse_int32(std::string_view tok, int32_t& out);
bool parse_float(std::string_view tok, float& out);
bool parse_double(std::string_view tok, double& out);

// Old Mac files end their lines with a lone CR, which every reader here would
// take for a separator, making the whole file one line. Readers refuse a CR
// that no LF follows (one at the end of the text included) with this text.
inline constexpr const char* lone_cr_message =
    "a carriage return without a line feed ends a line here (old Mac line ends); convert "
    "the file to LF line ends";

// Where text holds a CR that no LF follows, or npos.
size_t find_lone_cr(std::string_view text);

// A field made safe and short for a message: bytes outside printable ASCII
// become '?', and a field over 40 bytes is cut and ends in "...".
std::string shown_token(std::string_view tok);
