// Batched evaluation of the resampled region statistic, one resample per
// SIMD lane, giving the same bytes as building the flipped matrix and calling
// get_kelvo_stat_fast.
//
// Why the bytes agree: flipping a sign is exact and rounding to nearest is
// symmetric, so r * (s * g) == s * (r * g), and a sum whose every term is
// flipped by one sign is the flipped sum. The residual products can therefore
// be formed once per region, and each lane repeats the reference additions in
// the reference order on sign-flipped products. Work is spread across lanes
// only, never across trios or variants.
//
// Sign masks: masks[t * lanes + l] is 0 when trio t keeps its sign in
// resample l of the batch and 0x80000000u when it is flipped; the flip is an
// XOR of the sign bit. For a NaN that differs from multiplying by -1 (which
// keeps a NaN's sign), so callers must check all_finite on the precomputed
// products and use the reference path when it fails.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/cpu/cpu.h"

// lanes, the number of resamples in a batch, must be a positive multiple of
// stat_lane_step. Any such count works; 32 to 64 keeps enough independent
// sums in flight on every kernel, and larger batches gain nothing.
inline constexpr int32_t stat_lane_step = 8;

// a[c * n + t] = (pheno[t] - centre) * geno[t * m + c]; geno is n x m,
// trio-major; a has room for n * m floats.
void precompute_vc(const float* geno, const float* pheno, float centre, int32_t n, int32_t m,
                   float* a);

// b[t] = (pheno[t] - centre) * T_t with T_t = geno[t][c] * weight[c] + T_t
// accumulated over c = 0 .. m-1 from 0; b has room for n floats.
void precompute_burden(const float* geno, const float* weight, const float* pheno, float centre,
                       int32_t n, int32_t m, float* b);

// Variance-component statistic of each resample: a from precompute_vc over
// the same n and m, masks n x lanes, out has room for lanes floats.
void vc_stat_lanes(const float* a, const float* weight, int32_t n, int32_t m,
                   const uint32_t* masks, int32_t lanes, float* out);

// Burden statistic of each resample: b from precompute_burden over the same
// n, masks n x lanes, out has room for lanes floats.
void burden_stat_lanes(const float* b, int32_t n, const uint32_t* masks, int32_t lanes,
                       float* out);

// Whether no entry of v[0 .. count-1] is an infinity or a NaN.
bool all_finite(const float* v, size_t count);

// The name of the level in force (base/cpu/cpu.h): the kernels now chosen.
const char* stat_kernel_name();

// One level's kernels. plain is the reference loop on flipped products;
// sse2 runs on any x86-64, avx2 where the processor has it.
struct StatKernels {
    void (*vc)(const float* a, const float* weight, int32_t n, int32_t m, const uint32_t* masks,
               int32_t lanes, float* out);
    void (*burden)(const float* b, int32_t n, const uint32_t* masks, int32_t lanes, float* out);
};
// The table of level, no higher than the machine has.
const StatKernels& stat_kernels_at(SimdLevel level);

// Those of level k, so every one the machine can run is testable and
// measurable; preconditions as above, and simd_level_available(k).
void vc_stat_lanes_with(SimdLevel k, const float* a, const float* weight, int32_t n, int32_t m,
                        const uint32_t* masks, int32_t lanes, float* out);
void burden_stat_lanes_with(SimdLevel k, const float* b, int32_t n, const uint32_t* masks,
                            int32_t lanes, float* out);
