/*
 * Checks the line counters on small files and on files around the 1 MiB read block, all written to
 * a scratch folder. number_of_lines returns its count directly, while count_lines and
 * count_record_lines return success and fill in a count and an Error. All three share one rule: a
 * line ends at a line feed, and bytes after the last one make a further line. count_record_lines
 * also refuses a carriage return that no line feed follows, so the tests compare its count with
 * that of number_of_lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/text/fields.h"
#include "base/text/line_count.h"
#include "support/program_run.h"

namespace {


} // namespace

TEST(NumberOfLines, CountsLinesEndingAtLineFeed)
{
    struct Case {
        const char* what;
        std::string content;
        int32_t lines;
    };
    // The count is the number of line feeds, plus one if the last byte is not a line feed: "a\nb"
    // gives 1 + 1 = 2. The NUL case passes its length of 5 because a string built from a bare
    // literal would stop at the first NUL; its final NUL counts as an unended line.
    const Case cases[] = {
        {"empty file", "", 0},
        {"one line with its end", "a\n", 1},
        {"one line without an end", "a", 1},
        {"two lines, last ended", "a\nb\n", 2},
        {"two lines, last not ended", "a\nb", 2},
        {"one line then an empty line", "a\n\n", 2},
        {"a single line end", "\n", 1},
        {"only empty lines", "\n\n\n", 3},
        {"white space only, not ended", "  \t ", 1},
        {"CR LF line ends", "a\r\nb\r\n", 2},
        {"CR LF, last not ended", "a\r\nb", 2},
        {"CR only: one line", "a\rb\rc\r", 1},
        {"NUL bytes are ordinary", std::string("a\0b\n\0", 5), 2},
    };
    ScratchDir dir;
    int k = 0;
    for (const Case& c : cases) {
        const std::string p = dir.file(std::to_string(k++) + ".txt", c.content);
        EXPECT_EQ(number_of_lines(p.c_str()), c.lines) << c.what;
        // No count can be -7, so count_lines must have set the value, even for the empty file.
        int64_t lines = -7;
        Error err;
        EXPECT_TRUE(count_lines(p, lines, err)) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_FALSE(err.failed()) << c.what;
    }
}

// The counts that size a run before their file is read refuse a lone CR,
// which would make an old Mac file one line.
TEST(CountRecordLines, RefusesALoneCarriageReturnWithItsLine)
{
    struct Case {
        std::string content;
        long line;   // of the lone CR, 0 for none
    };
    const Case cases[] = {
        {"a\r\nb\r\n", 0}, {"a\rb\rc\r", 1}, {"a\nb\n\rc\n", 3}, {"a\nb\r", 2},
        {std::string(size_t{1} << 20, '\n') + "\r", (1L << 20) + 1},
        // The CR is the last byte of one read block, the LF the first of the next.
        {std::string((size_t{1} << 20) - 1, 'x') + "\r\nz\n", 0},
        {std::string((size_t{1} << 20) - 1, 'x') + "\rz\n", 1},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string p = dir.file("lines.txt", c.content);
        int64_t lines = -7;
        Error err;
        EXPECT_EQ(count_record_lines(p, lines, err), c.line == 0) << c.line;
        // Holds for the refused files too: the count covers the whole file and does not stop at
        // the lone CR.
        EXPECT_EQ(lines, number_of_lines(p.c_str()));
        if (c.line > 0) {
            EXPECT_EQ(err.text, p + " line " + std::to_string(c.line) + ": " + lone_cr_message);
        }
    }
}

TEST(NumberOfLines, NullPathAndUnreadableFiles)
{
    ScratchDir dir;
    // A null path gives -1, but a missing file or a folder gives 0, the same as an empty file. A
    // caller that must tell these apart needs count_lines, which reports them as errors.
    EXPECT_EQ(number_of_lines(nullptr), -1);
    EXPECT_EQ(number_of_lines((dir.path + "/missing.txt").c_str()), 0);
    EXPECT_EQ(number_of_lines(dir.path.c_str()), 0);
}

TEST(CountLines, RefusesMissingFileAndDirectory)
{
    ScratchDir dir;
    {
        const std::string p = dir.path + "/missing.txt";
        int64_t lines = 0;
        Error err;
        EXPECT_FALSE(count_lines(p, lines, err));
        EXPECT_EQ(err.text, p + ": cannot open for reading: No such file or directory");
    }
    {
        int64_t lines = 0;
        Error err;
        // On Linux a directory can be opened for reading and fails only when read, so the refusal
        // needs a check of its own to give this message.
        EXPECT_FALSE(count_lines(dir.path, lines, err));
        EXPECT_EQ(err.text, dir.path + ": cannot open for reading: a directory, not a regular file");
    }
}

// The counter reads in blocks of 1 MiB: the line ends and the last byte must
// be judged across block edges.
TEST(NumberOfLines, FilesLargerThanOneReadBlock)
{
    // Must match the block size of the counter. With another value the cases would no longer put
    // the last byte at a block edge.
    const size_t block = size_t{1} << 20;
    struct Case {
        const char* what;
        size_t size;
        bool last_is_newline;
    };
    const Case cases[] = {
        {"exactly one block, ends with LF", block, true},
        {"exactly one block, no final LF", block, false},
        {"one block and one byte, no final LF", block + 1, false},
        {"one block and one LF", block + 1, true},
        {"three blocks and a bit", 3 * block + 5, false},
    };
    ScratchDir dir;
    int k = 0;
    for (const Case& c : cases) {
        // Lines of 7 bytes ("abcdef\n"), the tail adjusted to the wanted end.
        std::string s(c.size, 'x');
        size_t lf = 0;
        // Line feeds go to offsets 6, 13, 20 and so on. For exactly one block, 1048576 = 7 *
        // 149796 + 4, which gives 149796 of them and a tail of four x.
        for (size_t i = 6; i < c.size; i += 7) {
            s[i] = '\n';
            ++lf;
        }
        // Only the last byte is changed, and lf changes with it, so the expected count stays exact
        // without counting the text again.
        if (c.last_is_newline && s.back() != '\n') {
            s.back() = '\n';
            ++lf;
        } else if (!c.last_is_newline && s.back() == '\n') {
            s.back() = 'x';
            --lf;
        }
        // A tail without a line feed is one more line. One full block gives 149797 either way:
        // 149796 + 1 with the tail unended, or 149797 line feeds with it ended.
        const int32_t expected = static_cast<int32_t>(lf + (c.last_is_newline ? 0 : 1));
        const std::string p = dir.file(std::to_string(k++) + ".big", s);
        EXPECT_EQ(number_of_lines(p.c_str()), expected) << c.what;
    }
}
