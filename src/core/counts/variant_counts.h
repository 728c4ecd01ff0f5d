// One variant's transmission counts, carriers and signed score, and the
// same summed over the variants of a test with its weighted burden score.
#pragma once
#include <cstdint>
#include <vector>

#include "core/counts/transmission_counts.h"
#include "core/region/assemble.h"

struct VariantCounts {
    TransmissionCounts tu;
    int32_t n_carriers = 0;  // trios with a non-zero state (any member carries)
    // The sum over trios of r_t x residual, in trio order, single precision
    // (the variance-component statistic's S of the variant, unweighted).
    float score = 0.0f;
};

// Variant q (0-based, kept).
VariantCounts count_variant(const CountContext& ctx, const ResidualTable& resid, int32_t q);

struct TestCounts {
    TransmissionCounts tu;
    int32_t n_carrier_trios = 0;  // trios with a non-zero state at one variant at least
    // The burden score B = sum_t r_t sum_c w_c G[t][c], summed as the burden
    // statistic sums it (its square has the statistic's bits), and its
    // variance under the run's sign flips, the sum over its sign units
    // (trios, or families) of (sum of their r_t T_t)^2, in double.
    float score = 0.0f;
    double score_var = 0.0;
};

// Each thread's own arrays, sized on first use.
struct TestCountScratch {
    std::vector<float> total;       // per trio, 0 between calls
    std::vector<uint32_t> touched;  // trios with an entry
    std::vector<uint8_t> seen;      // per trio, 0 between calls
    std::vector<double> unit_sum;   // per family, 0 between calls
    std::vector<int32_t> q;         // a test's variants and weights
    std::vector<float> w;
};

// The test of variants q[0..m) (rising, kept) with weights w[0..m).
TestCounts count_test(const CountContext& ctx, const ResidualTable& resid, const int32_t* q,
                      const float* w, size_t m, TestCountScratch& scratch);

// The test of the columns cols (rising) of an assembled region, or of all
// its columns when cols is null.
TestCounts count_work_test(const CountContext& ctx, const ResidualTable& resid,
                           const RegionWork& all, const std::vector<int32_t>* cols,
                           TestCountScratch& scratch);
