#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include "core/rng/mt19937.h"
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

const gsl_rng_type* type_named(const char* name)
{
    for (const gsl_rng_type** t = gsl_rng_types_setup(); *t; ++t)
        if (std::strcmp((*t)->name, name) == 0)
            return *t;
    return nullptr;
}

// The reference loop's signs for `lanes` resamples of n trios, laid out as
// draw_sign_masks lays them out.
std::vector<uint32_t> reference_masks(gsl_rng* ref, int32_t n, int32_t lanes)
{
    std::vector<uint32_t> m(static_cast<size_t>(n) * static_cast<size_t>(lanes));
    for (int32_t l = 0; l < lanes; ++l)
        for (int32_t t = 0; t < n; ++t) {
            const int32_t sign = 2 * static_cast<int32_t>(gsl_ran_binomial(ref, 0.5, 1)) - 1;
            m[static_cast<size_t>(t) * static_cast<size_t>(lanes) + static_cast<size_t>(l)] =
                sign < 0 ? 0x80000000u : 0u;
        }
    return m;
}

// Draws the calls (n, lanes) one after another from s and from the
// reference generator and compares every call's masks.
void expect_same_as_reference(SignSource& s, gsl_rng* ref,
                              const std::vector<std::pair<int32_t, int32_t>>& calls)
{
    for (size_t i = 0; i < calls.size(); ++i) {
        const auto [n, lanes] = calls[i];
        std::vector<uint32_t> got(static_cast<size_t>(n) * static_cast<size_t>(lanes) + 1,
                                  0x12345678u);
        draw_sign_masks(s, n, lanes, got.data());
        EXPECT_EQ(got.back(), 0x12345678u) << "wrote past the end in call " << i;
        got.pop_back();
        const std::vector<uint32_t> want = reference_masks(ref, n, lanes);
        ASSERT_EQ(got, want) << "call " << i << ": n " << n << ", lanes " << lanes;
    }
}

std::vector<std::pair<int32_t, int32_t>> all_shapes()
{
    std::vector<std::pair<int32_t, int32_t>> calls;
    for (int32_t n : {1, 7, 1001})
        for (int32_t lanes : {1, 8, 16, 64})
            calls.emplace_back(n, lanes);
    return calls;
}

} // namespace

// The fast paths rest on this: the one-trial binomial with p = 0.5 takes
// exactly one uniform and gives 1 exactly when it is at least one half,
// whatever the generator type.
TEST(BinomialHalfOneTrial, IsOneUniformAtLeastHalfForEveryType)
{
    constexpr int draws = 200000;
    int types = 0;
    for (const gsl_rng_type** t = gsl_rng_types_setup(); *t; ++t, ++types) {
        RngPtr a = make_rng(*t, 20240611);
        RngPtr b(gsl_rng_clone(a.get()));
        int mismatches = 0;
        for (int i = 0; i < draws; ++i) {
            const unsigned int k = gsl_ran_binomial(a.get(), 0.5, 1);
            const double u = gsl_rng_uniform(b.get());
            mismatches += (k == 1) != (u >= 0.5);
        }
        EXPECT_EQ(mismatches, 0) << (*t)->name;
        EXPECT_EQ(gsl_rng_get(a.get()), gsl_rng_get(b.get())) << (*t)->name << " out of step";
    }
    EXPECT_GT(types, 10);
}

TEST(Mt19937, ReproducesLibraryStream)
{
    const unsigned long seeds[] = {0,       1,           4357,        5489,        123456789,
                                   0xffffffffUL, 0x100000000UL, 0x100000007UL, 0xfedcba9876543210UL};
    for (unsigned long seed : seeds) {
        RngPtr r = make_rng(gsl_rng_mt19937, seed);
        Mt19937 g;
        mt19937_seed(g, seed);
        int mismatches = 0;
        for (int i = 0; i < 10 * mt19937_words + 5; ++i)
            mismatches += mt19937_get(g) != gsl_rng_get(r.get());
        EXPECT_EQ(mismatches, 0) << "seed " << seed;
    }
}

