// orvane-prepare under an address-space limit (ulimit -v): htslib's thread
// pool deadlocked when its workers got no memory, and htslib's own exit on a
// failed allocation left the temporaries and said nothing. Every run must
// end, complete, or with one line saying memory ran out and no temporary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace fs = std::filesystem;

TEST(PrepareMemory, UnderUlimitVOneLineAndNoTemporaries)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow";
#else
    ScratchDir d;
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN,
        {"--vcf", "--trios", "60", "--variants", "2000", "--regions", "20", "--seed", "5", "sim"},
        d.path);
    ASSERT_EQ(sim.status, 0) << sim.err;
    ASSERT_EQ(run_program("/bin/sh",
                          {"-c", "bcftools view -Ob -o study.bcf sim/study.vcf && "
                                 "bgzip -c sim/study.vcf > study.vcf.gz"},
                          d.path)
                  .status,
              0);
    int refused = 0, completed = 0;
    for (const char* input : {"study.bcf", "study.vcf.gz"}) {
        for (const char* limit : {"30000", "60000", "400000"}) {
            SCOPED_TRACE(std::string(input) + " under ulimit -v " + limit);
            const std::string out = std::string("out_") + input + "_" + limit;
            const ProgramResult r = run_program(
                "/bin/sh",
                {"-c", std::string("ulimit -v ") + limit + " && exec timeout 60 \"$0\" \"$@\"",
                 ORVANE_PREPARE_BIN, "--threads", "4", "--vcf", input, "--ped", "sim/study.ped",
                 "--genes", "sim/genes.bed", "--out", out},
                d.path);
            if (r.status == 0) {
                ++completed;
                EXPECT_TRUE(fs::exists(d.path + "/" + out + "/trios.orv"));
            } else {
                ++refused;
                EXPECT_EQ(r.status, 2) << r.err;   // not 1 (htslib's exit), 124 (a hang), 139
                EXPECT_EQ(r.err.find("orvane-prepare: error: "), 0u) << r.err;
                EXPECT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
                EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
            }
            for (const auto& e : fs::recursive_directory_iterator(d.path))
                EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos)
                    << e.path();
        }
    }
    // 30 MB is too little for four threads, 400 MB plenty.
    EXPECT_GE(refused, 2);
    EXPECT_GE(completed, 2);
#endif
}
