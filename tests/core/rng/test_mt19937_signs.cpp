#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include "base/cpu/cpu.h"
#include "core/rng/mt19937.h"
#include "core/rng/mt19937_jump.h"
#include "core/rng/mt19937_signs.h"
#include "core/rng/sign_kernels.h"
#include "core/rng/signs.h"

namespace {

struct RngDeleter {
    void operator()(gsl_rng* r) const { gsl_rng_free(r); }
};
using RngPtr = std::unique_ptr<gsl_rng, RngDeleter>;

RngPtr make_rng(const gsl_rng_type* type, unsigned long seed)
{
    RngPtr r(gsl_rng_alloc(type));
    gsl_rng_set(r.get(), seed);
    return r;
}

uint32_t temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

uint32_t parity_of_31_27_24_16(uint32_t y)
{
    return ((y >> 31) ^ (y >> 27) ^ (y >> 24) ^ (y >> 16)) & 1u;
}

std::vector<SimdLevel> kernels()
{
    std::vector<SimdLevel> ks;
    for (SimdLevel k : {SimdLevel::plain, SimdLevel::sse2, SimdLevel::avx2})
        if (simd_level_available(k))
            ks.push_back(k);
    return ks;
}

// States to run the kernels on: seeded, arbitrary words, and fills that put
// every lane's bits at their extremes.
std::vector<std::vector<uint32_t>> test_states()
{
    std::vector<std::vector<uint32_t>> states;
    for (unsigned long seed : {0UL, 5489UL, 0xffffffffUL}) {
        Mt19937 g;
        mt19937_seed(g, seed);
        states.emplace_back(g.state, g.state + mt19937_words);
    }
    RngPtr words = make_rng(gsl_rng_taus2, 99);
    std::vector<uint32_t> random(mt19937_words);
    for (uint32_t& w : random)
        w = static_cast<uint32_t>(gsl_rng_get(words.get()));
    states.push_back(random);
    for (uint32_t fill : {0u, 0xffffffffu, 0x80000000u, 0x08010000u, 0x7fffffffu, 0x00010000u})
        states.emplace_back(mt19937_words, fill);
    return states;
}

// Draws count signs with the kernel, checking that exactly the words it may
// write were written.
std::vector<uint32_t> bits_of(Mt19937& g, SimdLevel k, uint64_t count)
{
    const size_t words = static_cast<size_t>((count + 31) / 32);
    std::vector<uint32_t> bits(words + 1, 0xa5a5a5a5u);
    mt19937_sign_bits(g, k, count, bits.data());
    EXPECT_EQ(bits.back(), 0xa5a5a5a5u) << "wrote past the end, count " << count;
    bits.pop_back();
    return bits;
}

std::vector<uint32_t> plain_bits_of(Mt19937& g, uint64_t count)
{
    std::vector<uint32_t> bits(static_cast<size_t>((count + 31) / 32));
    mt19937_sign_bits_plain(g, count, bits.data());
    return bits;
}

// Within a block, g.out is the tempering of g.state, as mt19937_get needs.
bool outputs_of_state(const Mt19937& g)
{
    if (g.next == mt19937_words)
        return true;
    uint32_t out[mt19937_words];
    mt19937_temper_scalar(g.state, out);
    return std::equal(out, out + mt19937_words, g.out);
}

const Mt19937Jumper& jumper()
{
    static const Mt19937Jumper j = [] {
        Mt19937Jumper k;
        EXPECT_TRUE(mt19937_jumper_init(k));
        return k;
    }();
    return j;
}

// Counts that end short of, on and just past 32-bit words and 624-word
// blocks, small and large.
const uint64_t call_counts[] = {1,   31,  32,  33,  0,    63,   64,   65,    623,  1,
                                624, 625, 7,   1247, 1248, 1249, 5000, 20003, 3,   40000};

} // namespace

