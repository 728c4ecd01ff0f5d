#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <gsl/gsl_rng.h>

#include "core/rng/mt19937.h"
#include "core/rng/mt19937_jump.h"

namespace {

// Debug and sanitizer builds run an order of magnitude slower: smaller
// cases there.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr bool full = true;
#else
constexpr bool full = false;
#endif

constexpr uint64_t u64_max = ~uint64_t{0};

const Mt19937Jumper& jumper()
{
    static const Mt19937Jumper j = [] {
        Mt19937Jumper k;
        EXPECT_TRUE(mt19937_jumper_init(k));
        return k;
    }();
    return j;
}

Mt19937 seeded(unsigned long seed, uint64_t drawn)
{
    Mt19937 g;
    mt19937_seed(g, seed);
    for (uint64_t i = 0; i < drawn; ++i)
        mt19937_get(g);
    return g;
}

// g is a generator mt19937_get can go on with: next in range and, within a
// block, the outputs those of the state.
void expect_valid(const Mt19937& g)
{
    ASSERT_GE(g.next, 0);
    ASSERT_LE(g.next, mt19937_words);
    if (g.next == mt19937_words)
        return;
    uint32_t out[mt19937_words];
    mt19937_temper_scalar(g.state, out);
    EXPECT_TRUE(std::equal(out, out + mt19937_words, g.out)) << "outputs not of the state";
}

// The next n outputs of copies of a and b agree (two block ends and more).
void expect_same_stream(Mt19937 a, Mt19937 b, const char* what, int32_t n = 1400)
{
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t x = mt19937_get(a), y = mt19937_get(b);
        ASSERT_EQ(x, y) << what << ": output " << i << " after the jump";
    }
}

Mt19937 jumped(Mt19937 g, uint64_t count)
{
    mt19937_jump(jumper(), g, count);
    return g;
}

struct Start {
    unsigned long seed;
    uint64_t drawn; // outputs taken before the jump
};

// From the seeded state (empty block), the ends and the middle of a block.
std::vector<Start> starts()
{
    std::vector<Start> s;
    for (const unsigned long seed : {0ul, 1ul, 4357ul, 5489ul, 4294967295ul})
        if (full || seed == 0 || seed == 4294967295ul)
            s.push_back({seed, 0});
    for (const uint64_t drawn : {1u, 300u, 623u, 624u, 625u, 1247u})
        if (full || drawn == 300u || drawn == 624u)
            s.push_back({5489, drawn});
    return s;
}

} // namespace

TEST(Mt19937Jump, RecoversPolynomialOfFullDegree)
{
    const Gf2Modulus& p = jumper().charpoly;
    ASSERT_EQ(p.degree, mt19937_degree);
    EXPECT_EQ(p.p[0] & 1, 1u) << "no constant term: the transition would be singular";
    EXPECT_EQ((p.p[static_cast<size_t>(mt19937_degree / 64)] >> (mt19937_degree % 64)), 1u);
    // Another seed, another run: the same polynomial.
    Mt19937Jumper again;
    ASSERT_TRUE(mt19937_jumper_init(again));
    EXPECT_EQ(again.charpoly.p, p.p);
    EXPECT_EQ(again.charpoly.mu, p.mu);
}

