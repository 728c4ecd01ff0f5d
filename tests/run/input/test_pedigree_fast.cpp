// The fast genotype reader against the per-token reference: the same codes,
// phenotypes, record lines, reader line and error text, at every vector
// level, on awkward layouts and around buffer refills.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/text/code_lane.h"
#include "run/input/read_pedigree.h"
#include "base/cpu/cpu.h"
#include "base/text/token_reader.h"
#include "support/program_run.h"

namespace {

struct LevelGuard {
    SimdLevel saved = simd_level();
    explicit LevelGuard(SimdLevel level) { set_simd_level(level); }
    ~LevelGuard() { set_simd_level(saved); }
};

const SimdLevel all_levels[] = {SimdLevel::plain, SimdLevel::sse2, SimdLevel::avx2};

// Everything a run of read_trio calls leaves behind. Codes are kept only for
// trios read in full: after a failure the record's remaining codes are
// unspecified.
struct Outcome {
    std::vector<int32_t> codes;   // x, p1, p2 of each trio in turn
    std::vector<float> pheno;
    std::vector<long> rec_lines;
    std::vector<long> lines_after;   // reader line after each trio
    std::string error;
    bool operator==(const Outcome&) const = default;
};

using TrioReader = bool (*)(TokenReader&, int32_t, int32_t, int32_t*, int32_t*, int32_t*,
                            float&, long*, Error&);

Outcome read_all(const std::string& path, int32_t n, int32_t nall, size_t cap, TrioReader read)
{
    Outcome o;
    Error err;
    TokenReader r;
    if (!open_tokens(r, path, err, cap)) {
        o.error = err.text;
        return o;
    }
    const size_t len = static_cast<size_t>(nall);
    // Guard entries past each array catch writes beyond nall codes.
    const int32_t guard = 0x5a5a5a5a;
    std::vector<int32_t> codes(3 * (len + 16), guard);
    int32_t* x = codes.data();
    int32_t* p1 = x + len + 16;
    int32_t* p2 = p1 + len + 16;
    for (int32_t t = 1; t <= n; ++t) {
        float pheno = 0;
        long rec_line[3] = {0, 0, 0};
        bool ok = read(r, t, nall, x, p1, p2, pheno, rec_line, err);
        for (int32_t* a : {x, p1, p2})
            for (size_t i = len; i < len + 16; ++i)
                EXPECT_EQ(a[i], guard) << "write past the record's codes";
        if (!ok) {
            o.error = err.text;
            break;
        }
        for (int32_t* a : {x, p1, p2})
            o.codes.insert(o.codes.end(), a, a + len);
        o.pheno.push_back(pheno);
        o.rec_lines.insert(o.rec_lines.end(), rec_line, rec_line + 3);
        o.lines_after.push_back(r.line);
    }
    close_tokens(r);
    return o;
}

std::string temp_file(const std::string& content)
{
    static const std::string dir = make_temp_dir();
    static int serial = 0;
    std::string path = dir + "/ped" + std::to_string(++serial);
    write_file(path, content);
    return path;
}

// Checks read_trio at every level against read_trio_plain; returns the
// reference's outcome for further checks.
Outcome expect_same_as_plain(const std::string& content, int32_t n, int32_t nall,
                             size_t cap = default_token_buffer)
{
    const std::string path = temp_file(content);
    Outcome plain = read_all(path, n, nall, cap, read_trio_plain);
    for (SimdLevel level : all_levels) {
        LevelGuard g(level);
        Outcome fast = read_all(path, n, nall, cap, read_trio);
        EXPECT_EQ(fast, plain) << "level " << static_cast<int>(level) << ", cap " << cap
                               << ", reference error: " << plain.error;
    }
    return plain;
}

std::string parent_line(const std::string& codes)
{
    return "f i 0 0 1 -9 " + codes + "\n";
}

std::string trio_text(const std::string& x, const std::string& p1, const std::string& p2,
                      const std::string& pheno = "2.5")
{
    return "f o a b 1 " + pheno + " " + x + "\n" + parent_line(p1) + parent_line(p2);
}

// Appends a one-digit code, space-separated.
void add_code(std::string& record, char code)
{
    if (!record.empty())
        record += ' ';
    record += code;
}

struct LayoutCase {
    const char* name;
    std::string text;
    int32_t n;
    int32_t nall;
    std::vector<int32_t> codes;   // expected x, p1, p2 (empty: an error is expected)
    std::string error_part;       // expected in the error text
};

std::vector<LayoutCase> layout_cases()
{
    return {
        {"single spaces", trio_text("0 1 2", "1 1 9", "0 2 1"), 1, 3,
         {0, 1, 2, 1, 1, 9, 0, 2, 1}, ""},
        {"tabs", "f\to\ta\tb\t1\t2.5\t0\t1\t2\nf i 0 0 1 -9\t1\t1\t9\nf i 0 0 1 -9 0\t2\t1\n", 1,
         3, {0, 1, 2, 1, 1, 9, 0, 2, 1}, ""},
        {"CR LF", "f o a b 1 2.5 0 1 2\r\nf i 0 0 1 -9 1 1 9\r\nf i 0 0 1 -9 0 2 1\r\n", 1, 3,
         {0, 1, 2, 1, 1, 9, 0, 2, 1}, ""},
        {"several spaces", trio_text("0   1  2", "1 1     9", "  0 2 1  "), 1, 3,
         {0, 1, 2, 1, 1, 9, 0, 2, 1}, ""},
        {"wrapped record", "f o a b\n1 2.5 0\n1\n2\nf i 0 0 1 -9 1 1 9 f i 0 0 1 -9 0 2\n1\n", 1,
         3, {}, "line 1: trio 1, offspring record: the line ends after 4 fields, before its "
                "genotype codes"},
        {"wrapped codes", "f o a b 1 2.5 0 1\n2\nf i 0 0 1 -9 1 1 9\nf i 0 0 1 -9 0 2 1\n", 1, 3,
         {}, "line 1: trio 1, offspring record: the line holds 2 of 3 genotype codes"},
        {"two records on a line", "f o a b 1 2.5 0 1 2 f i 0 0 1 -9 1 1 9\nf i 0 0 1 -9 0 2 1\n",
         1, 3, {}, "line 1: trio 1, offspring record: the line holds more than 3 genotype codes"},
        {"a blank line between records", "f o a b 1 2.5 0 1 2\n\nf i 0 0 1 -9 1 1 9\n", 1, 3,
         {}, "line 2: trio 1, first parent record: the line is blank (every line is one record)"},
        {"long codes", trio_text("10 -9 0005", "+1 00 -0", "2147483647 -2147483648 12"), 1, 3,
         {10, -9, 5, 1, 0, 0, 2147483647, -2147483647 - 1, 12}, ""},
        {"no final line end", "f o a b 1 2.5 0 1 2\nf i 0 0 1 -9 1 1 9\nf i 0 0 1 -9 0 2 1", 1,
         3, {0, 1, 2, 1, 1, 9, 0, 2, 1}, ""},
        {"ends mid-record", "f o a b 1 2.5 0 1 2\nf i 0 0 1 -9 1 1 9\nf i 0 0 1 -9 0 2\n", 1, 3,
         {}, "line 3: the file ends in trio 1, second parent record, after 2 of 3 genotype codes"},
        {"ends in the columns", "f o a b 1 2.5 0 1 2\nf i 0 0 1 -9 1 1 9\nf i 0\n", 1, 3, {},
         "the file ends in trio 1, second parent record, before column 4"},
        {"letter code", trio_text("0 1 2", "1 x 9", "0 2 1"), 1, 3, {},
         "line 2: trio 1, first parent record, column 8: 'x' is not an integer genotype code"},
        {"digit then letter", trio_text("0 1 2", "1 1 9", "0 2a 1"), 1, 3, {},
         "line 3: trio 1, second parent record, column 8: '2a' is not an integer genotype code"},
        {"decimal code", trio_text("0 1.5 2", "1 1 9", "0 2 1"), 1, 3, {},
         "line 1: trio 1, offspring record, column 8: '1.5' is not an integer genotype code"},
        {"bad phenotype", trio_text("0 1 2", "1 1 9", "0 2 1", "high"), 1, 3, {},
         "column 6: 'high' is not a decimal phenotype"},
    };
}

TEST(PedigreeFast, LayoutsReadTheSameValuesAsTheReference)
{
    for (const LayoutCase& c : layout_cases()) {
        SCOPED_TRACE(c.name);
        Outcome o = expect_same_as_plain(c.text, c.n, c.nall);
        if (c.codes.empty()) {
            EXPECT_NE(o.error.find(c.error_part), std::string::npos) << o.error;
        } else {
            EXPECT_EQ(o.error, "");
            EXPECT_EQ(o.codes, c.codes);
            ASSERT_EQ(o.pheno.size(), 1u);
            EXPECT_EQ(o.pheno[0], 2.5f);
        }
        for (size_t cap : {size_t{16}, size_t{17}, size_t{23}, size_t{40}})
            expect_same_as_plain(c.text, c.n, c.nall, cap);
    }
}

// A long record of the usual layout with one odd token at position k: the
// vector lane must hand over to the slower paths exactly there, wherever k
// falls within its chunks.
TEST(PedigreeFast, OneOddTokenAtEveryPositionOfTheChunks)
{
    const char* odd[] = {"10", "-9", "0005", "+1", "1\t", "\n", "\r\n", "  ", "x", "9 ", "1a"};
    const int32_t nall = 90;
    for (const char* token : odd) {
        for (int32_t k = 0; k < nall; ++k) {
            std::string codes;
            for (int32_t q = 0; q < nall; ++q) {
                if (q)
                    codes += ' ';
                codes += q == k ? std::string(token) : std::to_string((q * 7 + k) % 3);
            }
            SCOPED_TRACE(std::string("token '") + token + "' at " + std::to_string(k));
            expect_same_as_plain(trio_text(codes, codes, codes), 1, nall);
        }
    }
}

// Trios of the usual layout read with small buffers, so that refills fall
// at every offset of the records and of the vector chunks.
TEST(PedigreeFast, RefillsAtEveryOffset)
{
    std::string text;
    for (int t = 0; t < 4; ++t) {
        std::string rec[3];
        for (int m = 0; m < 3; ++m)
            for (int q = 0; q < 70; ++q)
                add_code(rec[m], static_cast<char>('0' + (t + m * 5 + q * q) % 3));
        text += trio_text(rec[0], rec[1], rec[2]);
    }
    for (size_t cap = 16; cap <= 160; ++cap) {
        SCOPED_TRACE("cap " + std::to_string(cap));
        Outcome o = expect_same_as_plain(text, 4, 70, cap);
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.codes.size(), 4u * 3 * 70);
    }
}

