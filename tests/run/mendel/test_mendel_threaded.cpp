// The threaded reader against the serial one, on well-formed files and on a
// table of hostile ones: for every thread count the same trio states,
// phenotype bits and counts, or the same message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/text/line_count.h"
#include "core/data/run_data.h"
#include "run/mendel/line_index.h"
#include "run/mendel/mendel_threaded.h"
#include "run/mendel/mendel_check.h"
#include "support/program_run.h"

namespace {

const int thread_counts[] = {1, 2, 3, 7, 16};

RunData sized_run(int32_t n, int32_t nall)
{
    RunData d;
    d.n = n;
    d.nall = nall;
    const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(nall);
    d.trio_state.reset(new uint8_t[bytes ? bytes : 1]);
    std::memset(d.trio_state.get(), 0xee, bytes ? bytes : 1);
    return d;
}

uint32_t next_random(uint64_t& s)
{
    s = s * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(s >> 33);
}

// One record per line: offspring, first parent, second parent. Codes are
// mostly inherited, with missing codes, inconsistent trios, and now and
// then a code the vector lanes do not take ("00", "+1", "09").
std::vector<std::string> trio_lines(int32_t n, int32_t nall, uint64_t seed)
{
    std::vector<std::string> lines;
    uint64_t s = seed;
    for (int32_t t = 0; t < n; ++t) {
        std::string rec[3];
        const std::string fam = "fam" + std::to_string(t + 1);
        rec[0] = fam + " kid p1 p2 1 " +
                 std::to_string(static_cast<int>(next_random(s) % 200) - 100) + "." +
                 std::to_string(next_random(s) % 1000);
        rec[1] = fam + " p1 0 0 1 -9";
        rec[2] = fam + " p2 0 0 2 -9";
        for (int32_t q = 0; q < nall; ++q) {
            int a = static_cast<int>(next_random(s) % 3);
            int b = static_cast<int>(next_random(s) % 3);
            int x = (a == 1 ? static_cast<int>(next_random(s) & 1) : a / 2) +
                    (b == 1 ? static_cast<int>(next_random(s) & 1) : b / 2);
            if (next_random(s) % 40 == 0)
                x = static_cast<int>(next_random(s) % 3);
            int codes[3] = {x, a, b};
            for (int m = 0; m < 3; ++m) {
                if (next_random(s) % 30 == 0)
                    codes[m] = 9;
                rec[m] += ' ';
                const uint32_t spelling = next_random(s) % 60;
                if (spelling == 0 && codes[m] == 0)
                    rec[m] += "00";
                else if (spelling == 1 && codes[m] == 1)
                    rec[m] += "+1";
                else if (spelling == 2 && codes[m] == 9)
                    rec[m] += "09";
                else
                    rec[m] += static_cast<char>('0' + codes[m]);
            }
        }
        for (std::string& r : rec)
            lines.push_back(r);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines, const std::string& end = "\n")
{
    std::string s;
    for (const std::string& l : lines)
        s += l + end;
    return s;
}

// Replaces token `column` (0-based) of line `line` (0-based).
void set_token(std::vector<std::string>& lines, size_t line, int column, const std::string& to)
{
    std::string& l = lines[line];
    size_t pos = 0;
    for (int c = 0; c < column; ++c)
        pos = l.find(' ', pos) + 1;
    const size_t stop = l.find(' ', pos);
    l = l.substr(0, pos) + to + (stop == std::string::npos ? "" : l.substr(stop));
}

std::string with_token(std::vector<std::string> lines, size_t line, int column,
                       const std::string& to)
{
    set_token(lines, line, column, to);
    return joined(lines);
}

struct Case {
    std::string name;
    std::string text;
    int32_t nall;
    int32_t n = -1;   // -1: the line count over three, as the program sizes the run
};

constexpr int32_t table_trios = 40;
constexpr int32_t table_variants = 37;   // one vector block and a tail

std::vector<Case> hostile_cases()
{
    const int32_t nall = table_variants;
    const std::vector<std::string> base = trio_lines(table_trios, nall, 7);
    const std::string clean = joined(base);
    std::vector<Case> cases;
    auto add = [&](const std::string& name, const std::string& text, int32_t n = -1) {
        cases.push_back({name, text, nall, n});
    };
    add("clean", clean);
    add("CR LF line ends", joined(base, "\r\n"));
    add("last line without its end", clean.substr(0, clean.size() - 1));
    add("trailing white space on every line", joined(base, " \t \n"));
    add("blank lines at the start", "\n\n\n" + clean);
    add("blank line after trio 3 (records no longer on lines 3t+1)",
        joined(std::vector<std::string>(base.begin(), base.begin() + 9)) + "\n" +
            joined(std::vector<std::string>(base.begin() + 9, base.end())));
    add("three blank lines after trio 20",
        joined(std::vector<std::string>(base.begin(), base.begin() + 60)) + "\n\n\n" +
            joined(std::vector<std::string>(base.begin() + 60, base.end())));
    add("two garbage lines at the end: refused", clean + "garbage x\nmore garbage\n");
    add("two blank lines at the end: not read", clean + " \n\t\n");
    add("three garbage lines at the end: one trio too many", clean + "g\ng\ng\n");
    add("garbage without a line end at the end", clean + "garbage");
    add("ends in the middle of the last record", clean.substr(0, clean.size() - 6) + "\n");
    add("ends in the skipped columns of the last record",
        clean.substr(0, clean.size() - base.back().size() + 8));
    add("fewer lines than the trios asked for", clean, table_trios + 1);
    add("only the first 7 trios asked for", clean + "garbage\n", 7);
    add("no trio asked for", clean, 0);
    std::string wrapped, tabbed;
    for (char c : clean) {
        wrapped += c == ' ' ? '\n' : c;
        tabbed += c == '\n' ? '\t' : c;
    }
    add("one token per line, trios asked for", wrapped, table_trios);
    add("one token per line, sized by its lines", wrapped);
    add("everything on one line", tabbed, table_trios);
    add("empty file, trios asked for", "", 3);
    add("error in trio 2", with_token(base, 4, 10, "x"));
    add("error in trio 39", with_token(base, 115, 40, "3"));
    {
        std::vector<std::string> l = base;
        set_token(l, 35, 20, "x");
        set_token(l, 97, 15, "y");
        add("errors in trios 12 and 33: the first is reported", joined(l));
    }
    {
        std::vector<std::string> l = base;
        l[34] += " 7x";   // trio 12: an extra token, which is not a code
        set_token(l, 98, 12, "-1");
        add("an extra token in trio 12 and a bad code in trio 33", joined(l));
    }
    {
        std::vector<std::string> l = base;
        l[50] = l[50].substr(0, l[50].rfind(' '));   // trio 17 second parent one code short
        add("a record one code short", joined(l));
    }
    {
        std::vector<std::string> l = base;
        l[50] += " 1";
        add("a record one code long", joined(l));
    }
    add("bad phenotype in trio 25", with_token(base, 72, 5, "1.5.5"));
    add("NUL byte in a code of trio 30", with_token(base, 88, 9, std::string("1\0", 2)));
    add("token longer than the buffer in trio 20",
        with_token(base, 58, 30, std::string((size_t{1} << 20) + 5, '1')));
    // A record spanning two lines, and one spanning two lines while the trio
    // after it leaves out a line: the line count comes out even again.
    for (size_t line : {size_t{0}, size_t{31}, size_t{64}, size_t{119}}) {
        std::vector<std::string> l = base;
        size_t mid = l[line].find(' ', l[line].size() / 2);
        l[line][mid] = '\n';
        add("record on line " + std::to_string(line + 1) + " spans two lines", joined(l));
        add("record on line " + std::to_string(line + 1) + " spans two lines, trios asked for",
            joined(l), table_trios);
        if (line + 3 < l.size()) {
            l[line + 2] += " " + l[line + 3];
            l.erase(l.begin() + static_cast<long>(line + 3));
            add("record on line " + std::to_string(line + 1) +
                    " spans two lines, two records of the next trio share one",
                joined(l));
        }
    }
    return cases;
}

int32_t trios_of(const std::string& path)
{
    int64_t lines = 0;
    Error err;
    EXPECT_TRUE(count_lines(path, lines, err)) << err.text;
    return static_cast<int32_t>(lines / 3);
}

// The carrier lists of got are those of want's dense rows.
void expect_same_lists(const RunData& want, const RunData& got)
{
    const CarrierLists ref =
        carriers_from_rows(want.trio_state.get(), want.n, want.col_lo, want.n_cols());
    ASSERT_TRUE(got.carriers.built());
    EXPECT_EQ(got.carriers.col_lo, ref.col_lo);
    ASSERT_EQ(got.carriers.n_cols, ref.n_cols);
    std::vector<uint32_t> want_trios, got_trios;
    std::vector<uint8_t> want_states, got_states;
    for (int32_t q = ref.col_lo; q < ref.col_lo + ref.n_cols; ++q) {
        carriers_of(ref, q, want_trios, want_states);
        carriers_of(got.carriers, q, got_trios, got_states);
        ASSERT_EQ(got_trios, want_trios) << "carriers of variant " << q + 1;
        ASSERT_EQ(got_states, want_states) << "carrier states of variant " << q + 1;
    }
}

void expect_same_data(const RunData& want, const RunData& got)
{
    const size_t bytes = static_cast<size_t>(want.n) * static_cast<size_t>(want.nall);
    ASSERT_EQ(std::memcmp(want.trio_state.get(), got.trio_state.get(), bytes), 0)
        << "trio states differ";
    ASSERT_EQ(want.pheno.size(), got.pheno.size());
    EXPECT_TRUE(want.pheno.empty() ||
                std::memcmp(want.pheno.data(), got.pheno.data(),
                            want.pheno.size() * sizeof(float)) == 0)
        << "phenotype bits differ";
    EXPECT_EQ(want.complete_trios, got.complete_trios);
    EXPECT_EQ(want.mend_errors, got.mend_errors);
    EXPECT_EQ(want.parent_alleles, got.parent_alleles);
    expect_same_lists(want, got);
}

// The serial reader on the file, then the threaded one at every thread
// count, with and without the index of the threaded line counter.
// What the threaded reads of one file did at each thread count above 1.
struct Splits {
    std::vector<ReadSplit> runs;
    bool all_threaded() const
    {
        for (const ReadSplit& s : runs)
            if (s.chunks < 2 || s.serial_from != s.chunks)
                return false;
        return !runs.empty();
    }
};

// The families of edits, which run many files, take the driver's way only:
// more than one thread, with the index.
struct Ways {
    std::vector<int> threads;
    std::vector<bool> with_index;
};
const Ways all_ways = {{1, 2, 3, 7, 16}, {false, true}};
const Ways driver_ways = {{2, 3, 7, 16}, {true}};

void expect_as_serial(const std::string& path, int32_t n, int32_t nall, bool* failed = nullptr,
                      Splits* splits = nullptr, const Ways& ways = all_ways)
{
    RunData want = sized_run(n, nall);
    Error want_err;
    const bool want_ok = check_mendel(path, want, want_err);
    if (failed)
        *failed = !want_ok;
    for (int threads : ways.threads) {
        for (bool with_index : ways.with_index) {
            SCOPED_TRACE(testing::Message() << threads << " threads"
                                            << (with_index ? ", with the line index" : ""));
            LineIndex index;
            if (with_index) {
                int64_t lines = 0;
                Error e;
                ASSERT_TRUE(count_lines_threaded(path, threads, lines, e, &index)) << e.text;
            }
            RunData got = sized_run(n, nall);
            Error err;
            ReadSplit split;
            const bool ok = check_mendel_threaded(path, got, threads, err,
                                                  with_index ? &index : nullptr, &split);
            if (threads > 1 && splits)
                splits->runs.push_back(split);
            ASSERT_EQ(ok, want_ok) << err.text;
            EXPECT_EQ(err.text, want_err.text);
            if (want_ok)
                expect_same_data(want, got);
            // As a run reads: into the lists alone, no dense matrix.
            if (!with_index)
                continue;
            RunData lists;
            lists.n = n;
            lists.nall = nall;
            Error lists_err;
            ASSERT_EQ(check_mendel_threaded(path, lists, threads, lists_err,
                                            with_index ? &index : nullptr),
                      want_ok);
            EXPECT_EQ(lists_err.text, want_err.text);
            if (want_ok) {
                expect_same_lists(want, lists);
                EXPECT_EQ(lists.parent_alleles, want.parent_alleles);
                EXPECT_EQ(lists.complete_trios, want.complete_trios);
            }
        }
    }
}

} // namespace

TEST(CheckMendelThreaded, HostileFilesGiveTheSerialResultOrMessage)
{
    ScratchDir dir;
    int k = 0;
    int failures = 0;
    for (const Case& c : hostile_cases()) {
        SCOPED_TRACE(c.name);
        const std::string p = dir.file("ped" + std::to_string(k++) + ".txt", c.text);
        const int32_t n = c.n >= 0 ? c.n : trios_of(p);
        bool failed = false;
        Splits splits;
        expect_as_serial(p, n, c.nall, &failed, &splits);
        failures += failed;
        if (c.name == "clean" || c.name == "CR LF line ends" ||
            c.name.find("not read") != std::string::npos) {
            EXPECT_TRUE(splits.all_threaded()) << "not read on threads alone";
        }
        if (c.name.find("one token per line") != std::string::npos ||
            c.name == "blank lines at the start") {
            for (const ReadSplit& s : splits.runs)
                EXPECT_EQ(s.serial_from, 0) << "only the serial reader can read this";
        }
    }
    // The table is hostile: most rows are refused, some are read.
    EXPECT_GT(failures, 10);
}

// An error in every trio in turn, so that in some thread count it falls on
// the first or last trio of a range, and a second error later in the file.
TEST(CheckMendelThreaded, FirstErrorInFileOrderWins)
{
    const int32_t n = 12, nall = 5;
    const std::vector<std::string> base = trio_lines(n, nall, 11);
    ScratchDir dir;
    for (size_t line = 0; line < base.size(); ++line) {
        SCOPED_TRACE(testing::Message() << "error on line " << line + 1);
        const std::string one =
            with_token(base, line, 6 + static_cast<int>(line % 5), "x");
        std::string p = dir.file("one.txt", one);
        bool failed = false;
        expect_as_serial(p, n, nall, &failed, nullptr, driver_ways);
        EXPECT_TRUE(failed);
        if (line + 7 < base.size()) {
            // The same, and a bad token seven lines on.
            std::string text = one;
            size_t pos = 0;
            for (size_t i = 0; i < line + 7; ++i)
                pos = text.find('\n', pos) + 1;
            text.insert(text.find(' ', pos + 10), " z");
            p = dir.file("two.txt", text);
            expect_as_serial(p, n, nall, nullptr, nullptr, driver_ways);
        }
    }
}

// Edits of every line in turn, so that for some thread count each falls on
// the first or last trio of a range.
TEST(CheckMendelThreaded, EditsOfEveryLine)
{
    const int32_t n = 12, nall = 4;
    const std::vector<std::string> base = trio_lines(n, nall, 13);
    ScratchDir dir;
    for (size_t line = 0; line < base.size(); ++line) {
        SCOPED_TRACE(testing::Message() << "line " << line + 1);
        std::vector<std::string> longer = base, shorter = base, spanning = base;
        longer[line] += " 1";
        shorter[line] = shorter[line].substr(0, shorter[line].rfind(' '));
        // Split in two; the next two lines joined, so the count stays even.
        spanning[line][spanning[line].find(' ', 12)] = '\n';
        if (line + 2 < spanning.size()) {
            spanning[line + 1] += " " + spanning[line + 2];
            spanning.erase(spanning.begin() + static_cast<long>(line + 2));
        }
        for (const std::string& text : {joined(longer), joined(shorter), joined(spanning)}) {
            const std::string p = dir.file("ped.txt", text);
            expect_as_serial(p, n, nall, nullptr, nullptr, driver_ways);
        }
    }
}

// The index is only a guide: one made from another file of the same size,
// whose line ends lie elsewhere, gives the same result (or message) too.
TEST(CheckMendelThreaded, AnIndexOfASameSizedFileIsOnlyAGuide)
{
    const int32_t n = 12, nall = 4;
    const std::string base = joined(trio_lines(n, nall, 17));
    ScratchDir dir;
    const std::string guide_path = dir.file("guide.txt", base);
    for (size_t at = 0; at + 1 < base.size(); at += 11) {
        // A line end moved one byte back, into the last token of its line.
        std::string text = base;
        const size_t lf = text.find('\n', at);
        if (lf == std::string::npos || lf == 0 || text[lf - 1] == '\n')
            continue;
        std::swap(text[lf - 1], text[lf]);
        const std::string p = dir.file("ped.txt", text);
        RunData want = sized_run(n, nall);
        Error want_err;
        const bool want_ok = check_mendel(p, want, want_err);
        for (int threads : {2, 3, 7, 16}) {
            SCOPED_TRACE(testing::Message() << "line end at " << lf << ", " << threads
                                            << " threads");
            LineIndex guide;
            int64_t lines = 0;
            Error e;
            ASSERT_TRUE(count_lines_threaded(guide_path, threads, lines, e, &guide));
            RunData got = sized_run(n, nall);
            Error err;
            ASSERT_EQ(check_mendel_threaded(p, got, threads, err, &guide), want_ok) << err.text;
            EXPECT_EQ(err.text, want_err.text);
            if (want_ok)
                expect_same_data(want, got);
        }
    }
}

// The same tokens as the guide, but lines 1 and 2 joined and the last line
// split: every line between is numbered one less than in the guide, which
// the messages must show.
TEST(CheckMendelThreaded, AnIndexWithOtherLineNumbersIsOnlyAGuide)
{
    const int32_t n = 16, nall = 4;
    const std::vector<std::string> base = trio_lines(n, nall, 19);
    ScratchDir dir;
    const std::string guide_path = dir.file("guide.txt", joined(base));
    for (size_t line = 3; line + 1 < base.size(); line += 2) {
        std::vector<std::string> l = base;
        set_token(l, line, 7, "x");
        std::string text = joined(l);
        text[text.find('\n')] = ' ';
        text[text.rfind(' ')] = '\n';
        const std::string p = dir.file("ped.txt", text);
        RunData want = sized_run(n, nall);
        Error want_err;
        ASSERT_FALSE(check_mendel(p, want, want_err));
        for (int threads : {2, 3, 7, 16}) {
            SCOPED_TRACE(testing::Message() << "error on line " << line << ", " << threads
                                            << " threads");
            LineIndex guide;
            int64_t lines = 0;
            Error e;
            ASSERT_TRUE(count_lines_threaded(guide_path, threads, lines, e, &guide));
            RunData got = sized_run(n, nall);
            Error err;
            EXPECT_FALSE(check_mendel_threaded(p, got, threads, err, &guide));
            EXPECT_EQ(err.text, want_err.text);
        }
    }
}

// A well-formed file is read on threads alone, and an error near its end
// lets the threads keep what they read before it.
TEST(CheckMendelThreaded, SerialReaderTakesOverOnlyWhereNeeded)
{
    ScratchDir dir;
    std::vector<std::string> lines = trio_lines(60, 20, 9);
    const std::string clean = dir.file("clean.txt", joined(lines));
    set_token(lines, 175, 8, "x");
    const std::string late = dir.file("late.txt", joined(lines));
    for (int threads : {2, 7, 16}) {
        RunData d = sized_run(60, 20);
        Error err;
        ReadSplit split;
        ASSERT_TRUE(check_mendel_threaded(clean, d, threads, err, nullptr, &split));
        EXPECT_EQ(split.chunks, threads);
        EXPECT_EQ(split.serial_from, threads);
        EXPECT_FALSE(check_mendel_threaded(late, d, threads, err, nullptr, &split));
        EXPECT_EQ(split.chunks, threads);
        EXPECT_EQ(split.serial_from, threads - 1);
    }
}

// Sizes where the ranges hold one trio or less, and a trio per line.
TEST(CheckMendelThreaded, SmallAndOddSizes)
{
    ScratchDir dir;
    for (int32_t n : {1, 2, 3, 5, 17}) {
        for (int32_t nall : {0, 1, 2, 33, 64}) {
            SCOPED_TRACE(testing::Message() << n << " trios, " << nall << " variants");
            const std::string p = dir.file("ped.txt", joined(trio_lines(n, nall, 3)));
            expect_as_serial(p, n, nall);
        }
    }
}

// A file that changed size after it was counted: the index is not used.
TEST(CheckMendelThreaded, AnIndexOfAnotherFileIsNotUsed)
{
    ScratchDir dir;
    const std::vector<std::string> lines = trio_lines(30, 9, 5);
    const std::string p = dir.file("ped.txt", joined(lines));
    LineIndex index;
    int64_t count = 0;
    Error err;
    ASSERT_TRUE(count_lines_threaded(dir.file("other.txt", "\n\n\n\n\n\n" + joined(lines) + "x"),
                                     7, count, err, &index));
    RunData want = sized_run(30, 9), got = sized_run(30, 9);
    ASSERT_TRUE(check_mendel(p, want, err)) << err.text;
    ASSERT_TRUE(check_mendel_threaded(p, got, 7, err, &index)) << err.text;
    expect_same_data(want, got);
}

TEST(CheckMendelThreaded, UnreadableFilesGiveTheSerialMessage)
{
    ScratchDir dir;
    for (const std::string& p : {dir.path + "/missing.txt", dir.path}) {
        RunData want = sized_run(2, 3);
        Error want_err;
        ASSERT_FALSE(check_mendel(p, want, want_err));
        for (int threads : thread_counts) {
            RunData got = sized_run(2, 3);
            Error err;
            EXPECT_FALSE(check_mendel_threaded(p, got, threads, err));
            EXPECT_EQ(err.text, want_err.text);
        }
    }
}
