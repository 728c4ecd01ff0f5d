/*
 * Checks a line counter that splits a file among threads against the serial one, whose result is
 * the expected value. With more than one thread it also walks the index that the counter fills:
 * the blocks must cover the file without gaps and their newlines must add up to the total. Paths
 * that cannot be read must give the same error text from both counters.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text/line_count.h"
#include "run/mendel/line_index.h"
#include "support/program_run.h"

namespace {

const int thread_counts[] = {1, 2, 3, 7, 16};

// 500 lines of 0 to 12 characters, every seventh from the first on ending in CR LF, so line ends
// fall at irregular offsets.
std::string many_lines()
{
    std::string s;
    for (int i = 0; i < 500; ++i)
        s += std::string(static_cast<size_t>(i % 13), 'x') + (i % 7 ? "\n" : "\r\n");
    return s;
}

} // namespace

// The same count as the serial counter, for every thread count, and an
// index that adds up to it.
TEST(CountLinesThreaded, SameCountAsTheSerialCounter)
{
    // A carriage return alone ends no line here, so "a\rb\rc\r" is one line. The explicit length 5
    // keeps the NUL bytes, the first of which would otherwise end the string.
    const std::string cases[] = {
        "",          "a",         "\n",         "a\n",          "a\nb",   "\n\n\n",
        "a\r\nb\r\n", "a\rb\rc\r", "  \t ",     std::string("a\0b\n\0", 5),
        many_lines(), many_lines() + "tail without an end",
    };
    ScratchDir dir;
    int k = 0;
    for (const std::string& content : cases) {
        const std::string p = dir.file(std::to_string(k++) + ".txt", content);
        int64_t want = -1;
        Error err;
        ASSERT_TRUE(count_lines(p, want, err)) << err.text;
        for (int threads : thread_counts) {
            SCOPED_TRACE(testing::Message() << "file " << k - 1 << ", " << threads << " threads");
            int64_t lines = -7;
            LineIndex index;
            ASSERT_TRUE(count_lines_threaded(p, threads, lines, err, &index)) << err.text;
            EXPECT_EQ(lines, want);
            if (threads == 1) {
                EXPECT_TRUE(index.blocks.empty());
                continue;
            }
            EXPECT_EQ(index.lines, want);
            EXPECT_EQ(index.size, static_cast<int64_t>(content.size()));
            int64_t at = 0, newlines = 0;
            for (const LineBlock& b : index.blocks) {
                EXPECT_EQ(b.begin, at);
                at = b.end;
                newlines += b.newlines;
                // The first line ends noted are the block's own, in order.
                int64_t from = b.begin;
                // Offsets count from the start of the file. The first missing entry is -1, and
                // those after it are not examined: a block [0, 3) of "a\nb" has 1, then -1.
                for (int i = 0; i < 3; ++i) {
                    size_t lf = content.find('\n', static_cast<size_t>(from));
                    int64_t want_lf = lf == std::string::npos || static_cast<int64_t>(lf) >= b.end
                                          ? -1
                                          : static_cast<int64_t>(lf);
                    EXPECT_EQ(b.first_lf[i], want_lf);
                    if (want_lf < 0)
                        break;
                    from = want_lf + 1;
                }
            }
            EXPECT_EQ(at, index.size);
            // Text after the last newline is a line of its own: "a\nb" gives 1 + 1 = 2. The empty
            // test must come first, as back() needs a character.
            EXPECT_EQ(newlines + (content.empty() || content.back() == '\n' ? 0 : 1), want);
        }
    }
}

TEST(CountLinesThreaded, SameMessagesForFilesThatCannotBeRead)
{
    ScratchDir dir;
    for (const std::string& p : {dir.path + "/missing.txt", dir.path}) {
        Error want;
        int64_t lines = 0;
        ASSERT_FALSE(count_lines(p, lines, want));
        for (int threads : thread_counts) {
            Error err;
            EXPECT_FALSE(count_lines_threaded(p, threads, lines, err));
            EXPECT_EQ(err.text, want.text) << threads << " threads";
        }
    }
}
