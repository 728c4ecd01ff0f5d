// The one rule for fields and numbers, and every kind of reader keeping it:
// the token stream, the study tables' lines and the report's lines split a
// file into the same fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/fields.h"
#include "base/text/token_reader.h"
#include "base/text/text_lines.h"
#include "prepare/genes/gene_file.h"
#include "prepare/read/text_table.h"
#include "support/program_run.h"

namespace {

TEST(Fields, SixBytesSeparateAndNoOther)
{
    // Goes through all byte values because isspace depends on the locale and may accept 0x85 or
    // 0xa0 in some 8-bit ones, which would split a field in two.
    for (int c = 0; c < 256; ++c) {
        const bool want = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
                          c == '\r';
        EXPECT_EQ(is_token_space(static_cast<unsigned char>(c)), want) << c;
    }
    std::vector<std::string_view> f;
    // The literal is cut after \x1c and \xa0 because a hex escape swallows every hex digit that
    // follows: "\x1cc" would be read as one escape.
    split_fields(" \ta\v\fb\r\x1c" "c\xa0" "d\x85 \r", f);
    EXPECT_EQ(f, (std::vector<std::string_view>{"a", "b", "\x1c" "c\xa0" "d\x85"}));
}

// A file whose separators are every one of the six, with bytes that look
// like separators inside its fields.
TEST(Fields, EveryReaderSplitsAFileAlike)
{
    // Holds two lines without any field, one empty and one of blanks, which must yield no entry in
    // want, and a last line without a line feed, which must not be lost.
    const std::string content = "chr1\v\v0000000000000000000000000000\t\f9 g\x1c" "1\r\n"
                                "\n  \r\n"
                                "chr2 5\v7\xa0 x\xa0y tail\n"
                                "last\tline";
    const std::vector<std::vector<std::string>> want = {
        {"chr1", "0000000000000000000000000000", "9", "g\x1c" "1"},
        {"chr2", "5", "7\xa0", "x\xa0y", "tail"},
        {"last", "line"},
    };
    ScratchDir dir;
    const std::string path = dir.file("t.txt", content);

    std::vector<std::vector<std::string>> study;
    Error err;
    // The callback returns true to go on reading. It stores every line it is given, so the
    // comparison with want also shows that lines without fields are not handed over.
    ASSERT_TRUE(read_text_table(path, err, [&](const TextLine& l) {
        study.emplace_back(l.fields.begin(), l.fields.end());
        return true;
    })) << err.text;
    EXPECT_EQ(study, want);

    TextLines in;
    ASSERT_TRUE(open_lines(in, path, err)) << err.text;
    std::vector<std::vector<std::string>> report;
    // Lines without fields are filtered out here, unlike in the callback above. The loop ends on a
    // false return, and the check of err after it tells a failure from the end of the file.
    while (next_line(in, err))
        if (!in.fields.empty())
            report.emplace_back(in.fields.begin(), in.fields.end());
    close_lines(in);
    EXPECT_FALSE(err.failed()) << err.text;
    EXPECT_EQ(report, want);

    TokenReader r;
    ASSERT_TRUE(open_tokens(r, path, err)) << err.text;
    std::vector<std::string> tokens, flat;
    std::string_view tok;
    // tok is a view that owns no bytes, so each token is copied into a string before the next
    // call.
    while (next_token(r, tok, err))
        tokens.emplace_back(tok);
    close_tokens(r);
    EXPECT_FALSE(err.failed()) << err.text;
    // The token stream carries no line structure, so the expected lines are joined into one list
    // before comparing.
    for (const auto& line : want)
        flat.insert(flat.end(), line.begin(), line.end());
    EXPECT_EQ(tokens, flat);
}

TEST(Fields, WholeNumbersTakeLeadingZerosAndRefuseOverflow)
{
    const int64_t big = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* tok;
        int64_t max;
        bool ok;
        int64_t value;
    };
    // The limit is inclusive: with max 10, "10" passes and "11" is refused. Leading zeros do not
    // count towards the size, but 9223372036854775808, one above the int64_t maximum, must be
    // refused and not wrap round. Signs, blanks, exponents and digit grouping are refused as well.
    const Case cases[] = {
        {"0", 10, true, 0},
        {"000000000000000000000000000000", 10, true, 0},   // thirty zeros
        {"0000000000000000000000000000007", 10, true, 7},
        {"10", 10, true, 10},
        {"11", 10, false, 0},
        {"9223372036854775807", big, true, big},
        {"00009223372036854775807", big, true, big},
        {"9223372036854775808", big, false, 0},
        {"99999999999999999999999999", big, false, 0},
        {"4611686018427387904", int64_t{1} << 62, true, int64_t{1} << 62},
        {"4611686018427387905", int64_t{1} << 62, false, 0},
        {"", 10, false, 0},
        {"+1", 10, false, 0},
        {"-0", 10, false, 0},
        {" 1", 10, false, 0},
        {"1 ", 10, false, 0},
        {"1e1", 100, false, 0},
        {"0x1", 100, false, 0},
        {"1,000", 10000, false, 0},
    };
    for (const Case& c : cases) {
        // No accepted case has the value -1, so a success that leaves v unset would show. After a
        // refusal v is not checked.
        int64_t v = -1;
        EXPECT_EQ(parse_whole(c.tok, c.max, v), c.ok) << "'" << c.tok << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.tok;
        }
    }
}

