/*
 * Checks that an output is written under a temporary name in the folder of its final name and gets
 * the final name only when close_output succeeds. The tests follow the order open_output,
 * write_output, optionally finish_output, then close_output, and list the scratch folder between
 * steps to see which names exist. One Error travels through the calls, and a failure already noted
 * in it keeps close_output from committing. Leaving scope or discard_output drops the temporary
 * file, so an older file of the final name survives.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

#include "base/io/output_file.h"
#include "support/program_run.h"

namespace {

// Returns the bare names as a set because directory_iterator gives no fixed order. Comparing the
// whole set also catches stray files left behind.
std::set<std::string> listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

} // namespace

TEST(OutputFile, UnderATemporaryNameUntilClosed)
{
    ScratchDir dir;
    const std::string final_path = dir.path + "/out.txt";
    // The process id is part of the temporary name: process 4321 would write out.txt.tmp.4321.
    const std::string temp = "out.txt.tmp." + std::to_string(static_cast<long>(::getpid()));
    Error err;
    OutputFile out;
    ASSERT_TRUE(open_output(out, final_path, err)) << err.text;
    ASSERT_TRUE(write_output(out, err, "%d\n", 42));
    EXPECT_EQ(listing(dir.path), std::set<std::string>{temp});
    // finish_output brings the written bytes into the file, as the read below shows, but leaves
    // the renaming to close_output.
    ASSERT_TRUE(finish_output(out, err));
    EXPECT_EQ(listing(dir.path), std::set<std::string>{temp});
    EXPECT_EQ(read_file(dir.path + "/" + temp), "42\n");
    ASSERT_TRUE(close_output(out, err)) << err.text;
    EXPECT_EQ(listing(dir.path), std::set<std::string>{"out.txt"});
    EXPECT_EQ(read_file(final_path), "42\n");

    // A second output of the same name in the same process gets a counter.
    OutputFile a, b;
    // The first output was renamed away, so a gets the plain temporary name again and b, opened
    // while a still holds it, gets the suffix -1. The committed out.txt stays beside them.
    ASSERT_TRUE(open_output(a, final_path, err));
    ASSERT_TRUE(open_output(b, final_path, err));
    EXPECT_EQ(listing(dir.path), (std::set<std::string>{"out.txt", temp, temp + "-1"}));
}

TEST(OutputFile, NothingUnderTheFinalNameUnlessCommitted)
{
    ScratchDir dir;
    const std::string final_path = dir.file("out.txt", "old\n");
    {
        Error err;
        OutputFile out;
        ASSERT_TRUE(open_output(out, final_path, err));
        ASSERT_TRUE(write_output(out, err, "new\n"));
        // Going out of scope, as on any early return of a failed run.
    }
    EXPECT_EQ(listing(dir.path), std::set<std::string>{"out.txt"});
    EXPECT_EQ(read_file(final_path), "old\n");
    {
        Error err;
        OutputFile out;
        ASSERT_TRUE(open_output(out, final_path, err));
        ASSERT_TRUE(write_output(out, err, "new\n"));
        // The error comes from some other step of the run, while the output itself is fine.
        // close_output must then refuse to commit and leave the first message as it was.
        set_error(err, "elsewhere", 3, "the run failed");
        EXPECT_FALSE(close_output(out, err));
        EXPECT_EQ(err.text, "elsewhere line 3: the run failed");
    }
    EXPECT_EQ(listing(dir.path), std::set<std::string>{"out.txt"});
    EXPECT_EQ(read_file(final_path), "old\n");
    {
        Error err;
        OutputFile out;
        ASSERT_TRUE(open_output(out, final_path, err));
        discard_output(out);
        EXPECT_TRUE(close_output(out, err));   // nothing left to commit
    }
    EXPECT_EQ(read_file(final_path), "old\n");
}

TEST(OutputFile, MessagesNameTheFinalName)
{
    ScratchDir dir;
    struct Row {
        std::string path;
        std::string message;
    };
    // The second row uses a regular file as if it were a folder, which the system reports as "Not
    // a directory". Writes to /dev/full fail on Linux as if the disk were full.
    const Row rows[] = {
        {dir.path + "/no/such/out.txt", "cannot create for writing: No such file or directory"},
        {dir.file("plain", "") + "/out.txt", "cannot create for writing: Not a directory"},
        {"/dev/full", "write failed: No space left on device"},   // a device: written in place
    };
    for (const Row& r : rows) {
        Error err;
        OutputFile out;
        // The chain stops at the first step that fails, and the text is compared afterwards, so a
        // row does not depend on which step reports the error.
        if (open_output(out, r.path, err) && write_output(out, err, "line\n"))
            close_output(out, err);
        EXPECT_EQ(err.text, r.path + ": " + r.message);
    }
}
