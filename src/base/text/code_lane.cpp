/*
 * Takes one-digit codes in 16-byte chunks and picks the reader for a run by SIMD level.
 * take_digit_run calls a reader through a table; the SSE2 loop goes on until a chunk is not taken
 * whole and leaves p at the first pair not taken.
 */
#include "base/text/code_lane.h"

#include "base/text/code_lane_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)

// One 16-byte chunk: stores 8 codes, returns how many of them are real.
// Preconditions: e - p > 16 and room for 8 codes at out.
inline int32_t take_chunk16(const char* p, int32_t* out)
{
    const __m128i limit = _mm_set1_epi16(pair_limit);
    __m128i t = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                              _mm_set1_epi16(pair_pattern));
    // A byte fits when its maximum with the limit is still the limit: 0 in even places, at most 9
    // in odd ones.
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(t, limit), limit)));
    __m128i d = _mm_srli_epi16(t, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(d, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4),
                     _mm_unpackhi_epi16(d, _mm_setzero_si128()));
    if (mask == 0xffffu && is_token_space(static_cast<unsigned char>(p[16])))
        return 8;
    // When all 16 bytes fit but the last digit runs on, 15 yields 7 pairs and leaves the eighth.
    int valid = mask == 0xffffu ? 15 : __builtin_ctz(~mask);
    return leading_pairs(valid, p);
}

} // namespace

int32_t take_run_sse2(char*& p, const char* e, int32_t* out, int32_t room)
{
    char* s = p;
    int32_t taken = 0;
    // Each chunk stores 8 codes even when fewer count, and reads s[16].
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


namespace {

#endif

// The plain reader takes every code itself.
int32_t take_run_plain(char*&, const char*, int32_t*, int32_t)
{
    return 0;
}

using DigitRun = int32_t (*)(char*& p, const char* e, int32_t* out, int32_t room);

// Plain first.
const DigitRun kernel_table[] = {
    take_run_plain,
#if defined(__x86_64__)
    take_run_sse2,
    take_run_avx2,
#endif
};

} // namespace

int32_t take_digit_run(SimdLevel level, char*& p, const char* e, int32_t* out, int32_t room)
{
    // The capped level is the table index, so the entries must keep SimdLevel's order.
    if (level > best_simd_level())
        level = best_simd_level();
    return kernel_table[static_cast<int>(level)](p, e, out, room);
}