// Against the plain stepping, for the offsets around block ends, both sides
// of the change from twisting blocks to the polynomial, and four million on,
// from every start. One stepping pass per start, the jumps from copies.
TEST(Mt19937Jump, MatchesStepping)
{
    constexpr uint64_t twisted = 624 * mt19937_jump_twist_blocks;
    std::vector<uint64_t> counts{0,    1,    623,           624,           625,
                                 1247, 1248, twisted - 1,   twisted + 700, twisted + 624 + 5,
                                 (uint64_t{1} << 22) + 3};
    std::mt19937_64 rng(3);
    for (int i = 0; i < 3; ++i)
        counts.push_back(rng() % (uint64_t{1} << 22));
    std::sort(counts.begin(), counts.end());
    for (const Start& s : starts()) {
        const Mt19937 from = seeded(s.seed, s.drawn);
        // Also onto the first output of a block, which only then is seen.
        std::vector<uint64_t> here = counts;
        for (const uint64_t blocks : {uint64_t{2}, mt19937_jump_twist_blocks + 1, uint64_t{5000}})
            here.push_back(624 * blocks - s.drawn % 624);
        std::sort(here.begin(), here.end());
        Mt19937 stepped = from;
        uint64_t at = 0;
        for (const uint64_t count : here) {
            for (; at < count; ++at)
                mt19937_get(stepped);
            const Mt19937 g = jumped(from, count);
            SCOPED_TRACE(testing::Message() << "seed " << s.seed << ", " << s.drawn
                                            << " drawn, jump " << count);
            expect_valid(g);
            EXPECT_EQ(g.use_avx2, from.use_avx2);
            expect_same_stream(g, stepped, "jump against stepping");
        }
    }
}

// GSL's own generator stepped, from the seeded state.
TEST(Mt19937Jump, MatchesGsl)
{
    for (const unsigned long seed : {0ul, 4357ul, 4294967295ul}) {
        std::unique_ptr<gsl_rng, void (*)(gsl_rng*)> r(gsl_rng_alloc(gsl_rng_mt19937), gsl_rng_free);
        gsl_rng_set(r.get(), seed);
        uint64_t at = 0;
        for (const uint64_t count : {uint64_t{1248}, (uint64_t{1} << 22) + 3}) {
            for (; at < count; ++at)
                gsl_rng_get(r.get());
            Mt19937 g = jumped(seeded(seed, 0), count);
            for (int i = 0; i < 1300; ++i)
                ASSERT_EQ(mt19937_get(g), gsl_rng_get(r.get()))
                    << "seed " << seed << ", jump " << count << ", output " << i;
            at += 1300;
        }
    }
}

// Far beyond the blocks-by-twisting range, against stepping once.
TEST(Mt19937Jump, MatchesSteppingFar)
{
    const uint64_t count = full ? (uint64_t{1} << 26) + 17 : (uint64_t{1} << 22) + 17;
    const Mt19937 from = seeded(4357, 100);
    Mt19937 stepped = from;
    for (uint64_t i = 0; i < count; ++i)
        mt19937_get(stepped);
    expect_same_stream(jumped(from, count), stepped, "far jump against stepping");
}

// Large counts, up to the largest, as jumps in two parts, a repeated stride,
// or one jump.
TEST(Mt19937Jump, PartsAddUp)
{
    struct Split {
        uint64_t a, b;
    };
    std::vector<Split> splits{{(uint64_t{1} << 32), 5},
                              {(uint64_t{1} << 63) + 987654321, 1247},
                              {u64_max - 624, 624},
                              {624 * 5000, 624 * 3000}};
    if (full) {
        splits.push_back({(uint64_t{1} << 32) + 5, 0});
        splits.push_back({(uint64_t{1} << 40) + 123, (uint64_t{1} << 20) + 3});
        splits.push_back({(uint64_t{1} << 63) - 1, (uint64_t{1} << 63)});
        splits.push_back({624 * (mt19937_jump_twist_blocks + 1), (uint64_t{1} << 35) + 1});
    }
    for (const Start& s : {Start{5489, 0}, Start{1, 300}, Start{4294967295ul, 624}}) {
        if (!full && s.drawn == 624)
            continue;
        const Mt19937 from = seeded(s.seed, s.drawn);
        for (const Split& sp : splits) {
            SCOPED_TRACE(testing::Message() << "seed " << s.seed << ", " << s.drawn << " drawn, "
                                            << sp.a << " + " << sp.b);
            const Mt19937 whole = jumped(from, sp.a + sp.b);
            expect_valid(whole);
            expect_same_stream(whole, jumped(jumped(from, sp.a), sp.b), "jump in two parts");
        }
    }
    // 2^32 + 5 as 16 strides of 2^28, then 5.
    const Mt19937 from = seeded(4357, 1000);
    Mt19937Stride stride;
    mt19937_stride_init(jumper(), stride, uint64_t{1} << 28);
    Mt19937 g = from;
    for (int i = 0; i < 16; ++i)
        mt19937_jump(stride, g);
    expect_same_stream(jumped(from, (uint64_t{1} << 32) + 5), jumped(g, 5), "strides of 2^28");
}

