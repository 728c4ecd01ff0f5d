// The carrier-list kernels (sparse_stat.h, sparse_columns.h) of one level
// (base/cpu/cpu.h): the plain forms, and the AVX2 ones; SSE2 has no forms
// of its own and runs the plain ones.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/cpu/cpu.h"

struct SparseKernels {
    void (*sign_lane_words)(const uint32_t* rows, size_t row_words, uint32_t* lw);
    void (*vc)(const float* a, const uint32_t* slot, const uint64_t* col_start,
               const float* weight, int32_t m, const uint32_t* lw, float* out);
    void (*burden)(const float* b, const uint32_t* slot, size_t count, const uint32_t* lw,
                   float* out);
    void (*column_sums)(const float* a, const uint32_t* slot, const uint64_t* col_start,
                        int32_t m, const uint32_t* lw, float* sums);
    void (*fold)(const float* sums, const int32_t* cols, int32_t count, const float* weight,
                 float* out);
    void (*burden_shared)(const float* b, const uint32_t* slot, size_t count,
                          const uint32_t* lw, float* out);
};

// The table of level, no higher than the machine has; plain first.
const SparseKernels& sparse_kernels_at(SimdLevel level);