// Bit 31 of the tempering is a linear function over GF(2) of the word, so
// agreeing on 0 and on the 32 words of one bit proves it for every word;
// words of two bits, every high half and random words make the check
// independent of that argument.
TEST(SignParity, TopBitOfTemperingIsParityOfFourStateBits)
{
    std::vector<uint32_t> words = {0u};
    for (int i = 0; i < 32; ++i)
        for (int j = i; j < 32; ++j)
            words.push_back((1u << i) | (1u << j));
    for (uint32_t h = 0; h < 65536; ++h)
        for (uint32_t low : {0u, 0xffffu, 0x5a5au})
            words.push_back((h << 16) | low);
    RngPtr r = make_rng(gsl_rng_taus2, 2024);
    for (int i = 0; i < 1000000; ++i)
        words.push_back(static_cast<uint32_t>(gsl_rng_get(r.get())));
    size_t wrong = 0, wrong_rule = 0;
    for (const uint32_t y : words) {
        wrong += (temper(y) >> 31) != parity_of_31_27_24_16(y);
        wrong_rule += sign_bit_of_state(y) != ((temper(y) >> 31) ^ 1u);
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(wrong_rule, 0u);
    // The library's generator agrees too: its output's top bit is that rule
    // on our untempered state.
    Mt19937 g;
    mt19937_seed(g, 4357);
    RngPtr lib = make_rng(gsl_rng_mt19937, 4357);
    size_t wrong_lib = 0;
    for (int block = 0; block < 4; ++block) {
        mt19937_twist_scalar(g.state);
        for (int i = 0; i < mt19937_words; ++i)
            wrong_lib += sign_bit_of_state(g.state[i]) !=
                         ((gsl_rng_get(lib.get()) >> 31) ^ 1u);
    }
    EXPECT_EQ(wrong_lib, 0u);
}

TEST(SignKernels, EveryFormMatchesTheScalarTwistAndRule)
{
    for (const SimdLevel k : kernels()) {
        SCOPED_TRACE(simd_level_name(k));
        const std::vector<std::vector<uint32_t>> states = test_states();
        for (size_t s = 0; s < states.size(); ++s) {
            std::vector<uint32_t> ref = states[s], got = states[s];
            for (int round = 0; round < 3; ++round) {
                if (round > 0) {
                    mt19937_twist_scalar(ref.data());
                    sign_twist_with(k, got.data());
                    ASSERT_EQ(got, ref) << "state " << s << ", twist " << round;
                }
                uint64_t bits[sign_block_words];
                std::fill(bits, bits + sign_block_words, ~0ull);
                sign_block_bits_with(k, got.data(), bits);
                for (int i = 0; i < 64 * sign_block_words; ++i) {
                    const uint32_t want = i < mt19937_words ? sign_bit_of_state(ref[i]) : 0u;
                    ASSERT_EQ((bits[i >> 6] >> (i & 63)) & 1u, want)
                        << "state " << s << ", round " << round << ", bit " << i;
                }
                // Masks of every start and length near the vector widths.
                for (size_t from : {0, 1, 5, 8, 613})
                    for (size_t count = 0; count <= 11; ++count) {
                        std::vector<uint32_t> masks(count + 1, 0x1234u);
                        sign_masks_with(k, got.data() + from, count, masks.data());
                        EXPECT_EQ(masks.back(), 0x1234u);
                        for (size_t i = 0; i < count; ++i)
                            ASSERT_EQ(masks[i], sign_bit_of_state(ref[from + i]) << 31)
                                << "from " << from << ", count " << count;
                    }
            }
        }
    }
}

// Byte identity with the plain drawing over a run of calls of many lengths:
// from a fresh seed, from the middle of a block, and after jumps. After
// every call the generator must still give the plain outputs through
// mt19937_get (the block it stopped in is tempered).
TEST(SignBits, SameBytesAsThePlainDrawing)
{
    for (const SimdLevel k : kernels()) {
        for (const uint64_t drawn_before : {uint64_t{0}, uint64_t{1}, uint64_t{300}, uint64_t{623},
                                            uint64_t{624}, uint64_t{5000}}) {
            SCOPED_TRACE(testing::Message() << simd_level_name(k) << ", " << drawn_before
                                            << " drawn before");
            Mt19937 fast, plain;
            mt19937_seed(fast, 777);
            mt19937_seed(plain, 777);
            for (uint64_t i = 0; i < drawn_before; ++i) {
                mt19937_get(fast);
                mt19937_get(plain);
            }
            for (size_t c = 0; c < std::size(call_counts); ++c) {
                const uint64_t n = call_counts[c];
                ASSERT_EQ(bits_of(fast, k, n), plain_bits_of(plain, n)) << "call " << c;
                ASSERT_TRUE(outputs_of_state(fast)) << "call " << c;
                if (c % 4 == 3) {
                    ASSERT_EQ(mt19937_get(fast), mt19937_get(plain)) << "after call " << c;
                }
            }
        }
    }
}

// Every place a call can stop in a block it twisted into leaves the block
// tempered.
TEST(SignBits, StopsAnywhereInATwistedBlock)
{
    for (const SimdLevel k : kernels())
        for (uint64_t n = 1; n <= 2 * mt19937_words; ++n) {
            Mt19937 g;
            std::fill(g.out, g.out + mt19937_words, 0u);
            mt19937_seed(g, 12);
            bits_of(g, k, n);
            ASSERT_TRUE(outputs_of_state(g)) << simd_level_name(k) << ", count " << n;
        }
}

TEST(SignBits, SameBytesAfterJumps)
{
    const uint64_t jumps[] = {0, 1, 623, 624, 625, 100000, 3000000, (uint64_t{1} << 40) + 17};
    for (const SimdLevel k : kernels()) {
        SCOPED_TRACE(simd_level_name(k));
        Mt19937 fast, plain;
        mt19937_seed(fast, 31);
        mt19937_seed(plain, 31);
        for (size_t j = 0; j < std::size(jumps); ++j) {
            mt19937_jump(jumper(), fast, jumps[j]);
            mt19937_jump(jumper(), plain, jumps[j]);
            const uint64_t n = call_counts[(3 * j) % std::size(call_counts)] + 100;
            ASSERT_EQ(bits_of(fast, k, n), plain_bits_of(plain, n)) << "jump " << j;
        }
    }
}

// The masks form, the dense path's, over the same calls.
TEST(SignBits, MasksMatchThePlainDrawing)
{
    for (const SimdLevel k : kernels()) {
        SCOPED_TRACE(simd_level_name(k));
        Mt19937 fast, plain;
        mt19937_seed(fast, 8);
        mt19937_seed(plain, 8);
        for (const uint64_t n : call_counts) {
            std::vector<uint32_t> got(static_cast<size_t>(n));
            mt19937_sign_masks(fast, k, got.size(), got.data());
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], (~mt19937_get(plain)) & 0x80000000u) << "count " << n;
        }
        EXPECT_EQ(mt19937_get(fast), mt19937_get(plain));
    }
}

