#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/io/temp_cleanup.h"
#include "prepare/read/hts_messages.h"
#include "support/program_run.h"

// While htslib's messages are captured, its exit(1) on a failed allocation
// (hts_realloc_or_die) becomes the program's one line quoting htslib, the
// temporaries go, and the status is 2.
TEST(HtsMessages, HtslibsExitBecomesOneLineAndStatusTwo)
{
    ScratchDir d;
    const std::string temp = d.file("result.txt.tmp.1", "partial");
    EXPECT_EXIT(
        {
            HtsMessages m;
            capture_hts_messages(m);
            note_temporary(temp.c_str());
            std::fputs("[E::hts_realloc_or_die] Cannot allocate memory\n", stderr);
            std::exit(1);
        },
        testing::ExitedWithCode(2),
        "^orvane-prepare: error: out of memory \\(htslib: Cannot allocate memory\\)\n$");
    EXPECT_FALSE(std::filesystem::exists(temp));
    // Once the capture is released, an exit is the program's own again.
    EXPECT_EXIT(
        {
            HtsMessages m;
            capture_hts_messages(m);
            release_hts_messages(m);
            std::exit(1);
        },
        testing::ExitedWithCode(1), "^$");
}