// parse_float and parse_double take the same texts; only a value beyond the
// type's range parts them (see fields.h).
TEST(Fields, DecimalsShareOneSyntax)
{
    const char* const good[] = {"1", "-1", "+1", "+.5", "5.", "-0", "1e-3", "2.5E+2",
                                "00001.25", "nan", "NaN", "-nan", "nan(1)", "inf", "-INF",
                                "+Infinity"};
    for (const char* t : good) {
        float f = 0;
        double d = 0;
        EXPECT_TRUE(parse_float(t, f)) << t;
        EXPECT_TRUE(parse_double(t, d)) << t;
    }
    // The whole text must be one number, so "1e" and "1.5x" fail. strtod alone would be too
    // lenient: it skips the blank in " 1" and reads "0x10" as hexadecimal.
    const char* const bad[] = {"", "+", "-", "++1", "+-1", "--1", "1e", "1.5x", ".", "0x10",
                               "0x1p3", " 1", "1 ", "1,5", "in", "nanx"};
    for (const char* t : bad) {
        float f = 0;
        double d = 0;
        EXPECT_FALSE(parse_float(t, f)) << t;
        EXPECT_FALSE(parse_double(t, d)) << t;
    }
    float f = 0;
    double d = 0;
    // 1e400 is too large for both types: parse_float accepts it as infinity, while parse_double
    // refuses it. parse_double also refuses 1e-400, which is too small for a double, and takes
    // 1e300.
    EXPECT_TRUE(parse_float("1e400", f));
    EXPECT_TRUE(std::isinf(f));
    EXPECT_FALSE(parse_double("1e400", d));
    EXPECT_TRUE(parse_double("1e300", d));
    EXPECT_FALSE(parse_double("1e-400", d));
}

// The gene file keeps the rule: any separators, a start of thirty zeros is
// 0, a coordinate beyond 2^62 is refused with its line.
TEST(Fields, GeneFileReadsNumbersByTheRule)
{
    ScratchDir dir;
    std::vector<Gene> genes;
    Error err;
    // The first line mixes vertical tabs, form feeds and a CR LF end, and its end "0009" must read
    // as 9. The second ends exactly at 2^62 = 4611686018427387904, the largest coordinate
    // accepted.
    const std::string good = dir.file(
        "g.bed", "chr1\v000000000000000000000000000000\f\f0009\tA\r\n"
                 "chr2 4611686018427387903 4611686018427387904 B\n");
    ASSERT_TRUE(read_genes(good, genes, err)) << err.text;
    ASSERT_EQ(genes.size(), 2u);
    EXPECT_EQ(genes[0].start, 0);
    EXPECT_EQ(genes[0].end, 9);
    EXPECT_EQ(genes[0].name, "A");
    EXPECT_EQ(genes[1].end, int64_t{1} << 62);

    const std::string bad = dir.file("b.bed", "chr1 1 5 A\nchr1 0 4611686018427387905 B\n");
    EXPECT_FALSE(read_genes(bad, genes, err));
    EXPECT_EQ(err.text, bad + " line 2: end '4611686018427387905' is not a whole number");
}

} // namespace
