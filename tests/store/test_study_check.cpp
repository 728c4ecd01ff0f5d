// The manifest read back as written, its damaged lines refused with their
// number; and a held folder that another folder replaced is told apart
// from the one checked, though it holds the same names.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "store/study_check.h"
#include "store/study_manifest.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// The round trip is compared as text, so a field that the parser drops or changes shows up when
// the result is formatted a second time.
TEST(StudyCheck, TheManifestReadsBackAndItsBadLinesAreRefused)
{
    StudyManifest m;
    m.settings = {{"trait", "binary"}, {"plan", "no"}};
    // The first hash starts with a zero, which must survive as one of sixteen digits; the second
    // has its top bit set, so it does not fit a signed 64-bit number.
    m.files = {{"pass.txt", 12, false, 0x0123456789abcdefULL},
               {"trios.orv", 4096, true, 0xfedcba9876543210ULL}};
    const std::string text = format_manifest(m);
    StudyManifest back;
    Error err;
    ASSERT_TRUE(parse_manifest(text, "study.txt", back, err)) << err.text;
    EXPECT_EQ(format_manifest(back), text);
    EXPECT_EQ(manifest_setting(back, "trait"), "binary");
    // This one is an ASSERT because the next line dereferences the pointer.
    ASSERT_NE(manifest_file(back, "trios.orv"), nullptr);
    EXPECT_TRUE(manifest_file(back, "trios.orv")->store);
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"trait binary\n", "study.txt line 1: not a study manifest of orvane-prepare; prepare "
                           "the study again"},
        {"# orvane study manifest\nfile a 1 xxh3 0123\n",
         "study.txt line 2: not a line of a study manifest; prepare the study again"},
        {"# orvane study manifest\nfile ../a 1 xxh3 0123456789abcdef\n",
         "study.txt line 2: not a line of a study manifest; prepare the study again"},
        {"# orvane study manifest\nfile a 1 xxh3 0123456789abcdef\nfile a 1 xxh3 "
         "0123456789abcdef\n",
         "study.txt line 3: not a line of a study manifest; prepare the study again"},
        {"# orvane study manifest\nplan\n",
         "study.txt line 2: not a line of a study manifest; prepare the study again"},
    };
    for (const auto& b : bad) {
        Error e;
        StudyManifest out;
        EXPECT_FALSE(parse_manifest(b.text, "study.txt", out, e)) << b.text;
        EXPECT_EQ(e.text, b.message);
    }
}

TEST(StudyCheck, AFolderSwappedInAfterTheCheckIsTold)
{
    ScratchDir d;
    for (const char* dir : {"/study", "/other"}) {
        fs::create_directory(d.path + dir);
        // Both files hold seven bytes, so neither the name nor the size of pass.txt tells the two
        // folders apart.
        write_file(d.path + dir + "/pass.txt", std::string(dir) + "\n");
        Error err;
        ASSERT_TRUE(write_study_manifest(d.path + dir, StudyManifest{}, {"pass.txt"}, err))
            << err.text;
    }
    const std::string study = d.path + "/study";
    StudyHold hold;
    Error err;
    ASSERT_TRUE(check_study(study, hold, err)) << err.text;
    // An untouched folder must pass first, or the refusal below would prove nothing.
    EXPECT_TRUE(study_unchanged(hold, err)) << err.text;
    // The old folder is moved aside first, because rename does not replace a directory that has
    // files in it.
    ASSERT_EQ(std::rename(study.c_str(), (d.path + "/old").c_str()), 0);
    ASSERT_EQ(std::rename((d.path + "/other").c_str(), study.c_str()), 0);
    EXPECT_FALSE(study_unchanged(hold, err));
    EXPECT_EQ(err.text, study + ": the study was prepared again while this run read it; run "
                                "again");
}

} // namespace
