// The vector classification of trios (classify_trio) per level
// (base/cpu/cpu.h). blocks classifies blocks of mendel_block variants from q
// on, as long as every trio in a block is either three codes 0 to 2 or
// missing with codes 0 to 9, and returns the first variant not done; the
// plain loop does the rest. Null where a level has no vector form (plain,
// SSE2): the plain loop does all.
#pragma once
#include <cstdint>

#include "base/cpu/cpu.h"

inline constexpr int32_t mendel_block = 32;

using MendelBlocks = int32_t (*)(const int32_t* x, const int32_t* p1, const int32_t* p2,
                                 int32_t q, int32_t n_variants, uint8_t* state_row,
                                 int32_t* complete, int32_t* errors);

struct MendelKernels {
    MendelBlocks blocks = nullptr;
};

// The table of level, no higher than the machine has; plain first.
const MendelKernels& mendel_kernels_at(SimdLevel level);

#if defined(__x86_64__)
int32_t classify_blocks_avx2(const int32_t* x, const int32_t* p1, const int32_t* p2, int32_t q,
                             int32_t n_variants, uint8_t* state_row, int32_t* complete,
                             int32_t* errors);
#endif
