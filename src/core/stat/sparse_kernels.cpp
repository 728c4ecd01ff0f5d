/*
 * Maps a SIMD level to its set of kernel pointers, capped at what the machine supports.
 */
#include "core/stat/sparse_kernels.h"

#include "core/stat/sparse_columns.h"
#include "core/stat/sparse_kernels_simd.h"
#include "core/stat/sparse_stat.h"

namespace {

// Plain first: the reference every other row is tested against.
const SparseKernels kernel_table[] = {
    {sign_lane_words_plain, vc_sparse_lanes_plain, burden_sparse_lanes_plain,
     vc_column_sums_lanes_plain, vc_fold_columns_plain, burden_sparse_lanes_plain},
#if defined(__x86_64__)
    {sign_lane_words_plain, vc_sparse_lanes_plain, burden_sparse_lanes_plain,
     vc_column_sums_lanes_plain, vc_fold_columns_plain, burden_sparse_lanes_plain},
    {sign_lane_words_avx2, vc_sparse_lanes_avx2, burden_sparse_lanes_avx2, vc_column_sums_avx2,
     fold_avx2, burden_selected_avx2},
#endif
};

} // namespace

const SparseKernels& sparse_kernels_at(SimdLevel level)
{
    // Without this cap, a request for AVX2 on a lesser machine would return functions it cannot
    // execute.
    if (level > best_simd_level())
        level = best_simd_level();
    // The level's integer value is the row index, so the rows must keep the order of the SimdLevel
    // values.
    return kernel_table[static_cast<int>(level)];
}
