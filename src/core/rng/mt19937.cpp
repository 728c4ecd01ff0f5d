#include "core/rng/mt19937.h"

#include "base/cpu/cpu.h"

#include <immintrin.h>

namespace {

constexpr int32_t N = mt19937_words;
constexpr int32_t M = 397;
constexpr uint32_t matrix_a = 0x9908b0dfu;
constexpr uint32_t upper_mask = 0x80000000u;
constexpr uint32_t lower_mask = 0x7fffffffu;

// New word i from the old word i, the old word i+1 (its low 31 bits) and the
// word M places on, which is already new once i + M wraps past the end.
inline uint32_t twist_word(uint32_t wi, uint32_t wi1, uint32_t wm)
{
    const uint32_t y = (wi & upper_mask) | (wi1 & lower_mask);
    return wm ^ (y >> 1) ^ ((y & 1u) ? matrix_a : 0u);
}

inline uint32_t temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

// Words i..i+7 at once; the loads of i+1..i+8 and of the word `off` places
// on must come before the store, as in the scalar order.
__attribute__((target("avx2"))) inline void twist8(uint32_t* mt, int32_t i, int32_t off)
{
    const __m256i upper = _mm256_set1_epi32(static_cast<int32_t>(upper_mask));
    const __m256i lower = _mm256_set1_epi32(static_cast<int32_t>(lower_mask));
    const __m256i a = _mm256_set1_epi32(static_cast<int32_t>(matrix_a));
    const __m256i wi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + i));
    const __m256i wi1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + i + 1));
    const __m256i wm = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + i + off));
    const __m256i y = _mm256_or_si256(_mm256_and_si256(wi, upper), _mm256_and_si256(wi1, lower));
    // All ones where the low bit of y is set.
    const __m256i odd = _mm256_srai_epi32(_mm256_slli_epi32(y, 31), 31);
    const __m256i r = _mm256_xor_si256(_mm256_xor_si256(wm, _mm256_srli_epi32(y, 1)),
                                       _mm256_and_si256(odd, a));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(mt + i), r);
}

} // namespace

void mt19937_seed(Mt19937& g, unsigned long seed)
{
    if (seed == 0)
        seed = 4357;
    g.state[0] = static_cast<uint32_t>(seed);
    for (int32_t i = 1; i < N; ++i) {
        const uint32_t prev = g.state[i - 1];
        g.state[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    g.next = N;
    g.use_avx2 = mt19937_use_avx2();
}

void mt19937_refill(Mt19937& g)
{
    if (g.use_avx2) {
        mt19937_twist_avx2(g.state);
        mt19937_temper_avx2(g.state, g.out);
    } else {
        mt19937_twist_scalar(g.state);
        mt19937_temper_scalar(g.state, g.out);
    }
    g.next = 0;
}

void mt19937_twist_scalar(uint32_t* mt)
{
    int32_t i = 0;
    for (; i < N - M; ++i)
        mt[i] = twist_word(mt[i], mt[i + 1], mt[i + M]);
    for (; i < N - 1; ++i)
        mt[i] = twist_word(mt[i], mt[i + 1], mt[i + M - N]);
    mt[N - 1] = twist_word(mt[N - 1], mt[0], mt[M - 1]);
}

void mt19937_temper_scalar(const uint32_t* state, uint32_t* out)
{
    for (int32_t i = 0; i < N; ++i)
        out[i] = temper(state[i]);
}

bool mt19937_use_avx2()
{
    return simd_level() == SimdLevel::avx2;
}

__attribute__((target("avx2"))) void mt19937_twist_avx2(uint32_t* mt)
{
    // The words whose partner M places on is still old, then those whose
    // partner has wrapped round and is new; a vector never straddles the two.
    int32_t i = 0;
    for (; i + 8 <= N - M; i += 8)
        twist8(mt, i, M);
    for (; i < N - M; ++i)
        mt[i] = twist_word(mt[i], mt[i + 1], mt[i + M]);
    // The last vector must not read word N (one past the end) as word i + 8.
    for (; i + 8 <= N - 1; i += 8)
        twist8(mt, i, M - N);
    for (; i < N - 1; ++i)
        mt[i] = twist_word(mt[i], mt[i + 1], mt[i + M - N]);
    mt[N - 1] = twist_word(mt[N - 1], mt[0], mt[M - 1]);
}

// Started on a 64-byte line: its loop is short, and where the code before it
// left it on a 16-byte start a resampling-bound run spent a fifth longer
// here (a layout accident, measured with perf).
__attribute__((target("avx2"), aligned(64))) void mt19937_temper_avx2(const uint32_t* state,
                                                                   uint32_t* out)
{
    static_assert(N % 8 == 0);
    const __m256i b = _mm256_set1_epi32(static_cast<int32_t>(0x9d2c5680u));
    const __m256i c = _mm256_set1_epi32(static_cast<int32_t>(0xefc60000u));
    for (int32_t i = 0; i < N; i += 8) {
        __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state + i));
        y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
        y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 7), b));
        y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 15), c));
        y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 18));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), y);
    }
}
