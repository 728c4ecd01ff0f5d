#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/io/output_dir.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

// Four creators of the same new nested folder at once, many times over:
// every one succeeds, whoever made each level, and together they note each
// level exactly once.
TEST(OutputDir, CreatorsRacingForANewFolderAllSucceed)
{
    ScratchDir d;
    for (int round = 0; round < 100; ++round) {
        const std::string dir = d.path + "/r" + std::to_string(round) + "/a/b";
        CreatedDirs made[4];
        Error errs[4];
        bool ok[4] = {false, false, false, false};
        std::vector<std::thread> threads;
        for (int k = 0; k < 4; ++k)
            threads.emplace_back([&, k] { ok[k] = make_output_dir(dir, made[k], errs[k]); });
        for (std::thread& t : threads)
            t.join();
        size_t noted = 0;
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(ok[k]) << errs[k].text;
            noted += made[k].paths.size();
        }
        EXPECT_EQ(noted, 3u) << "round " << round;
        EXPECT_TRUE(fs::is_directory(dir));
    }
}

TEST(OutputDir, RemovesWhatItMadeWhileEmpty)
{
    ScratchDir d;
    fs::create_directories(d.path + "/old");
    CreatedDirs made;
    Error err;
    ASSERT_TRUE(make_output_dir(d.path + "/old/x/y/", made, err)) << err.text;
    EXPECT_EQ(made.paths.size(), 2u);
    remove_created_dirs(made);
    EXPECT_FALSE(fs::exists(d.path + "/old/x"));
    EXPECT_TRUE(fs::is_directory(d.path + "/old"));
    // A folder that holds something stays.
    made = {};
    ASSERT_TRUE(make_output_dir(d.path + "/new", made, err));
    write_file(d.path + "/new/f", "x");
    remove_created_dirs(made);
    EXPECT_TRUE(fs::exists(d.path + "/new/f"));
    // A file in the way is refused.
    write_file(d.path + "/plain", "");
    made = {};
    EXPECT_FALSE(make_output_dir(d.path + "/plain", made, err));
    EXPECT_EQ(err.text, d.path + "/plain: cannot create the output folder: not a folder");
}
