#include "core/rng/counter_signs_avx2.h"

#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

constexpr uint32_t philox_m0 = 0xD2511F53u;
constexpr uint32_t philox_m1 = 0xCD9E8D57u;
constexpr uint32_t philox_w0 = 0x9E3779B9u;
constexpr uint32_t philox_w1 = 0xBB67AE85u;

// The round keys, k0 + r w0 and k1 + r w1 in every lane, for rounds 0 to 9.
struct RoundKeys {
    __m256i k0[10], k1[10];
};

__attribute__((target("avx2"))) inline RoundKeys round_keys(uint32_t k0, uint32_t k1)
{
    RoundKeys k;
    for (int round = 0; round < 10; ++round) {
        k.k0[round] = _mm256_set1_epi32(static_cast<int>(k0));
        k.k1[round] = _mm256_set1_epi32(static_cast<int>(k1));
        k0 += philox_w0;
        k1 += philox_w1;
    }
    return k;
}

// Ten Philox rounds on 4 * S counters, held as S sets of four in the even
// words of the 64-bit lanes (the odd words are scratch): a 32 x 32-bit
// product of an even word is then its whole 64-bit lane, the low word in
// place and the high word one shift away, with no blending. Several sets
// side by side hide the products' latency.
template <int S>
__attribute__((target("avx2"))) inline void philox_even(__m256i c[S][4], const RoundKeys& k)
{
    const __m256i m0 = _mm256_set1_epi32(static_cast<int>(philox_m0));
    const __m256i m1 = _mm256_set1_epi32(static_cast<int>(philox_m1));
    for (int round = 0; round < 10; ++round) {
        for (int h = 0; h < S; ++h) {
            const __m256i p0 = _mm256_mul_epu32(c[h][0], m0);
            const __m256i p1 = _mm256_mul_epu32(c[h][2], m1);
            const __m256i n0 =
                _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi64(p1, 32), c[h][1]), k.k0[round]);
            const __m256i n2 =
                _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi64(p0, 32), c[h][3]), k.k1[round]);
            c[h][0] = n0;
            c[h][1] = p1;
            c[h][2] = n2;
            c[h][3] = p0;
        }
    }
}

// Lane l's four words to out[4l .. 4l + 3], for all eight lanes.
__attribute__((target("avx2"))) inline void store_interleaved(__m256i x0, __m256i x1, __m256i x2, __m256i x3,
                                                            uint32_t* out)
{
    const __m256i a = _mm256_unpacklo_epi32(x0, x1);  // x0[0] x1[0] x0[1] x1[1] | lanes 4, 5
    const __m256i b = _mm256_unpackhi_epi32(x0, x1);  // lanes 2, 3 | 6, 7
    const __m256i c = _mm256_unpacklo_epi32(x2, x3);
    const __m256i d = _mm256_unpackhi_epi32(x2, x3);
    const __m256i l0 = _mm256_unpacklo_epi64(a, c);  // lane 0 | lane 4
    const __m256i l1 = _mm256_unpackhi_epi64(a, c);  // lane 1 | lane 5
    const __m256i l2 = _mm256_unpacklo_epi64(b, d);  // lane 2 | lane 6
    const __m256i l3 = _mm256_unpackhi_epi64(b, d);  // lane 3 | lane 7
    auto* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o + 0, _mm256_permute2x128_si256(l0, l1, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(l2, l3, 0x20));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(l0, l1, 0x31));
    _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(l2, l3, 0x31));
}

struct Rows {
    uint32_t* bits;
    uint64_t first;
    size_t row_words;
    uint32_t n_signs;
    uint32_t groups;  // of eight outputs per row
    __m256i seed_hi;
};

// The counters of group g (row g / groups, outputs from 8 (g % groups)) as
// two sets: outputs j, j + 2, j + 4, j + 6 in the even words of the first,
// j + 1, j + 3, ... of the second, so that interleaving the two sets' even
// words gives the eight in order.
__attribute__((target("avx2"))) inline void start_group(const Rows& r, uint64_t g, __m256i* set)
{
    const uint64_t resample = r.first + g / r.groups;
    const uint32_t j = static_cast<uint32_t>(g % r.groups) * 8;
    const __m256i lo = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(resample)));
    const __m256i hi = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(resample >> 32)));
    const __m256i base = _mm256_set1_epi32(static_cast<int>(j));
    set[0] = _mm256_add_epi32(base, _mm256_setr_epi32(0, 0, 2, 0, 4, 0, 6, 0));
    set[1] = lo;
    set[2] = hi;
    set[3] = r.seed_hi;
    set[4] = _mm256_add_epi32(base, _mm256_setr_epi32(1, 0, 3, 0, 5, 0, 7, 0));
    set[5] = lo;
    set[6] = hi;
    set[7] = r.seed_hi;
}

// Group g's eight outputs into their row; the last group's words beyond the
// row go to a scratch block and only the row's part is copied, and the bits
// above the last sign are cleared.
__attribute__((target("avx2"))) inline void finish_group(const Rows& r, uint64_t g, const __m256i* set)
{
    uint32_t* row = r.bits + static_cast<size_t>(g / r.groups) * r.row_words;
    __m256i x[4];
    for (int w = 0; w < 4; ++w)
        x[w] = _mm256_blend_epi32(set[w], _mm256_slli_epi64(set[4 + w], 32), 0xAA);
    const size_t at = 32 * static_cast<size_t>(g % r.groups);
    if (at + 32 <= r.row_words) {
        store_interleaved(x[0], x[1], x[2], x[3], row + at);
    } else {
        alignas(32) uint32_t tail[32];
        store_interleaved(x[0], x[1], x[2], x[3], tail);
        for (size_t w = at; w < r.row_words; ++w)
            row[w] = tail[w - at];
    }
    if (at + 32 >= r.row_words && r.n_signs % 32 != 0)
        row[r.row_words - 1] &= (uint32_t{1} << (r.n_signs % 32)) - 1;
}

} // namespace

__attribute__((target("avx2"))) void counter_sign_rows_avx2(const CounterSignKey& key, uint64_t first,
                                                          uint32_t rows, uint32_t n_signs, uint32_t* bits)
{
    const size_t row_words = counter_sign_row_words(n_signs);
    const uint32_t outputs = static_cast<uint32_t>((row_words + 3) / 4);
    const uint32_t k0 = static_cast<uint32_t>(key.seed);
    const uint32_t k1 = key.region;
    const __m256i seed_hi = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(key.seed >> 32)));
    const RoundKeys keys = round_keys(k0, k1);
    // The groups of eight outputs of every row in order, two at a time
    // (from one row or two): group g is row g / groups, outputs from
    // 8 (g % groups).
    const Rows at{bits, first, row_words, n_signs, (outputs + 7) / 8, seed_hi};
    const uint64_t total = static_cast<uint64_t>(rows) * at.groups;
    uint64_t g = 0;
    for (; g + 2 <= total; g += 2) {
        __m256i c[4][4];
        start_group(at, g, c[0]);
        start_group(at, g + 1, c[2]);
        philox_even<4>(c, keys);
        finish_group(at, g, c[0]);
        finish_group(at, g + 1, c[2]);
    }
    if (g < total) {
        __m256i c[2][4];
        start_group(at, g, c[0]);
        philox_even<2>(c, keys);
        finish_group(at, g, c[0]);
    }
}
#else
#include "core/rng/counter_signs.h"

void counter_sign_rows_avx2(const CounterSignKey& key, uint64_t first, uint32_t rows, uint32_t n_signs,
                            uint32_t* bits)
{
    counter_sign_rows_plain(key, first, rows, n_signs, bits);
}
#endif
