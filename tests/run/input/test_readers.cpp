/*
 * Feeds small text files to the value, region and trio readers and checks results and exact error
 * texts. The table-driven tests write each case to a scratch file, call the reader on its path,
 * and compare the values, or the error with that path plus an expected tail. The trio tests open a
 * token reader first, take trios from its running position and close it at the end. One of them
 * generates its text together with the expected values, so the same input can be replayed through
 * buffers of different sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run/input/read_pedigree.h"
#include "run/input/read_regions.h"
#include "run/input/read_values.h"
#include "base/text/token_reader.h"
#include "support/program_run.h"

namespace {


} // namespace

// The reader stops after the wanted number of values, so whatever follows is neither parsed nor an
// error. Overflow is accepted too: 1e50 becomes infinity.
TEST(ReadFloatValues, ReadsOneValuePerLine)
{
    struct Case {
        const char* what;
        const char* content;
        int32_t count;
        std::vector<float> values;
    };
    const Case cases[] = {
        {"one per line", "1\n2.5\n-3\n", 3, {1.0f, 2.5f, -3.0f}},
        {"extra lines never read", "1\n2\n3\nnot a number\n", 2, {1.0f, 2.0f}},
        {"blanks around the value", " \t1 \n2\t\n", 2, {1.0f, 2.0f}},
        {"CR LF line ends", "0.5\r\n0.25\r\n", 2, {0.5f, 0.25f}},
        {"no final line end", "4\n5", 2, {4.0f, 5.0f}},
        {"exponents and signs", "1e-2\n+3\n-0\n1e50", 4, {0.01f, 3.0f, 0.0f, INFINITY}},
        {"nothing wanted, nothing read", "garbage", 0, {}},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string p = dir.file("values.txt", c.content);
        // Starts with a stale element, so a reader that appends, or leaves the vector alone when
        // no value is wanted, fails the comparison.
        std::vector<float> out{99.0f};
        Error err;
        EXPECT_TRUE(read_float_values(p, c.count, out, err)) << c.what << ": " << err.text;
        EXPECT_EQ(out, c.values) << c.what;
    }
    // A NaN is a value: it fails the pass and weight tests later, not here.
    const std::string p = dir.file("nan.txt", "nan\n1\n");
    std::vector<float> out;
    Error err;
    ASSERT_TRUE(read_float_values(p, 2, out, err));
    EXPECT_TRUE(std::isnan(out[0]));
}

TEST(ReadFloatValues, RefusesShortFilesAndNonNumbers)
{
    struct Case {
        const char* content;
        int32_t count;
        const char* message;   // after "PATH"
    };
    const Case cases[] = {
        {"1\n2", 3, " line 2: the file ends after 2 of 3 values"},
        {"", 1, ": the file ends after 0 of 1 values"},
        {"1\n\n\n ", 2, " line 4: the file ends after 1 of 2 values"},
        {"1\nx\n3", 3, " line 2: value 2: 'x' is not a decimal number"},
        {"1\n0x1p3", 2, " line 2: value 2: '0x1p3' is not a decimal number"},
        // One value per line: two would shift every later variant.
        {"1 7\n2 8\n", 2, " line 1: value 1 is followed by '7' (one value per line)"},
        {"1\n\n2\n", 2, " line 2: value 2: the line is blank (one value per line)"},
        {"1\r2\r", 2, " line 1: a carriage return without a line feed ends a line here (old Mac line ends); convert the file to LF line ends"},
        {"1\r", 1, " line 1: a carriage return without a line feed ends a line here (old Mac line ends); convert the file to LF line ends"},
        {"1,5", 1, " line 1: value 1: '1,5' is not a decimal number"},
        {"1\n2\n+-3\n", 3, " line 3: value 3: '+-3' is not a decimal number"},
        {"1\n2\n3\n4\n5\n" "6\n7\n8\n9\n10\n" "11\ny", 12, " line 12: value 12: 'y' is not a decimal number"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string p = dir.file("values.txt", c.content);
        std::vector<float> out;
        Error err;
        EXPECT_FALSE(read_float_values(p, c.count, out, err)) << c.content;
        EXPECT_EQ(err.text, p + c.message);
    }
    // Opening is checked even when no value is wanted.
    const std::string missing = dir.path + "/missing.txt";
    std::vector<float> out;
    Error err;
    EXPECT_FALSE(read_float_values(missing, 0, out, err));
    EXPECT_EQ(err.text, missing + ": cannot open for reading: No such file or directory");
}

TEST(ReadRegionFile, ReadsNameAndBoundsOfEachLine)
{
    struct Want {
        std::string gene;
        int32_t start, end;
    };
    struct Case {
        const char* what;
        std::string content;
        int32_t count;
        std::vector<Want> regions;
    };
    const std::string name99(99, 'n');
    // Bounds are one-based and inclusive, and every row is read with 5 variants, so 5 is the
    // highest valid number. A region whose last bound is below its first is kept as written,
    // neither swapped nor refused.
    const Case cases[] = {
        {"one per line", "g1 1 3\ng2 2 5\n", 2, {{"g1", 1, 3}, {"g2", 2, 5}}},
        {"tabs and trailing blanks", "a\t1 \t2 \t\nb 3 4  \n", 2, {{"a", 1, 2}, {"b", 3, 4}}},
        {"last bound below first is valid", "g 3 1", 1, {{"g", 3, 1}}},
        {"bounds at the edges", "g 1 5\nh 5 5\n", 2, {{"g", 1, 5}, {"h", 5, 5}}},
        {"CR LF line ends", "g1 1 2\r\ng2 4 5\r\n", 2, {{"g1", 1, 2}, {"g2", 4, 5}}},
        {"signs and leading zeros", "g +2 005\n", 1, {{"g", 2, 5}}},
        {"name of 99 characters", name99 + " 1 1\n", 1, {{name99, 1, 1}}},
        {"extra regions never read", "g 1 1\nh 9 x\n", 1, {{"g", 1, 1}}},
        {"no region", "", 0, {}},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string p = dir.file("regions.txt", c.content);
        std::vector<Region> out;
        Error err;
        ASSERT_TRUE(read_region_file(p, c.count, 5, out, err)) << c.what << ": " << err.text;
        ASSERT_EQ(out.size(), c.regions.size()) << c.what;
        for (size_t j = 0; j < out.size(); ++j) {
            EXPECT_EQ(out[j].gene, c.regions[j].gene) << c.what;
            EXPECT_EQ(out[j].start_gene, c.regions[j].start) << c.what;
            EXPECT_EQ(out[j].end_gene, c.regions[j].end) << c.what;
        }
    }
}

TEST(ReadRegionFile, RefusesBadNamesBoundsAndShortFiles)
{
    struct Case {
        std::string content;
        int32_t count;
        // Upper limit for both bounds; with 0 the range is 1 to 0, so no bound can pass.
        int32_t nall;
        std::string message;   // after "PATH"
    };
    // A line with too few fields is reported in two ways. If more text follows, as in "g2 1\n6\n",
    // the field count is wrong; if the file stops there, as in "g2 1", the missing bound is named.
    // 2147483648 is one above the int32_t maximum and gets the message for non-integers, not the
    // one for the range.
    const Case cases[] = {
        {std::string(100, 'n') + " 1 1\n", 1, 5,
         " line 1: region 1: the name is 100 characters long, more than 99"},
        {"g1 1 2\n" + std::string(150, 'n') + " 1 1\n", 2, 5,
         " line 2: region 2: the name is 150 characters long, more than 99"},
        {"g 0 2\n", 1, 5, " line 1: region 1: first variant 0 is outside 1 to 5, the number of variants"},
        {"g -1 2\n", 1, 5, " line 1: region 1: first variant -1 is outside 1 to 5, the number of variants"},
        {"g1 1 2\ng2 1 6\n", 2, 5, " line 2: region 2: last variant 6 is outside 1 to 5, the number of variants"},
        // One region per line, three fields: anything else would shift the rest.
        {"a 1 2 b\n3 4\n", 2, 5, " line 1: region 1: the line holds 4 fields, not three (name, first and last variant)"},
        {"g1 1 2\ng2 1\n6\n", 2, 5, " line 2: region 2: the line holds 2 fields, not three (name, first and last variant)"},
        {"g1\n1 2\n", 2, 5, " line 1: region 1: the line holds 1 field, not three (name, first and last variant)"},
        {"\ng1 1 2\n", 2, 5, " line 1: region 1: the line is blank (one region per line)"},
        {"g1 1 2\rg2 1 2\r", 2, 5, " line 1: a carriage return without a line feed ends a line here (old Mac line ends); convert the file to LF line ends"},
        {"g 1 1\n", 1, 0, " line 1: region 1: first variant 1 is outside 1 to 0, the number of variants"},
        {"g1 1 2\ng2 x 3\n", 2, 5, " line 2: region 2: 'x' is not an integer first variant number"},
        {"g 1 2.0\n", 1, 5, " line 1: region 1: '2.0' is not an integer last variant number"},
        {"g 1 2147483648\n", 1, 5,
         " line 1: region 1: '2147483648' is not an integer last variant number"},
        {"g1 1 2\ng2 1", 2, 5, " line 2: the file ends in region 2 of 2, before its last variant"},
        {"g1 1 2\ng2", 2, 5, " line 2: the file ends in region 2 of 2, before its first variant"},
        {"g1 1 2", 2, 5, " line 1: the file ends after 1 of 2 regions"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string p = dir.file("regions.txt", c.content);
        std::vector<Region> out;
        Error err;
        EXPECT_FALSE(read_region_file(p, c.count, c.nall, out, err)) << c.content;
        EXPECT_EQ(err.text, p + c.message);
    }
}

namespace {

// Expected result of reading one trio: the codes of the offspring and the two parents, one per
// variant, the phenotype from the offspring record, and the one-based line on which each of the
// three records starts.
struct TrioText {
    std::vector<int32_t> x, p1, p2;
    float pheno = 0.0f;
    long line[3] = {0, 0, 0};
};

// Trio records with leading columns of every length up to 15, codes written
// in several spellings, separators and line ends of several kinds.
std::string trio_text(uint32_t seed, int n_trios, int32_t nall, std::vector<TrioText>& trios)
{
    static const char* const seps[] = {" ", "\t", "  "};
    // Several spellings of one integer: 01 is 1, +2 is 2 and -0 is 0. With 12 and -3 the reader
    // has to pass on integers outside the genotype range unchanged.
    static const char* const codes[] = {"0", "1", "2", "9", "01", "-3", "12", "+2", "-0", "0", "1"};
    static const char* const phenos[] = {"2.5", "-1", "0.125", "1e-3", "+4", "nan"};
    uint32_t s = seed;
    // Linear congruential generator on wrapping 32-bit arithmetic, so a seed gives the same text
    // on every run. The low 8 bits are dropped because, with a power-of-two modulus, they repeat
    // after short periods.
    auto next = [&s](uint32_t mod) {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) % mod;
    };
    static const char* const line_ends[] = {"\n", "\r\n", " \n", "\t\r\n"};
    std::string text;
    long line = 1;
    bool record_start = false;
    // The separator is nothing at the very start, a line end before a record and blanks otherwise.
    // Its newlines are counted before the caller looks at line, which then holds the number of the
    // line the token stands on.
    auto put = [&](const std::string& tok) {
        const char* sep = text.empty()    ? ""
                          : record_start ? line_ends[next(4)]
                                         : seps[next(3)];
        text += sep;
        for (const char* c = sep; *c; ++c)
            line += *c == '\n';
        text += tok;
    };
    for (int t = 0; t < n_trios; ++t) {
        TrioText trio;
        std::vector<int32_t>* rows[3] = {&trio.x, &trio.p1, &trio.p2};
        for (int m = 0; m < 3; ++m) {
            for (int c = 0; c < 6; ++c) {
                record_start = c == 0;
                // Only the offspring record has a number in column 6; the parents get letters
                // there, which the reader must pass over without parsing.
                if (m == 0 && c == 5) {
                    const char* ph = phenos[next(6)];
                    put(ph);
                    trio.pheno = std::strtof(ph, nullptr);
                } else {
                    put(std::string(1 + next(15), static_cast<char>('A' + c)));
                }
                if (c == 0)
                    trio.line[m] = line;
            }
            record_start = false;
            for (int32_t q = 0; q < nall; ++q) {
                const char* code = codes[next(11)];
                put(code);
                rows[m]->push_back(std::atoi(code));
            }
        }
        trios.push_back(trio);
    }
    // No line end follows the last record, so its final code is ended by the end of the file.
    return text;
}

} // namespace

// Each generated file is read once per buffer size, and the results must not depend on it. The
// longest token is 15 characters, so the smallest buffer of 16 holds it with one to spare, while
// tokens and CR LF pairs meet the buffer's end at changing places.
TEST(ReadTrio, SameValuesWhateverTheBufferEdges)
{
    const int32_t nall = 9;
    ScratchDir dir;
    for (uint32_t seed : {7u, 8u}) {
        std::vector<TrioText> want;
        const std::string p = dir.file("ped.txt", trio_text(seed, 40, nall, want));
        for (size_t cap : {size_t{16}, size_t{17}, size_t{19}, size_t{32}, default_token_buffer}) {
            TokenReader r;
            Error err;
            ASSERT_TRUE(open_tokens(r, p, err, cap));
            // read_trio gets bare pointers, so the vectors need nall elements before the call.
            // They are reused from trio to trio; a code left unwritten would keep the previous
            // trio's value and fail the comparison unless the two happen to agree.
            std::vector<int32_t> x(nall), p1(nall), p2(nall);
            for (size_t t = 0; t < want.size(); ++t) {
                // This value is not among the generated phenotypes, so an output left unset is
                // noticed; likewise 0 is no valid line number.
                float pheno = -99.0f;
                long lines[3] = {0, 0, 0};
                ASSERT_TRUE(read_trio(r, static_cast<int32_t>(t + 1), nall, x.data(), p1.data(),
                                      p2.data(), pheno, lines, err))
                    << "cap " << cap << " trio " << t + 1 << ": " << err.text;
                ASSERT_EQ(x, want[t].x) << "cap " << cap << " trio " << t + 1;
                ASSERT_EQ(p1, want[t].p1) << "cap " << cap << " trio " << t + 1;
                ASSERT_EQ(p2, want[t].p2) << "cap " << cap << " trio " << t + 1;
                // NaN does not compare equal even to itself, so it needs its own test.
                if (std::isnan(want[t].pheno))
                    ASSERT_TRUE(std::isnan(pheno));
                else
                    ASSERT_EQ(pheno, want[t].pheno) << "cap " << cap << " trio " << t + 1;
                for (int m = 0; m < 3; ++m)
                    ASSERT_EQ(lines[m], want[t].line[m])
                        << "cap " << cap << " trio " << t + 1 << " " << member_name(m);
            }
            close_tokens(r);
        }
    }
}

TEST(ReadTrio, NamesTrioRecordAndColumnOfABadValue)
{
    struct Case {
        const char* content;
        int32_t nall;
        std::string message;   // after "PATH"
    };
    // Columns count from 1 across the record: six leading ones, then the codes, so x as the second
    // code is column 6 + 2 = 8. A file that ends early is described by what was due next: a
    // column, the phenotype or the remaining codes.
    const Case cases[] = {
        {"a b c d e 1.5 0 1\na b c d e f 0 x\na b c d e f 0 0\n", 2,
         " line 2: trio 1, first parent record, column 8: 'x' is not an integer genotype code"},
        {"a b c d e 1.5 0 1\na b c d e f 0 1\na b c d e f 1.0 0\n", 2,
         " line 3: trio 1, second parent record, column 7: '1.0' is not an integer genotype code"},
        {"a b c d e NA 0 1\n", 2,
         " line 1: trio 1, offspring record, column 6: 'NA' is not a decimal phenotype"},
        {"a b c d e 0x1p3 0 1\n", 2,
         " line 1: trio 1, offspring record, column 6: '0x1p3' is not a decimal phenotype"},
        {"a b c d e 1 2147483648 1\n", 2,
         " line 1: trio 1, offspring record, column 7: '2147483648' is not an integer genotype code"},
        {"a b c d e 1.5 0 1\na b c d e f 0 1\na b c d e f 0", 2,
         " line 3: the file ends in trio 1, second parent record, after 1 of 2 genotype codes"},
        {"a b c d e 1.5 0 1\na b c", 2,
         " line 2: the file ends in trio 1, first parent record, before column 4"},
        {"a b c d e", 2, " line 1: the file ends in trio 1, offspring record, before the phenotype"},
        {"", 2, ": the file ends in trio 1, offspring record, before column 1"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string p = dir.file("ped.txt", c.content);
        TokenReader r;
        Error err;
        ASSERT_TRUE(open_tokens(r, p, err));
        std::vector<int32_t> x(2), p1(2), p2(2);
        float pheno = 0.0f;
        long lines[3];
        EXPECT_FALSE(read_trio(r, 1, c.nall, x.data(), p1.data(), p2.data(), pheno, lines, err));
        EXPECT_EQ(err.text, p + c.message);
        close_tokens(r);
    }
}
