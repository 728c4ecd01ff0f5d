// Entry points of the x86 lane kernels, each compiled in its own file with
// its own target options; only stat_kernels.cpp calls them, and only the
// AVX2 pair after checking the CPU.
#pragma once
#include <cstdint>

#if defined(__x86_64__)
void vc_stat_lanes_sse2(const float* a, const float* weight, int32_t n, int32_t m,
                        const uint32_t* masks, int32_t lanes, float* out);
void burden_stat_lanes_sse2(const float* b, int32_t n, const uint32_t* masks, int32_t lanes,
                            float* out);
void vc_stat_lanes_avx2(const float* a, const float* weight, int32_t n, int32_t m,
                        const uint32_t* masks, int32_t lanes, float* out);
void burden_stat_lanes_avx2(const float* b, int32_t n, const uint32_t* masks, int32_t lanes,
                            float* out);
#endif
