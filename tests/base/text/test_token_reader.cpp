#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/text/token_reader.h"
#include "support/program_run.h"

namespace {


struct Expected {
    std::string text;
    long line;
};

// A deterministic mix of tokens of 1 to 15 bytes and every kind of
// separator, so that with a small buffer tokens and line ends fall on
// every position relative to a refill.
std::string mixed_text(uint32_t seed, int n_tokens, std::vector<Expected>& tokens, long& lines)
{
    static const char* const seps[] = {" ", "\t", "\n", "\r\n", "  ", "\v", "\f", "\n\n", " \n\t"};
    static const char alphabet[] = "abcXYZ019.-+_#";
    uint32_t s = seed;
    auto next = [&s](uint32_t mod) {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) % mod;
    };
    std::string text;
    long line = 1;
    for (int i = 0; i < n_tokens; ++i) {
        const char* sep = seps[next(9)];
        text += sep;
        for (const char* c = sep; *c; ++c)
            line += *c == '\n';
        std::string tok(1 + next(15), ' ');
        for (char& c : tok)
            c = alphabet[next(sizeof alphabet - 1)];
        tokens.push_back({tok, line});
        text += tok;
    }
    if (next(2)) {
        text += "\n";
        ++line;
    }
    lines = line;
    return text;
}

} // namespace

TEST(TokenReader, TokensAndLinesSurviveRefills)
{
    ScratchDir dir;
    int k = 0;
    for (size_t cap : {size_t{16}, size_t{17}, size_t{23}, size_t{64}, default_token_buffer}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            std::vector<Expected> want;
            long end_line = 0;
            const std::string p = dir.file(std::to_string(k++) + ".txt", mixed_text(seed, 600, want, end_line));
            TokenReader r;
            Error err;
            ASSERT_TRUE(open_tokens(r, p, err, cap)) << err.text;
            for (size_t i = 0; i < want.size(); ++i) {
                // Every third token is passed over instead of read.
                if (i % 3 == 1) {
                    ASSERT_TRUE(skip_token(r, err)) << "cap " << cap << " token " << i;
                } else {
                    std::string_view tok;
                    ASSERT_TRUE(next_token(r, tok, err)) << "cap " << cap << " token " << i;
                    ASSERT_EQ(tok, want[i].text) << "cap " << cap << " token " << i;
                }
                ASSERT_EQ(r.token_line, want[i].line) << "cap " << cap << " token " << i;
            }
            std::string_view tok;
            EXPECT_FALSE(next_token(r, tok, err));
            EXPECT_FALSE(skip_token(r, err));
            EXPECT_FALSE(err.failed()) << err.text;
            EXPECT_EQ(r.line, end_line) << "cap " << cap;
            close_tokens(r);
        }
    }
}

TEST(TokenReader, EmptyAndBlankFilesHoldNoToken)
{
    ScratchDir dir;
    for (const char* content : {"", " \n\t\r\n\n", "\v\f"}) {
        const std::string p = dir.file("blank", content);
        TokenReader r;
        Error err;
        ASSERT_TRUE(open_tokens(r, p, err, 16));
        std::string_view tok;
        EXPECT_FALSE(next_token(r, tok, err));
        EXPECT_FALSE(err.failed()) << err.text;
        close_tokens(r);
    }
}

TEST(TokenReader, LastTokenWithoutLineEnd)
{
    ScratchDir dir;
    // 15 bytes of token end the file right at a refill.
    const std::string p = dir.file("last", "a\nbcdefghijklmnop");
    TokenReader r;
    Error err;
    ASSERT_TRUE(open_tokens(r, p, err, 16));
    std::string_view tok;
    ASSERT_TRUE(next_token(r, tok, err));
    EXPECT_EQ(tok, "a");
    ASSERT_TRUE(next_token(r, tok, err));
    EXPECT_EQ(tok, "bcdefghijklmnop");
    EXPECT_EQ(r.token_line, 2);
    EXPECT_FALSE(next_token(r, tok, err));
    EXPECT_FALSE(err.failed());
    close_tokens(r);
}

TEST(TokenReader, TokenLongerThanBufferIsAnError)
{
    ScratchDir dir;
    const std::string p = dir.file("long", "aa bb\n\n" + std::string(40, 'x') + " cc\n");
    TokenReader r;
    Error err;
    ASSERT_TRUE(open_tokens(r, p, err, 16));
    std::string_view tok;
    ASSERT_TRUE(next_token(r, tok, err));
    ASSERT_TRUE(next_token(r, tok, err));
    EXPECT_FALSE(next_token(r, tok, err));
    EXPECT_EQ(err.text, p + " line 3: a token is longer than 16 bytes");
    close_tokens(r);
}

TEST(TokenReader, TokenOfExactlyBufferSizeIsReturned)
{
    ScratchDir dir;
    const std::string p = dir.file("exact", "ab " + std::string(16, 'z') + " c\n");
    TokenReader r;
    Error err;
    ASSERT_TRUE(open_tokens(r, p, err, 16));
    std::string_view tok;
    ASSERT_TRUE(next_token(r, tok, err));
    ASSERT_TRUE(next_token(r, tok, err)) << err.text;
    EXPECT_EQ(tok, std::string(16, 'z'));
    close_tokens(r);
}