// A stride, prepared once, repeated from every position in a block that the
// repetition reaches, against the plain jump; counts on both sides of the
// change from twisting blocks to the polynomial.
TEST(Mt19937Jump, StrideMatchesJump)
{
    constexpr uint64_t twisted = 624 * mt19937_stride_twist_blocks;
    for (const uint64_t count : {uint64_t{0}, uint64_t{5}, uint64_t{624}, twisted + 301,
                                 twisted + 624 + 301, (uint64_t{1} << 40) + 77}) {
        Mt19937Stride s;
        mt19937_stride_init(jumper(), s, count);
        EXPECT_EQ(s.count, count);
        for (const Start& st : {Start{0, 0}, Start{5489, 400}}) {
            Mt19937 g = seeded(st.seed, st.drawn);
            Mt19937 h = g;
            for (int rep = 0; rep < (full ? 4 : 2); ++rep) {
                mt19937_jump(s, g);
                mt19937_jump(jumper(), h, count);
                SCOPED_TRACE(testing::Message() << "stride " << count << ", repeat " << rep);
                expect_valid(g);
                expect_same_stream(g, h, "stride against jump", 700);
            }
        }
    }
}

// The scalar twist and the portable carry-less product give the same state
// as the vector forms.
TEST(Mt19937Jump, PortableFormsAgree)
{
    const uint64_t count = (uint64_t{1} << 24) + 1;
    const Mt19937 from = seeded(1, 10);
    const Mt19937 want = jumped(from, count);

    Mt19937 scalar = from;
    scalar.use_avx2 = false;
    mt19937_jump(jumper(), scalar, count);
    EXPECT_FALSE(scalar.use_avx2);
    expect_valid(scalar);
    expect_same_stream(scalar, want, "scalar twist");

    Mt19937Jumper portable = jumper();
    portable.charpoly.use_pclmul = false;
    Mt19937 g = from;
    mt19937_jump(portable, g, count);
    EXPECT_TRUE(std::equal(g.state, g.state + mt19937_words, want.state));
    EXPECT_EQ(g.next, want.next);
}

// One jumper and one stride shared by threads, each jumping a generator of
// its own: the same states as one after another.
TEST(Mt19937Jump, SharedByThreads)
{
    Mt19937Stride stride;
    mt19937_stride_init(jumper(), stride, (uint64_t{1} << 30) + 11);
    constexpr int threads = 4;
    std::vector<Mt19937> alone, together;
    for (int i = 0; i < threads; ++i) {
        Mt19937 g = jumped(seeded(5489, 7), (uint64_t{1} << 33) * static_cast<uint64_t>(i + 1));
        mt19937_jump(stride, g);
        alone.push_back(g);
        together.push_back(seeded(5489, 7));
    }
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            Mt19937& g = together[static_cast<size_t>(i)];
            mt19937_jump(jumper(), g, (uint64_t{1} << 33) * static_cast<uint64_t>(i + 1));
            mt19937_jump(stride, g);
        });
    for (auto& t : pool)
        t.join();
    for (int i = 0; i < threads; ++i) {
        const Mt19937& a = alone[static_cast<size_t>(i)];
        const Mt19937& b = together[static_cast<size_t>(i)];
        EXPECT_TRUE(std::equal(a.state, a.state + mt19937_words, b.state)) << "thread " << i;
        EXPECT_EQ(a.next, b.next) << "thread " << i;
    }
}