// Fewer codes wanted than the lines hold: both readers refuse the line at
// the same place, wherever the end of the wanted codes falls in a chunk.
TEST(PedigreeFast, LongerLinesAreRefusedAlike)
{
    std::string codes;
    for (int q = 0; q < 100; ++q)
        add_code(codes, static_cast<char>('0' + q % 3));
    std::string text = trio_text(codes, codes, codes) + trio_text(codes, codes, codes);
    for (int32_t nall : {1, 7, 8, 15, 16, 17, 31, 32, 33, 40, 63, 64, 65})
        expect_same_as_plain(text, 6, nall);
}

// Random layouts: separators, code spellings, record lengths, buffer sizes
// and truncation, all compared with the reference.
TEST(PedigreeFast, RandomLayoutsMatchTheReference)
{
    std::mt19937 rng(20240611);
    auto pick = [&rng](int below) { return static_cast<int>(rng() % static_cast<unsigned>(below)); };
    const char* separators[] = {" ", " ", " ", " ", " ", " ", " ", "  ", "\t", "\n", "\r\n", " \n ",
                                "\v", "\f"};
    const char* rare_codes[] = {"10", "-9", "0005", "+1", "-0", "2147483647", "99999999999",
                                "x", "1.0", "--1", "+", "-"};
    for (int round = 0; round < 400; ++round) {
        const int32_t n = 1 + pick(4);
        const int32_t nall = 1 + pick(round % 4 == 0 ? 300 : 80);
        const int sep_kinds = 1 + pick(14);   // how varied the separators are
        const int rare_rate = pick(4) == 0 ? 0 : 1 + pick(60);
        auto sep = [&] { return std::string(separators[pick(sep_kinds)]); };
        std::string text;
        for (int t = 0; t < n; ++t) {
            for (int m = 0; m < 3; ++m) {
                text += m == 0 ? "fam off p1 p2 1" + sep() + "-1.25" : "fam par 0 0 2" + sep() + "-9";
                int32_t count = nall + (pick(10) == 0 ? pick(5) - 2 : 0);
                for (int32_t q = 0; q < count; ++q) {
                    text += sep();
                    if (rare_rate && pick(rare_rate) == 0)
                        text += rare_codes[pick(12)];
                    else
                        text += static_cast<char>('0' + (pick(20) == 0 ? 9 : pick(3)));
                }
                text += pick(6) == 0 ? "\r\n" : "\n";
            }
        }
        if (pick(5) == 0)
            text.resize(static_cast<size_t>(pick(static_cast<int>(text.size()) + 1)));
        const size_t caps[] = {16, 17, 20, 33, 64, 65, 100, 257, default_token_buffer};
        const size_t cap = caps[pick(9)];
        SCOPED_TRACE("round " + std::to_string(round));
        expect_same_as_plain(text, n, nall, cap);
    }
}

