// The trio file written side by side gives exactly the bytes of the one
// written in order, whatever the threads, task sizes and way of storing;
// sizes chosen so that lines, tasks and code words end in odd places.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/io/output_file.h"
#include "prepare/variants/sample_codes.h"
#include "prepare/trios/trio_plan.h"
#include "prepare/write/trio_writer.h"
#include "support/program_run.h"

namespace {

struct Study {
    TrioPlan plan;
    CodeStore store;
    std::string expected;  // formatted here the plain way
};

// trios trios whose kept samples are stored in an order other than the
// lines', with prefixes of uneven lengths.
Study make_study(int32_t trios, int64_t nvar)
{
    Study s;
    const int32_t n = 3 * trios;
    for (int32_t t = 0; t < trios; ++t) {
        s.plan.members.push_back({(3 * t + 2) % n, (7 * t + 1) % n, n - 1 - 3 * t});
        std::array<std::string, 3> pre;
        for (size_t r = 0; r < 3; ++r) {
            char text[64];
            std::snprintf(text, sizeof text, "F%d %.*s 0 0 1 %d", t, static_cast<int>(t % 5 + 1 + r),
                          "xxxxxxxx", t - 2);
            pre[r] = text;
        }
        s.plan.prefixes.push_back(pre);
    }
    auto code = [](int64_t q, int32_t k) { return static_cast<uint8_t>((q * 5 + k * 3 + q / 7 + k / 2) % 4); };
    init_store(s.store, n);
    std::vector<uint8_t> codes(static_cast<size_t>(n));
    for (int64_t q = 0; q < nvar; ++q) {
        for (int32_t k = 0; k < n; ++k)
            codes[static_cast<size_t>(k)] = code(q, k);
        store_variant(s.store, codes.data());
    }
    finish_store(s.store);
    for (size_t t = 0; t < s.plan.members.size(); ++t)
        for (size_t r = 0; r < 3; ++r) {
            s.expected += s.plan.prefixes[t][r];
            for (int64_t q = 0; q < nvar; ++q) {
                s.expected += ' ';
                s.expected += "0129"[code(q, s.plan.members[t][r])];
            }
            s.expected += '\n';
        }
    return s;
}

std::string written(const ScratchDir& d, const Study& s, const TrioWriting& how)
{
    const std::string path = d.path + "/pedigree.txt";
    OutputFile f;
    Error err;
    EXPECT_TRUE(open_output(f, path, err) && write_trio_file(f, s.plan, s.store, how, err) &&
                close_output(f, err))
        << err.text;
    return read_file(path);
}

TEST(StudyTrioWriter, SideBySideGivesTheBytesWrittenInOrder)
{
    ScratchDir d;
    for (int32_t trios : {1, 2, 5, 7})
        for (int64_t nvar : {int64_t{1}, int64_t{31}, int64_t{33}, int64_t{300}}) {
            SCOPED_TRACE(std::to_string(trios) + " trios, " + std::to_string(nvar) + " variants");
            const Study s = make_study(trios, nvar);
            const std::string serial = written(d, s, TrioWriting{1, 100, true});
            ASSERT_EQ(serial, s.expected);
            for (int threads : {2, 3, 4, 7, 16})
                for (size_t task_bytes : {size_t{1}, size_t{100}, size_t{5000}, size_t{1} << 22})
                    for (bool map : {true, false}) {
                        SCOPED_TRACE(std::to_string(threads) + " threads, tasks of " +
                                     std::to_string(task_bytes) + (map ? ", mapped" : ", pwrite"));
                        EXPECT_EQ(written(d, s, TrioWriting{threads, task_bytes, map}), serial);
                    }
        }
}

} // namespace
