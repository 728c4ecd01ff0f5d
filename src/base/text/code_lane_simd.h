// The vector forms of take_digit_run (code_lane.h) and what they share;
// only code_lane.cpp and code_lane_avx2.cpp use them.
#pragma once
#include <cstdint>

#include "base/text/token_reader.h"

#if defined(__x86_64__)
// After xor with " 0 0 0 ..." a matching chunk has 0 in every even byte and
// 0 to 9 in every odd byte; the codes are the high bytes of its 16-bit lanes.
inline constexpr short pair_pattern = 0x3020;   // '0' << 8 | ' '
inline constexpr short pair_limit = 0x0900;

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

int32_t take_run_sse2(char*& p, const char* e, int32_t* out, int32_t room);
int32_t take_run_avx2(char*& p, const char* e, int32_t* out, int32_t room);
#endif
