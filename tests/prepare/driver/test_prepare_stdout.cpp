#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "prepare/study_files.h"
#include "support/program_run.h"

// The summary is printed before the study's files get their names, so a
// standard output that cannot take it fails the run with nothing committed
// (it used to exit 2 after writing the whole study).
TEST(PrepareStdout, AFullStandardOutputCommitsNothing)
{
    ScratchDir d;
    d.file("study.vcf", study_vcf);
    d.file("study.ped", study_ped);
    d.file("genes.bed", "chr1\t50\t500\tG1\n");
    const ProgramResult r = run_program(
        "/bin/sh",
        {"-c", "exec \"$0\" \"$@\" > /dev/full", ORVANE_PREPARE_BIN, "--vcf", "study.vcf", "--ped",
         "study.ped", "--genes", "genes.bed", "--out", "out"},
        d.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "orvane-prepare: error: standard output: write failed: No space left on "
                     "device (nothing was written to out)\n");
    EXPECT_FALSE(std::filesystem::exists(d.path + "/out"));
}
