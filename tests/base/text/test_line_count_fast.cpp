// The vector line counters against the scalar one, on sizes around their
// chunk and accumulator limits and on files made only of line ends.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/text/line_count.h"
#include "base/cpu/cpu.h"
#include "support/program_run.h"

namespace {

int32_t count_at(SimdLevel level, const std::string& path)
{
    SimdLevel saved = simd_level();
    set_simd_level(level);
    int32_t lines = number_of_lines(path.c_str());
    set_simd_level(saved);
    return lines;
}

TEST(LineCountFast, LevelsAgreeOnEveryLength)
{
    const std::string dir = make_temp_dir();
    std::mt19937 rng(5);
    const std::string path = dir + "/lines";
    // Lengths around the vector widths, one accumulator round (255 x 64)
    // and the read block (1 MiB).
    const size_t lengths[] = {0, 1, 15, 16, 17, 63, 64, 65, 127, 255 * 16, 255 * 16 + 1,
                              255 * 64 - 1, 255 * 64, 255 * 64 + 1, 100000,
                              (size_t{1} << 20) - 1, size_t{1} << 20, (size_t{1} << 20) + 65};
    for (size_t len : lengths) {
        for (int density : {0, 1, 30, 100}) {
            std::string text(len, 'a');
            for (char& c : text)
                if (static_cast<int>(rng() % 100) < density)
                    c = '\n';
            write_file(path, text);
            size_t lf = 0;
            for (char c : text)
                lf += c == '\n';
            const int32_t expected =
                static_cast<int32_t>(lf + (!text.empty() && text.back() != '\n'));
            for (SimdLevel level : {SimdLevel::plain, SimdLevel::sse2, SimdLevel::avx2})
                EXPECT_EQ(count_at(level, path), expected)
                    << "length " << len << ", density " << density << ", level "
                    << static_cast<int>(level);
        }
    }
}

} // namespace