// Seeds that must give one stream: 0 stands for 4357, and only the low 32
// bits count (2^32 is not 0 any more once reduced, so it is not 4357).
TEST(Mt19937, SeedRule)
{
    struct Case {
        unsigned long a, b;
        bool same;
    };
    const Case cases[] = {
        {0, 4357, true},
        {0x100000007UL, 7, true},
        {0xffffffff00000001UL, 1, true},
        {0x100000000UL, 0, false},
        {0x100000000UL, 4357, false},
        {1, 2, false},
    };
    for (const Case& c : cases) {
        Mt19937 a, b;
        mt19937_seed(a, c.a);
        mt19937_seed(b, c.b);
        bool same = true;
        for (int i = 0; i < 2 * mt19937_words; ++i)
            same = same && mt19937_get(a) == mt19937_get(b);
        EXPECT_EQ(same, c.same) << c.a << " vs " << c.b;
        // The library agrees.
        RngPtr ra = make_rng(gsl_rng_mt19937, c.a), rb = make_rng(gsl_rng_mt19937, c.b);
        EXPECT_EQ(gsl_rng_get(ra.get()) == gsl_rng_get(rb.get()), c.same) << c.a << " vs " << c.b;
    }
}

// For mt19937 the uniform is the output over 2^32, so at least one half
// exactly when the top bit is set.
TEST(Mt19937, UniformIsOutputOverTwoToThe32)
{
    for (unsigned long seed : {0UL, 99UL}) {
        RngPtr r = make_rng(gsl_rng_mt19937, seed);
        Mt19937 g;
        mt19937_seed(g, seed);
        int wrong_value = 0, wrong_half = 0;
        for (int i = 0; i < 100000; ++i) {
            const uint32_t w = mt19937_get(g);
            const double u = gsl_rng_uniform(r.get());
            wrong_value += u != static_cast<double>(w) / 4294967296.0;
            wrong_half += (u >= 0.5) != ((w >> 31) == 1u);
        }
        EXPECT_EQ(wrong_value, 0);
        EXPECT_EQ(wrong_half, 0);
    }
}

TEST(Mt19937, VectorFormsMatchScalar)
{
    if (!mt19937_use_avx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    // Seeded states, arbitrary words, and the extremes of the bit patterns.
    std::vector<std::vector<uint32_t>> states;
    for (unsigned long seed : {0UL, 1UL, 0xffffffffUL}) {
        Mt19937 g;
        mt19937_seed(g, seed);
        states.emplace_back(g.state, g.state + mt19937_words);
    }
    RngPtr words = make_rng(gsl_rng_taus2, 7);
    std::vector<uint32_t> random(mt19937_words);
    for (uint32_t& w : random)
        w = static_cast<uint32_t>(gsl_rng_get(words.get()));
    states.push_back(random);
    for (uint32_t fill : {0u, 0xffffffffu, 0xaaaaaaaau, 0x55555555u, 0x80000001u})
        states.emplace_back(mt19937_words, fill);

    const Mt19937Kernels& avx2 = mt19937_kernels_at(SimdLevel::avx2);
    ASSERT_NE(avx2.temper, mt19937_temper_scalar);
    for (size_t k = 0; k < states.size(); ++k) {
        std::vector<uint32_t> scalar = states[k], vec = states[k];
        std::vector<uint32_t> out_scalar(mt19937_words), out_vec(mt19937_words);
        for (int round = 0; round < 4; ++round) {
            mt19937_twist_scalar(scalar.data());
            avx2.twist(vec.data());
            ASSERT_EQ(scalar, vec) << "state " << k << ", twist " << round;
            mt19937_temper_scalar(scalar.data(), out_scalar.data());
            avx2.temper(vec.data(), out_vec.data());
            ASSERT_EQ(out_scalar, out_vec) << "state " << k << ", temper " << round;
        }
    }
}

TEST(Mt19937, ScalarAndVectorStreamsAgree)
{
    Mt19937 a, b;
    mt19937_seed(a, 31337);
    mt19937_seed(b, 31337);
    b.use_avx2 = false;
    int mismatches = 0;
    for (int i = 0; i < 20 * mt19937_words; ++i)
        mismatches += mt19937_get(a) != mt19937_get(b);
    EXPECT_EQ(mismatches, 0);
}

TEST(SignSource, OwnGeneratorMatchesReference)
{
    for (unsigned long seed : {0UL, 1UL, 123456789UL}) {
        for (bool avx2 : {true, false}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", avx2 " << avx2);
            RngPtr r = make_rng(gsl_rng_mt19937, seed);
            RngPtr ref = make_rng(gsl_rng_mt19937, seed);
            SignSource s;
            init_sign_source(s, r.get(), seed);
            ASSERT_TRUE(uses_own_generator(s));
            s.own.use_avx2 = s.own.use_avx2 && avx2;
            expect_same_as_reference(s, ref.get(), all_shapes());
        }
    }
}

