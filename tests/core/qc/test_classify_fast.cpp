// The vector classification against the scalar one: the same states,
// counts, result and failing variant, for every mix of codes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "core/data/run_data.h"
#include "base/cpu/cpu.h"
#include "run/mendel/mendel_check.h"
#include "core/qc/mendel.h"
#include "core/qc/trio_state.h"
#include "support/program_run.h"

namespace {

// All that classify_trio hands back for one row of variants. The defaulted comparison covers every
// field, so one EXPECT_EQ also checks the entries after a failing variant.
struct Classified {
    std::vector<uint8_t> state;
    std::vector<int32_t> complete, errors;
    bool ok = false;
    int32_t bad = -1;
    bool operator==(const Classified&) const = default;
};

// Runs one row at a chosen level and puts the previous level back, because the level is shared
// program state that later calls would otherwise inherit. Only x.size() is passed on, so p1 and p2
// must be at least as long as x.
Classified classify(SimdLevel level, const std::vector<int32_t>& x,
                    const std::vector<int32_t>& p1, const std::vector<int32_t>& p2)
{
    SimdLevel saved = simd_level();
    set_simd_level(level);
    const int32_t nall = static_cast<int32_t>(x.size());
    Classified c;
    // An entry the classifier leaves unwritten keeps 0xee, so a level that writes further than the
    // plain one shows up in the comparison.
    c.state.assign(x.size(), 0xee);
    // Counters start non-zero, as they do after earlier trios.
    c.complete.assign(x.size(), 3);
    c.errors.assign(x.size(), 1);
    c.ok = classify_trio(x.data(), p1.data(), p2.data(), nall, c.state.data(),
                         c.complete.data(), c.errors.data(), c.bad);
    set_simd_level(saved);
    return c;
}

void expect_levels_agree(const std::vector<int32_t>& x, const std::vector<int32_t>& p1,
                         const std::vector<int32_t>& p2)
{
    Classified plain = classify(SimdLevel::plain, x, p1, p2);
    for (SimdLevel level : {SimdLevel::sse2, SimdLevel::avx2})
        EXPECT_EQ(classify(level, x, p1, p2), plain) << "level " << static_cast<int>(level);
}

// Every triple of codes from a set that covers the valid codes, missing
// sums, complete trios with codes 3 to 8, and values that saturate or wrap
// when narrowed.
TEST(ClassifyFast, EveryTripleOfInterestingCodes)
{
    // Narrowing can make a bad code look valid: 256 cut to 8 bits is 0. The 32-bit limits do the
    // same to a sum: INT32_MAX + INT32_MAX + 2 wraps to 0.
    const int32_t codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, -9, 126, 127, 128, 255, 256,
                             -128, -129, 1 << 29, (1 << 29) + 1, INT32_MAX, INT32_MIN};
    std::vector<int32_t> x, p1, p2;
    for (int32_t a : codes)
        for (int32_t b : codes)
            for (int32_t c : codes) {
                // Each unusual triple inside a block of usual ones, at every
                // position of a 32-variant block.
                const size_t at = x.size() % 37;
                for (size_t i = 0; i < 40; ++i) {
                    bool here = i == at;
                    // The filler writes i in base 3, lowest digit first, so the 40 variants hold
                    // each of the 27 valid triples: i = 14 gives 2, 1, 1.
                    x.push_back(here ? a : static_cast<int32_t>(i % 3));
                    p1.push_back(here ? b : static_cast<int32_t>(i / 3 % 3));
                    p2.push_back(here ? c : static_cast<int32_t>(i / 9 % 3));
                }
                // Each triple gets its own call, since a bad code ends the row and would hide any
                // triple after it.
                expect_levels_agree(x, p1, p2);
                x.clear();
                p1.clear();
                p2.clear();
            }
}

TEST(ClassifyFast, AllTwentySevenStatesAndTheTable)
{
    std::vector<int32_t> x, p1, p2;
    for (int s = 0; s < 64; ++s) {
        // The digits of s % 27 in base 3 are the three codes: s = 14 gives offspring 1 and parents
        // 1 and 2. With 64 variants each triple comes up at least twice, at different places in
        // the row.
        x.push_back(s % 27 / 9);
        p1.push_back(s % 27 / 3 % 3);
        p2.push_back(s % 27 % 3);
    }
    Classified c = classify(best_simd_level(), x, p1, p2);
    ASSERT_TRUE(c.ok);
    for (size_t q = 0; q < x.size(); ++q) {
        // mendel_error takes the parents first and the offspring last, classify_trio the offspring
        // first.
        int e = mendel_error(p1[q], p2[q], x[q]);
        EXPECT_EQ(c.complete[q], 4);
        EXPECT_EQ(c.errors[q], 1 + e);
        EXPECT_EQ(c.state[q], e ? cleared_trio_state : encode_trio_state(x[q], p1[q], p2[q]));
    }
    expect_levels_agree(x, p1, p2);
}

