// The forms of count_newlines (line_count.h): plain, SSE2 (line_count.cpp)
// and AVX2 (newline_count_avx2.cpp); only these two files use them.
#pragma once
#include <cstddef>

size_t count_newlines_plain(const unsigned char* p, size_t len);

#if defined(__x86_64__)
// Each byte lane counts up to 255 line ends before the lanes are summed.
inline constexpr size_t lane_rounds = 255;

size_t count_newlines_sse2(const unsigned char* p, size_t len);
size_t count_newlines_avx2(const unsigned char* p, size_t len);
#endif
