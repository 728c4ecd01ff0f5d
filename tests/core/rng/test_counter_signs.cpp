#include <gtest/gtest.h>

#include <Random123/philox.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <set>
#include <vector>

#include "base/cpu/cpu.h"
#include "base/threads/task_threads.h"
#include "core/rng/counter_signs.h"

namespace {

std::vector<SimdLevel> levels()
{
    std::vector<SimdLevel> v{SimdLevel::plain};
    if (simd_level_available(SimdLevel::avx2))
        v.push_back(SimdLevel::avx2);
    return v;
}

std::vector<uint32_t> rows_of(SimdLevel k, const CounterSignKey& key, uint64_t first, uint32_t rows,
                              uint32_t n_signs)
{
    std::vector<uint32_t> bits(counter_sign_row_words(n_signs) * rows, 0xdeadbeefu);
    counter_sign_rows(k, key, first, rows, n_signs, bits.data());
    return bits;
}

} // namespace

// Random123's published known answers for Philox4x32-10 (its kat_vectors):
// the library the signs rest on is the function it claims to be.
TEST(CounterSigns, Philox4x32_10KnownAnswers)
{
    struct Case {
        std::array<uint32_t, 4> ctr;
        std::array<uint32_t, 2> key;
        std::array<uint32_t, 4> out;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0}, {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}},
        {{0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff},
         {0xffffffff, 0xffffffff},
         {0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}},
        {{0x243f6a88, 0x85a308d3, 0x13198a2e, 0x03707344},
         {0xa4093822, 0x299f31d0},
         {0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}},
    };
    const r123::Philox4x32 philox;
    for (const Case& c : cases) {
        const r123::Philox4x32::ctr_type ctr = {{c.ctr[0], c.ctr[1], c.ctr[2], c.ctr[3]}};
        const r123::Philox4x32::key_type key = {{c.key[0], c.key[1]}};
        const r123::Philox4x32::ctr_type x = philox(ctr, key);
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(x.v[q], c.out[q]) << "word " << q << " of the case with key " << std::hex << c.key[0];
    }
}

// Key and counter words as the stream layout states them, at every level:
// seed 0, region 0, resample 0 is the all-zero known answer; then a key and
// counter with every word distinct, past the 32-bit carry of the resample.
TEST(CounterSigns, RowsFollowTheStreamLayout)
{
    for (SimdLevel k : levels()) {
        const std::vector<uint32_t> zero = rows_of(k, {0, 0}, 0, 1, 128);
        EXPECT_EQ(zero, (std::vector<uint32_t>{0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}))
            << simd_level_name(k);

        const CounterSignKey key{0x0370734413198a2eull, 0x299f31d0u};
        const uint64_t resample = 0x85a308d3ull << 32 | 0x243f6a88u;
        const uint32_t n_signs = 3 * 128 + 40;  // outputs 0..3, the last one cut to 40 signs
        const std::vector<uint32_t> row = rows_of(k, key, resample, 1, n_signs);
        ASSERT_EQ(row.size(), 14u);
        const r123::Philox4x32 philox;
        for (uint32_t j = 0; j < 4; ++j) {
            const r123::Philox4x32::ctr_type c = {{j, 0x243f6a88u, 0x85a308d3u, 0x03707344u}};
            const r123::Philox4x32::ctr_type x = philox(c, {{0x13198a2eu, 0x299f31d0u}});
            for (uint32_t q = 0; q < 4 && 4 * j + q < 14; ++q) {
                const uint32_t want = 4 * j + q == 13 ? x.v[q] & 0xffu : x.v[q];
                EXPECT_EQ(row[4 * j + q], want) << simd_level_name(k) << " word " << 4 * j + q;
            }
        }
    }
}

