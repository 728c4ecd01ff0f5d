// The per-column sums of the variance-component statistic over carrier
// lists, 32 resamples at once, kept column by column rather than folded into
// Q: S_c(l) = flipped a[e] + S_c(l) over column c's carriers in trio order,
// the same additions in the same order as vc_sparse_lanes (core/stat/sparse_stat.h
// says why they are the reference's). A statistic over any subset of the
// columns then folds them, Q = ((w_c x w_c) x S_c) x S_c + Q in rising
// column order, and has the bits vc_sparse_lanes gives on that subset alone;
// so several tests of one region share one pass over its carriers.
#pragma once
#include <cstddef>
#include <cstdint>

// sums[c * 32 + l] = S_c of lane l, columns 0 to m-1; a, slot, col_start and
// lw as for vc_sparse_lanes.
void vc_column_sums_lanes(const float* a, const uint32_t* slot, const uint64_t* col_start,
                          int32_t m, const uint32_t* lw, float* sums);

// One lane at a time: the plain form, the plainest statement of the sums.
void vc_column_sums_lanes_plain(const float* a, const uint32_t* slot,
                                 const uint64_t* col_start, int32_t m, const uint32_t* lw,
                                 float* sums);

// out[l] = Q of lane l over the columns cols[0..count-1] (rising indices into
// sums) with their weights weight[cols[i]].
void vc_fold_columns(const float* sums, const int32_t* cols, int32_t count, const float* weight,
                     float* out);
// Its plain form.
void vc_fold_columns_plain(const float* sums, const int32_t* cols, int32_t count,
                           const float* weight, float* out);

// burden_sparse_lanes by another form of the same flips (a select in place
// of a mask), the one the plan's tests use.
void burden_lanes_shared(const float* b, const uint32_t* slot, size_t count, const uint32_t* lw,
                         float* out);
