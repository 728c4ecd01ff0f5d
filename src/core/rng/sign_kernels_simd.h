// Entry points of the x86 sign kernels, each compiled in its own file with
// its own target options; only sign_kernels.cpp calls them, and only the
// AVX2 ones after checking the CPU.
#pragma once
#include <cstddef>
#include <cstdint>

struct SignBitSink;

#if defined(__x86_64__)
void sign_twist_sse2(uint32_t* state);
void sign_block_append_sse2(const uint32_t* state, SignBitSink& s);
void sign_masks_sse2(const uint32_t* state, size_t count, uint32_t* masks);
void sign_block_append_avx2(const uint32_t* state, SignBitSink& s);
void sign_masks_avx2(const uint32_t* state, size_t count, uint32_t* masks);
#endif
