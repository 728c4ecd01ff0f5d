// The AVX2 form of take_digit_run: 32-byte chunks, 16 codes each.
#include "base/text/code_lane_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>

// Matches a 32-byte chunk and stores its 16 codes; returns the mask of the
// leading bytes that fit the layout (all ones for a full match).
static __attribute__((target("avx2"))) inline unsigned match_chunk32(const char* p, int32_t* out)
{
    const __m256i limit = _mm256_set1_epi16(pair_limit);
    __m256i t = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                 _mm256_set1_epi16(pair_pattern));
    unsigned mask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(t, limit), limit)));
    __m256i d = _mm256_srli_epi16(t, 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_cvtepu16_epi32(_mm256_castsi256_si128(d)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8),
                        _mm256_cvtepu16_epi32(_mm256_extracti128_si256(d, 1)));
    return mask;
}

// The pairs of a 32-byte chunk that may be taken, given its mask.
static inline int32_t pairs_in_chunk32(unsigned mask, const char* p)
{
    if (mask == 0xffffffffu && is_token_space(static_cast<unsigned char>(p[32])))
        return 16;
    return leading_pairs(mask == 0xffffffffu ? 31 : __builtin_ctz(~mask), p);
}

__attribute__((target("avx2"))) int32_t take_run_avx2(char*& p, const char* e, int32_t* out,
                                                     int32_t room)
{
    char* s = p;
    int32_t taken = 0;
    // Two chunks a step: the first chunk's last code is ended by the second
    // chunk's leading space, so only the byte after both needs a look.
    while (room - taken >= 32 && e - s > 64) {
        unsigned m0 = match_chunk32(s, out + taken);
        unsigned m1 = match_chunk32(s + 32, out + taken + 16);
        if ((m0 & m1) != 0xffffffffu || !is_token_space(static_cast<unsigned char>(s[64]))) {
            int32_t k = pairs_in_chunk32(m0, s);
            if (k == 16)
                k += pairs_in_chunk32(m1, s + 32);
            p = s + 2 * k;
            return taken + k;
        }
        s += 64;
        taken += 32;
    }
    while (room - taken >= 16 && e - s > 32) {
        int32_t k = pairs_in_chunk32(match_chunk32(s, out + taken), s);
        taken += k;
        s += 2 * k;
        if (k < 16) {
            p = s;
            return taken;
        }
    }
    p = s;
    // Fewer than 16 codes or 33 bytes left: one more half-width chunk may fit.
    return taken + take_run_sse2(p, e, out + taken, room - taken);
}

#endif