// Through the sign source: the run's generator, the library's binomial
// signs, whichever kernel the level in force picks.
TEST(SignBits, SignSourceGivesTheBinomialSigns)
{
    const SimdLevel saved = simd_level();
    for (const SimdLevel level : {SimdLevel::plain, SimdLevel::sse2, SimdLevel::avx2}) {
        set_simd_level(level);
        SCOPED_TRACE(simd_level_name(sign_kernel_for(Mt19937{})));
        RngPtr r = make_rng(gsl_rng_mt19937, 2026);
        RngPtr ref = make_rng(gsl_rng_mt19937, 2026);
        SignSource s;
        init_sign_source(s, r.get(), 2026);
        ASSERT_TRUE(uses_own_generator(s));
        for (const uint64_t n : {uint64_t{1001}, uint64_t{5}, uint64_t{64}, uint64_t{2500}}) {
            std::vector<uint32_t> bits(static_cast<size_t>((n + 31) / 32));
            draw_sign_bits(s, n, bits.data());
            for (uint64_t i = 0; i < n; ++i) {
                const uint32_t minus = gsl_ran_binomial(ref.get(), 0.5, 1) == 0 ? 1u : 0u;
                ASSERT_EQ((bits[i >> 5] >> (i & 31)) & 1u, minus) << "draw " << i;
            }
        }
    }
    set_simd_level(saved);
}

TEST(SignBits, KernelFollowsTheLevelInForce)
{
    const SimdLevel saved = simd_level();
    Mt19937 g;
    mt19937_seed(g, 1);
    set_simd_level(SimdLevel::plain);
    EXPECT_EQ(sign_kernel_for(g), SimdLevel::plain);
    if (best_simd_level() >= SimdLevel::sse2) {
        set_simd_level(SimdLevel::sse2);
        EXPECT_EQ(sign_kernel_for(g), SimdLevel::sse2);
    }
    if (best_simd_level() >= SimdLevel::avx2) {
        set_simd_level(SimdLevel::avx2);
        g.use_avx2 = true;  // as seeded at that level
        EXPECT_EQ(sign_kernel_for(g), SimdLevel::avx2);
        g.use_avx2 = false;
        EXPECT_EQ(sign_kernel_for(g), SimdLevel::sse2);
    }
    set_simd_level(saved);
}