// The lane itself: whatever it takes is a prefix of the single-digit codes
// at p, and it stops at a separator.
TEST(PedigreeFast, LaneTakesOnlyWholeSingleDigitCodes)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int pairs = 1 + static_cast<int>(rng() % 90);
        for (int i = 0; i < pairs; ++i) {
            unsigned r = rng() % 40;
            text += r == 0 ? "\n" : r == 1 ? "\t" : " ";
            text += r == 2 ? "12" : r == 3 ? "-" : std::string(1, static_cast<char>('0' + rng() % 10));
        }
        text += rng() % 2 ? " " : "7";
        const int32_t room = static_cast<int32_t>(rng() % 100);
        for (SimdLevel level : all_levels) {
            if (level > best_simd_level())
                continue;
            char* p = text.data();
            std::vector<int32_t> out(static_cast<size_t>(room) + 1, -1);
            int32_t k = take_digit_run(level, p, text.data() + text.size(), out.data(), room);
            ASSERT_GE(k, 0);
            ASSERT_LE(k, room);
            ASSERT_EQ(p, text.data() + 2 * k);
            for (int32_t i = 0; i < k; ++i) {
                ASSERT_EQ(text[static_cast<size_t>(2 * i)], ' ');
                ASSERT_EQ(out[static_cast<size_t>(i)], text[static_cast<size_t>(2 * i + 1)] - '0');
            }
            if (k > 0) {
                ASSERT_TRUE(is_token_space(static_cast<unsigned char>(*p))) << text;
            }
            EXPECT_EQ(out[static_cast<size_t>(room)], -1) << "write past room";
        }
    }
}

TEST(PedigreeFast, LaneTakesLongCleanRuns)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += i % 5 ? " 0" : " 1";
    text += "\n";
    std::vector<int32_t> out(200);
    for (SimdLevel level : {SimdLevel::sse2, SimdLevel::avx2}) {
        if (level > best_simd_level())
            continue;
        char* p = text.data();
        int32_t k = take_digit_run(level, p, text.data() + text.size(), out.data(), 200);
        // All but the last chunk's worth, which needs a byte beyond it.
        EXPECT_GE(k, 200 - 16) << static_cast<int>(level);
    }
}

TEST(SimdLevel, SettingAboveTheBestIsClamped)
{
    LevelGuard g(SimdLevel::avx2);
    EXPECT_EQ(simd_level(), best_simd_level());
    set_simd_level(SimdLevel::plain);
    EXPECT_EQ(simd_level(), SimdLevel::plain);
}

} // namespace