// Calls that end short of, exactly on and just past the 624-word blocks,
// numbers of trios and of lanes that are and are not multiples of eight,
// and empty calls, which must draw nothing.
TEST(SignSource, OwnGeneratorAcrossBlockEdges)
{
    const std::vector<std::pair<int32_t, int32_t>> calls = {
        {623, 1}, {1, 1},   {1, 1},  {311, 2}, {3, 209}, {625, 1}, {1, 624}, {0, 5},
        {1247, 1}, {5, 0},  {13, 17}, {624, 1}, {624, 2}, {1, 1},  {97, 13}, {1873, 3},
    };
    for (bool avx2 : {true, false}) {
        SCOPED_TRACE(testing::Message() << "avx2 " << avx2);
        RngPtr r = make_rng(gsl_rng_mt19937, 42);
        RngPtr ref = make_rng(gsl_rng_mt19937, 42);
        SignSource s;
        init_sign_source(s, r.get(), 42);
        ASSERT_TRUE(uses_own_generator(s));
        s.own.use_avx2 = s.own.use_avx2 && avx2;
        expect_same_as_reference(s, ref.get(), calls);
    }
}

// Other types go through the library and leave r where the reference
// leaves its generator.
TEST(SignSource, GenericPathMatchesReference)
{
    for (const char* name : {"taus2", "ranlxs0", "gfsr4", "mt19937_1999", "cmrg"}) {
        SCOPED_TRACE(name);
        const gsl_rng_type* type = type_named(name);
        ASSERT_NE(type, nullptr);
        RngPtr r = make_rng(type, 2718);
        RngPtr ref = make_rng(type, 2718);
        SignSource s;
        init_sign_source(s, r.get(), 2718);
        EXPECT_FALSE(uses_own_generator(s));
        EXPECT_EQ(s.path, SignPath::uniform);
        expect_same_as_reference(s, ref.get(), all_shapes());
        EXPECT_EQ(gsl_rng_get(r.get()), gsl_rng_get(ref.get()));
    }
}

// mt19937 whose seed we are told wrongly, or that was drawn from before:
// the start-up check refuses the own generator, and the draws stay exact.
TEST(SignSource, FallsBackWhenOwnGeneratorCannotFollow)
{
    struct Case {
        const char* what;
        unsigned long seed, told;
        int drawn_before;
    };
    const Case cases[] = {
        {"wrong seed", 5, 6, 0},
        {"seed 2^32 told as 0", 0x100000000UL, 0, 0},
        {"drawn from before", 5, 5, 1},
        {"drawn a whole block before", 5, 5, mt19937_words},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RngPtr r = make_rng(gsl_rng_mt19937, c.seed);
        RngPtr ref = make_rng(gsl_rng_mt19937, c.seed);
        for (int i = 0; i < c.drawn_before; ++i) {
            gsl_rng_get(r.get());
            gsl_rng_get(ref.get());
        }
        SignSource s;
        init_sign_source(s, r.get(), c.told);
        EXPECT_FALSE(uses_own_generator(s));
        EXPECT_EQ(s.path, SignPath::uniform);
        expect_same_as_reference(s, ref.get(), {{7, 8}, {1001, 1}});
    }
}

namespace {

// A generator type whose uniform now and then is 1.0, outside [0, 1): the
// binomial draw then takes more than one uniform, which the start-up check
// must notice.
struct OddState {
    uint64_t x;
};

void odd_set(void* st, unsigned long seed)
{
    static_cast<OddState*>(st)->x = seed;
}

unsigned long odd_get(void* st)
{
    OddState* s = static_cast<OddState*>(st);
    s->x = s->x * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned long>(s->x >> 33);
}

double odd_get_double(void* st)
{
    const unsigned long v = odd_get(st);
    return v % 997 == 0 ? 1.0 : static_cast<double>(v) / 2147483648.0;
}

const gsl_rng_type odd_type = {"odd", 0x7fffffffUL, 0, sizeof(OddState),
                               odd_set, odd_get, odd_get_double};

} // namespace

TEST(SignSource, BinomialPathWhenBinomialIsNotOneUniform)
{
    RngPtr r = make_rng(&odd_type, 11);
    RngPtr ref = make_rng(&odd_type, 11);
    SignSource s;
    init_sign_source(s, r.get(), 11);
    EXPECT_EQ(s.path, SignPath::binomial);
    expect_same_as_reference(s, ref.get(), all_shapes());
    EXPECT_EQ(gsl_rng_get(r.get()), gsl_rng_get(ref.get()));
}
