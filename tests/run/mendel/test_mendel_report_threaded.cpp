// The report formatted on threads, a round of chunks at a time, against the
// serial writer: the same bytes for any thread count, for variant counts
// below one chunk a thread, at a round's edge and across several rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "base/io/output_file.h"
#include "run/mendel/mendel_report_threaded.h"
#include "run/mendel/mendel_check.h"
#include "support/program_run.h"

namespace {

RunData report_data(int32_t nall, uint32_t seed)
{
    std::mt19937 gen(seed);
    RunData d;
    d.n = 500;
    d.nall = nall;
    for (int32_t q = 0; q < nall; ++q) {
        // Some variants without a complete trio, so rates of 0 from 0/0 too.
        const int32_t complete = gen() % 11 == 0 ? 0 : static_cast<int32_t>(gen() % 501);
        d.complete_trios.push_back(complete);
        d.mend_errors.push_back(complete ? static_cast<int32_t>(gen() % (complete + 1)) : 0);
    }
    return d;
}

std::string written(RunData& d, const std::string& path, int threads)
{
    OutputFile out;
    Error err;
    const bool ok = open_output(out, path, err) &&
                    (threads == 0 ? write_mendel_report(out, d, err)
                                  : write_mendel_report_threaded(out, d, threads, err)) &&
                    close_output(out, err);
    EXPECT_TRUE(ok) << err.text;
    return read_file(path);
}

TEST(MendelReportThreaded, SameBytesAsTheSerialWriterOnAnyThreadCount)
{
    ScratchDir dir;
    const int32_t chunk = 2 * static_cast<int32_t>(mendel_lines_at_once);
    // Down to one round, and several rounds of uneven pieces on few threads.
    for (const int32_t nall : {0, 5, chunk - 1, 2 * chunk, 2 * chunk * 3 + 17, 17 * chunk + 3}) {
        SCOPED_TRACE(nall);
        RunData d = report_data(nall, static_cast<uint32_t>(nall) + 1);
        const std::string want = written(d, dir.path + "/serial.txt", 0);
        EXPECT_EQ(std::count(want.begin(), want.end(), '\n'), nall);
        for (const int threads : {1, 2, 3, 4, 7}) {
            SCOPED_TRACE(threads);
            RunData t = report_data(nall, static_cast<uint32_t>(nall) + 1);
            EXPECT_EQ(written(t, dir.path + "/threaded.txt", threads), want);
            EXPECT_EQ(t.mend, d.mend);
        }
    }
}

} // namespace
