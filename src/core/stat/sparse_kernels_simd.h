// Entry points of the AVX2 carrier-list kernels (sparse_kernels_avx2.cpp);
// only sparse_kernels.cpp calls them, through its table.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
// These functions execute AVX2 instructions without checking the processor, so the level must be
// settled before one is called; sparse_kernels_at does that by capping it.
void sign_lane_words_avx2(const uint32_t* rows, size_t row_words, uint32_t* lw);
void vc_sparse_lanes_avx2(const float* a, const uint32_t* slot, const uint64_t* col_start,
                          const float* weight, int32_t m, const uint32_t* lw, float* out);
void burden_sparse_lanes_avx2(const float* b, const uint32_t* slot, size_t count,
                              const uint32_t* lw, float* out);
// Writes m x 32 unweighted sums, the layout that fold_avx2 reads.
void vc_column_sums_avx2(const float* a, const uint32_t* slot, const uint64_t* col_start,
                         int32_t m, const uint32_t* lw, float* sums);
// Serves as the table's burden_shared entry, while burden_sparse_lanes_avx2 serves as burden.
void burden_selected_avx2(const float* b, const uint32_t* slot, size_t count, const uint32_t* lw,
                          float* out);
void fold_avx2(const float* sums, const int32_t* cols, int32_t count, const float* weight,
               float* out);
#endif