// The vector form against the plain one: row lengths around the output
// (128 signs) and the eight-output group (1024), resamples across the
// 32-bit carry, and nothing written past the last row.
TEST(CounterSigns, FastLevelsGiveThePlainWords)
{
    if (!simd_level_available(SimdLevel::avx2))
        GTEST_SKIP() << "no AVX2 on this machine";
    const CounterSignKey key{0xfeedface12345678ull, 77};
    for (uint32_t n : {1u, 31u, 32u, 33u, 100u, 127u, 128u, 129u, 1001u, 1023u, 1024u, 1025u, 5000u}) {
        const uint32_t rows = 5;
        const size_t words = counter_sign_row_words(n) * rows;
        std::vector<uint32_t> plain(words + 8, 0xdeadbeefu), fast(words + 8, 0xdeadbeefu);
        counter_sign_rows_plain(key, 0xfffffffeull, rows, n, plain.data());
        counter_sign_rows(SimdLevel::avx2, key, 0xfffffffeull, rows, n, fast.data());
        EXPECT_EQ(plain, fast) << n << " signs";
        for (size_t w = words; w < words + 8; ++w)
            EXPECT_EQ(fast[w], 0xdeadbeefu) << n << " signs: word " << w << " written past the rows";
        if (n % 32 != 0) {
            for (uint32_t r = 0; r < rows; ++r)
                EXPECT_EQ(plain[(r + 1) * counter_sign_row_words(n) - 1] >> (n % 32), 0u) << n << " signs";
        }
    }
}

// Any resample computed alone, in any order, is its row in a long run.
TEST(CounterSigns, RandomAccessEqualsSequential)
{
    const CounterSignKey key{42, 3};
    const uint32_t n = 1001, rows = 40;
    const size_t rw = counter_sign_row_words(n);
    for (SimdLevel k : levels()) {
        const std::vector<uint32_t> run = rows_of(k, key, 1000, rows, n);
        for (uint32_t r = rows; r-- > 0;) {
            const std::vector<uint32_t> one = rows_of(k, key, 1000 + r, 1, n);
            EXPECT_TRUE(std::equal(one.begin(), one.end(), run.begin() + static_cast<long>(r * rw)))
                << simd_level_name(k) << " resample " << 1000 + r;
        }
        const std::vector<uint32_t> tail = rows_of(k, key, 1017, 23, n);
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), run.begin() + static_cast<long>(17 * rw)));
    }
}

// Neighbouring seeds, regions and resamples give unrelated rows, each about
// half ones.
TEST(CounterSigns, StreamsDifferAcrossSeedsRegionsAndResamples)
{
    const uint32_t n = 2048;
    std::set<std::vector<uint32_t>> seen;
    int count = 0;
    for (uint64_t seed : {0ull, 1ull, 1ull << 32})
        for (uint32_t region : {0u, 1u, 2u})
            for (uint64_t resample : {0ull, 1ull, 1ull << 32}) {
                const std::vector<uint32_t> row = rows_of(SimdLevel::plain, {seed, region}, resample, 1, n);
                seen.insert(row);
                ++count;
                int ones = 0;
                for (uint32_t w : row)
                    ones += std::popcount(w);
                EXPECT_NEAR(ones, n / 2, 5 * 23) << seed << " " << region << " " << resample;  // 5 sd
            }
    EXPECT_EQ(seen.size(), static_cast<size_t>(count));
}

// One region's resamples cut into blocks and drawn on 1, 2, 7 and 15
// threads give the rows of one call.
TEST(CounterSignsThreaded, SplitAcrossThreadsGivesOneCallsRows)
{
    const CounterSignKey key{2027, 11};
    const uint32_t n = 777, rows = 300, block = 13;
    const size_t rw = counter_sign_row_words(n);
    for (SimdLevel k : levels()) {
        const std::vector<uint32_t> whole = rows_of(k, key, 0, rows, n);
        for (int threads : {1, 2, 7, 15}) {
            std::vector<uint32_t> split(whole.size(), 0);
            const int blocks = static_cast<int>((rows + block - 1) / block);
            run_tasks(threads, [&](int t) {
                for (int b = t; b < blocks; b += threads) {
                    const uint32_t from = static_cast<uint32_t>(b) * block;
                    const uint32_t count = std::min(block, rows - from);
                    counter_sign_rows(k, key, from, count, n, split.data() + from * rw);
                }
            });
            EXPECT_EQ(split, whole) << simd_level_name(k) << " on " << threads << " threads";
        }
    }
}
