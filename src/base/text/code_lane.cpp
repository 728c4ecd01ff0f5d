#include "base/text/code_lane.h"

#include "base/text/token_reader.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

// After xor with " 0 0 0 ..." a matching chunk has 0 in every even byte and
// 0 to 9 in every odd byte; the codes are the high bytes of its 16-bit lanes.
constexpr short pair_pattern = 0x3020;   // '0' << 8 | ' '
constexpr short pair_limit = 0x0900;

// How many pairs of a chunk that failed the full match may still be taken:
// the leading whole pairs, less the last one when its digit runs on into
// the next token. valid is the number of leading bytes that matched and is
// less than the chunk's width, so p[valid rounded down to even] is readable.
inline int32_t leading_pairs(int valid, const char* p)
{
    int32_t k = valid >> 1;
    if (k == 0)
        return 0;
    return k - !is_token_space(static_cast<unsigned char>(p[2 * k]));
}

// One 16-byte chunk: stores 8 codes, returns how many of them are real.
// Preconditions: e - p > 16 and room for 8 codes at out.
inline int32_t take_chunk16(const char* p, int32_t* out)
{
    const __m128i limit = _mm_set1_epi16(pair_limit);
    __m128i t = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                              _mm_set1_epi16(pair_pattern));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(t, limit), limit)));
    __m128i d = _mm_srli_epi16(t, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(d, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4),
                     _mm_unpackhi_epi16(d, _mm_setzero_si128()));
    if (mask == 0xffffu && is_token_space(static_cast<unsigned char>(p[16])))
        return 8;
    int valid = mask == 0xffffu ? 15 : __builtin_ctz(~mask);
    return leading_pairs(valid, p);
}

int32_t take_run_sse2(char*& p, const char* e, int32_t* out, int32_t room)
{
    char* s = p;
    int32_t taken = 0;
    while (room - taken >= 8 && e - s > 16) {
        int32_t k = take_chunk16(s, out + taken);
        taken += k;
        s += 2 * k;
        if (k < 8)
            break;
    }
    p = s;
    return taken;
}

// Matches a 32-byte chunk and stores its 16 codes; returns the mask of the
// leading bytes that fit the layout (all ones for a full match).
__attribute__((target("avx2"))) inline unsigned match_chunk32(const char* p, int32_t* out)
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
inline int32_t pairs_in_chunk32(unsigned mask, const char* p)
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

} // namespace

int32_t take_digit_run(SimdLevel level, char*& p, const char* e, int32_t* out, int32_t room)
{
    switch (level) {
    case SimdLevel::avx2:
        return take_run_avx2(p, e, out, room);
    case SimdLevel::sse2:
        return take_run_sse2(p, e, out, room);
    case SimdLevel::none:
        break;
    }
    return 0;
}

#else

int32_t take_digit_run(SimdLevel, char*&, const char*, int32_t*, int32_t)
{
    return 0;
}

#endif