TEST(ClassifyFast, RandomRowsAgree)
{
    std::mt19937 rng(99);
    const int32_t rare[] = {9, 3, 4, 5, 8, -9, -1, 10, 200, 70000, INT32_MAX, INT32_MIN};
    for (int round = 0; round < 2000; ++round) {
        const size_t nall = rng() % 200;
        // A rate of 1 makes every code a rare one, since rng() % 1 is 0; a rate of 400 makes about
        // one in 400 rare. The 12 that picks from the rare codes must match the length of that
        // array.
        const unsigned rare_rate = 1 + rng() % 400;
        std::vector<int32_t> rows[3];
        for (auto& row : rows)
            for (size_t q = 0; q < nall; ++q)
                row.push_back(rng() % rare_rate == 0 ? rare[rng() % 12]
                                                     : static_cast<int32_t>(rng() % 3));
        SCOPED_TRACE("round " + std::to_string(round));
        expect_levels_agree(rows[0], rows[1], rows[2]);
    }
}

struct CheckOutcome {
    std::vector<uint8_t> state;
    std::vector<float> pheno;
    std::vector<int32_t> complete, errors;
    std::string error;
    bool operator==(const CheckOutcome&) const = default;
};

CheckOutcome run_check(SimdLevel level, const std::string& path, int32_t n, int32_t nall)
{
    SimdLevel saved = simd_level();
    set_simd_level(level);
    RunData data;
    data.n = n;
    data.nall = nall;
    const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(nall);
    // The trailing () zeroes the cells. Those a stopped pass never reaches then have the same
    // value at every level; uninitialised bytes could differ.
    data.trio_state.reset(new uint8_t[cells]());
    Error err;
    check_mendel(path, data, err);
    set_simd_level(saved);
    return {std::vector<uint8_t>(data.trio_state.get(), data.trio_state.get() + cells),
            data.pheno, data.complete_trios, data.mend_errors, err.text};
}

// The whole pass over a file: reading and classifying together give the
// same data and the same first error at every level.
TEST(ClassifyFast, CheckMendelAgreesAcrossLevels)
{
    const std::string dir = make_temp_dir();
    std::mt19937 rng(3);
    int failed_rounds = 0;
    for (int round = 0; round < 40; ++round) {
        const int32_t n = 1 + static_cast<int32_t>(rng() % 6);
        const int32_t nall = 1 + static_cast<int32_t>(rng() % 150);
        const bool with_bad_code = round % 4 == 3;
        std::string text;
        for (int32_t t = 0; t < n; ++t)
            for (int m = 0; m < 3; ++m) {
                text += m == 0 ? "f o a b 1 0.5" : "f p 0 0 2 -9";
                for (int32_t q = 0; q < nall; ++q) {
                    unsigned r = rng() % 100;
                    const char* code = r < 3 ? "9" : r < 70 ? "0" : r < 90 ? "1" : "2";
                    // Ten of the 40 rounds may get such codes. One of them need not fail the pass:
                    // a 4 beside a 9 and a 0 sums to 13, which is missing.
                    if (with_bad_code && rng() % 200 == 0)
                        code = rng() % 2 ? "4" : "-9";
                    text += (rng() % 10 == 0) ? "\t" : " ";
                    text += code;
                }
                text += "\n";
            }
        const std::string path = dir + "/ped" + std::to_string(round);
        write_file(path, text);
        SCOPED_TRACE("round " + std::to_string(round));
        CheckOutcome plain = run_check(SimdLevel::plain, path, n, nall);
        failed_rounds += !plain.error.empty();
        if (!with_bad_code) {
            // A 9 is no failure here: the other codes are 0 or more, so the sum is at least 9 and
            // the trio is missing at that variant.
            EXPECT_EQ(plain.error, "");
        }
        for (SimdLevel level : {SimdLevel::sse2, SimdLevel::avx2})
            EXPECT_EQ(run_check(level, path, n, nall), plain) << plain.error;
    }
    // Some files stop at a code outside 0 to 2, so the error path is compared too.
    EXPECT_GT(failed_rounds, 2);
}

} // namespace