TEST(TokenReader, SkipTokenPassesOverTokensOfAnyLength)
{
    ScratchDir dir;
    {
        const std::string p = dir.file("skip", "a\n" + std::string(100, 'y') + "\nbb");
        TokenReader r;
        Error err;
        ASSERT_TRUE(open_tokens(r, p, err, 16));
        std::string_view tok;
        ASSERT_TRUE(next_token(r, tok, err));
        EXPECT_EQ(tok, "a");
        ASSERT_TRUE(skip_token(r, err));
        EXPECT_EQ(r.token_line, 2);
        ASSERT_TRUE(next_token(r, tok, err));
        EXPECT_EQ(tok, "bb");
        EXPECT_EQ(r.token_line, 3);
        close_tokens(r);
    }
    {
        // The long token runs to the end of the file.
        const std::string p = dir.file("skip_end", "a " + std::string(100, 'y'));
        TokenReader r;
        Error err;
        ASSERT_TRUE(open_tokens(r, p, err, 16));
        ASSERT_TRUE(skip_token(r, err));
        ASSERT_TRUE(skip_token(r, err));
        EXPECT_FALSE(skip_token(r, err));
        EXPECT_FALSE(err.failed()) << err.text;
        close_tokens(r);
    }
}

TEST(TokenReader, OpenAndReadFailures)
{
    ScratchDir dir;
    {
        const std::string p = dir.path + "/missing.txt";
        TokenReader r;
        Error err;
        EXPECT_FALSE(open_tokens(r, p, err));
        EXPECT_EQ(err.text, p + ": cannot open for reading: No such file or directory");
    }
    {
        // Only regular files are read: each input is read twice.
        TokenReader r;
        Error err;
        EXPECT_FALSE(open_tokens(r, dir.path, err));
        EXPECT_EQ(err.text, dir.path + ": cannot open for reading: a directory, not a regular file");
    }
}

TEST(ParseInt32, WholeTokenDecimalIntegers)
{
    struct Good {
        const char* tok;
        int32_t value;
    };
    const Good good[] = {
        {"0", 0},   {"7", 7},   {"+7", 7},     {"-7", -7},
        {"-0", 0},  {"007", 7}, {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"+2147483647", INT32_MAX},
    };
    for (const Good& g : good) {
        int32_t v = 12345;
        EXPECT_TRUE(parse_int32(g.tok, v)) << g.tok;
        EXPECT_EQ(v, g.value) << g.tok;
    }
    const char* const bad[] = {
        "",    "+",       "-",   "+-1",  "-+1",  "--1",        "2147483648",
        "-2147483649", "99999999999999999999", "1.0", "1e3", "1a",  "a1",
        "0x10", " 1",      "1 ",  "9-",   "\xd9\xa1",
    };
    for (const char* b : bad) {
        int32_t v = 12345;
        EXPECT_FALSE(parse_int32(b, v)) << "'" << b << "'";
    }
}

TEST(ParseFloat, WholeTokenDecimalNumbers)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Good {
        const char* tok;
        float value;
    };
    const Good good[] = {
        {"2.5", 2.5f},
        {"+1.5", 1.5f},
        {"-0.25", -0.25f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1E3", 1000.0f},
        {"0.1", 0.1f},
        {"-3", -3.0f},
        {"1e50", inf},
        {"-1e50", -inf},
        {"inf", inf},
        {"-inf", -inf},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"1e-45", std::numeric_limits<float>::denorm_min()},
        {"1e-50", 0.0f},
    };
    for (const Good& g : good) {
        float v = 12345.0f;
        EXPECT_TRUE(parse_float(g.tok, v)) << g.tok;
        EXPECT_EQ(v, g.value) << g.tok;
    }
    float v = 0.0f;
    EXPECT_TRUE(parse_float("nan", v));
    EXPECT_TRUE(std::isnan(v));
    EXPECT_TRUE(parse_float("-1e-50", v));
    EXPECT_TRUE(v == 0.0f && std::signbit(v));

    const char* const bad[] = {
        "",   "-",   "+",    "+-1",  "++1", "-+1", "0x1p3", "-0x1p3", "+0x1p3", "0x10",
        "1e", "1e+", "1.5x", " 1",   "1 ",  "abc", "1,5",   "e5",     ".",      "1..2",
    };
    for (const char* b : bad) {
        float w = 12345.0f;
        EXPECT_FALSE(parse_float(b, w)) << "'" << b << "'";
    }
}

// 1 + 2^-24 is the midpoint between the floats 1 and 1 + 2^-23, and
// 1 + 3 * 2^-24 the midpoint above 1 + 2^-23. A decimal a hair beyond a
// midpoint rounds to the midpoint in double precision, and then to the even
// neighbour; rounding straight from the text must land on the correct side.
TEST(ParseFloat, RoundsOnceFromTheText)
{
    struct Case {
        const char* tok;
        float direct;
    };
    const float one_up = std::nextafter(1.0f, 2.0f);
    const Case cases[] = {
        {"1.000000059604644775390625000001", one_up},
        {"1.000000178813934326171874999999", one_up},
        {"-1.000000059604644775390625000001", -one_up},
    };
    for (const Case& c : cases) {
        float v = 0.0f;
        ASSERT_TRUE(parse_float(c.tok, v)) << c.tok;
        EXPECT_EQ(v, c.direct) << c.tok;
        // The detour through double would give the other neighbour.
        EXPECT_NE(static_cast<float>(std::strtod(c.tok, nullptr)), c.direct) << c.tok;
    }
}

TEST(ShownToken, ShortensAndMasks)
{
    EXPECT_EQ(shown_token("abc"), "abc");
    EXPECT_EQ(shown_token(std::string_view("a\0b\x7f\xc3", 5)), "a?b??");
    EXPECT_EQ(shown_token(std::string(41, 'q')), std::string(40, 'q') + "...");
    EXPECT_EQ(shown_token(std::string(40, 'q')), std::string(40, 'q'));
}
