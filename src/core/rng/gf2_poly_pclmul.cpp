// The carry-less products on PCLMULQDQ (gf2_poly_simd.h): the same words as
// the portable forms in gf2_poly.cpp.
#include "core/rng/gf2_poly_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>
#include <vector>

namespace {

// The low word of v made the XOR of its two words.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i v)
{
    return _mm_xor_si128(v, _mm_shuffle_epi32(v, 0x4e));
}

// Sums of the three carry-less products of Karatsuba for 128 x 128 bits:
// low halves, high halves, and the halves each folded. Being linear, they
// are summed over a whole column and made into the product once.
struct Kara128 {
    __m128i lo, hi, mid;
};

__attribute__((target("pclmul,sse4.1"))) inline void kara_add(Kara128& k, __m128i x, __m128i y)
{
    k.lo = _mm_xor_si128(k.lo, _mm_clmulepi64_si128(x, y, 0x00));
    k.hi = _mm_xor_si128(k.hi, _mm_clmulepi64_si128(x, y, 0x11));
    k.mid = _mm_xor_si128(k.mid, _mm_clmulepi64_si128(fold(x), fold(y), 0x00));
}

// The 256-bit product from the sums, XORed into r[0 .. 4).
__attribute__((target("pclmul,sse4.1"))) inline void kara_out(const Kara128& k, uint64_t* r)
{
    const __m128i mid = _mm_xor_si128(k.mid, _mm_xor_si128(k.lo, k.hi));
    r[0] ^= static_cast<uint64_t>(_mm_cvtsi128_si64(k.lo));
    r[1] ^= static_cast<uint64_t>(_mm_extract_epi64(k.lo, 1)) ^
            static_cast<uint64_t>(_mm_cvtsi128_si64(mid));
    r[2] ^= static_cast<uint64_t>(_mm_cvtsi128_si64(k.hi)) ^
            static_cast<uint64_t>(_mm_extract_epi64(mid, 1));
    r[3] ^= static_cast<uint64_t>(_mm_extract_epi64(k.hi, 1));
}

} // namespace

// Words [lo, hi) of a b by columns of 256-bit limbs, each product of two
// limbs by Karatsuba on two levels: nine carry-less products instead of
// sixteen.
__attribute__((target("pclmul,sse4.1"))) void gf2_mul_words_pclmul(const uint64_t* a, int32_t na,
                                                                   const uint64_t* b, int32_t nb,
                                                                   int32_t lo, int32_t hi,
                                                                   uint64_t* out)
{
    const int32_t la = (na + 3) / 4, lb = (nb + 3) / 4;
    // a in limbs, zero-padded; b in limbs in reverse order, so that both run
    // forwards along a column.
    std::vector<uint64_t> al(4 * static_cast<size_t>(la), 0), br(4 * static_cast<size_t>(lb), 0);
    std::copy_n(a, na, al.begin());
    for (int32_t j = 0; j < nb; ++j)
        br[4 * static_cast<size_t>(lb - 1 - j / 4) + static_cast<size_t>(j % 4)] = b[j];
    // Limb column c covers words 4c .. 4c + 7.
    const int32_t c0 = std::max(0, lo / 4 - 1);
    const int32_t c1 = std::min(la + lb - 2, (hi - 1) / 4);
    std::vector<uint64_t> cols(4 * static_cast<size_t>(std::max(0, c1 - c0 + 1)) + 4, 0);
    for (int32_t c = c0; c <= c1; ++c) {
        const int32_t i0 = std::max(0, c - lb + 1);
        const int32_t i1 = std::min(c, la - 1);
        const uint64_t* pa = al.data() + 4 * i0;
        const uint64_t* pb = br.data() + 4 * (lb - 1 - c + i0);
        Kara128 k0{}, k1{}, k2{};
        for (int32_t i = 0; i <= i1 - i0; ++i) {
            const auto* x = reinterpret_cast<const __m128i*>(pa + 4 * i);
            const auto* y = reinterpret_cast<const __m128i*>(pb + 4 * i);
            const __m128i x0 = _mm_loadu_si128(x), x1 = _mm_loadu_si128(x + 1);
            const __m128i y0 = _mm_loadu_si128(y), y1 = _mm_loadu_si128(y + 1);
            kara_add(k0, x0, y0);
            kara_add(k2, x1, y1);
            kara_add(k1, _mm_xor_si128(x0, x1), _mm_xor_si128(y0, y1));
        }
        // With T = t^128: k0 + (k1 + k0 + k2) T + k2 T^2.
        uint64_t* z = cols.data() + 4 * static_cast<size_t>(c - c0);
        uint64_t r0[4] = {}, r1[4] = {}, r2[4] = {};
        kara_out(k0, r0);
        kara_out(k1, r1);
        kara_out(k2, r2);
        for (int q = 0; q < 4; ++q) {
            z[q] ^= r0[q];
            z[q + 2] ^= r1[q] ^ r0[q] ^ r2[q];
            z[q + 4] ^= r2[q];
        }
    }
    std::fill(out, out + (hi - lo), uint64_t{0});
    for (int32_t k = lo; k < hi; ++k) {
        const int64_t at = int64_t{k} - int64_t{4} * c0;
        if (at >= 0 && at < static_cast<int64_t>(cols.size()))
            out[k - lo] = cols[static_cast<size_t>(at)];
    }
}

__attribute__((target("pclmul,sse4.1"))) void gf2_square_pclmul(const uint64_t* a, int32_t n,
                                                                uint64_t* out)
{
    for (int32_t i = 0; i < n; ++i) {
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_clmulepi64_si128(x, x, 0));
    }
}

#endif
