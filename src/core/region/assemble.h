// One region made ready for testing: parental frequencies, the four
// per-variant filters, the selected residuals and their Beta(1, 25) weights.
#pragma once
#include <cstdint>
#include <vector>

#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "core/region/transmission.h"
#include "core/xchrom/x_state.h"

// What assembly hands to the statistic (and to anything else that reads a
// tested region): the selected variants with their frequencies and weights,
// and their residuals as carrier lists. Selected column c (0 to n_selected -
// 1) has the entries col_start[c] .. col_start[c + 1] - 1: col_trio[e] the
// 0-based trio index, rising within the column, col_resid[e] that trio's
// residual x - expected_geno[p1][p2]. A trio not listed in a column has
// residual 0 there (codes 0/0/0 or cleared). Listed residuals may be 0 too
// (offspring 1 of parents 0 and 2).
struct RegionWork {
    int32_t n_selected = 0;
    std::vector<int32_t> selected;  // 0-based variant index of each selected variant
    std::vector<float> pf_temp;     // per region position: count, then frequency
    std::vector<float> pf;          // per selected variant
    std::vector<float> weight;      // per selected variant
    std::vector<uint64_t> col_start;  // n_selected + 1
    std::vector<uint32_t> col_trio;
    std::vector<float> col_resid;
    // The residuals dense, n rows of n_selected, trio-major: filled when the
    // dense matrix was read (the reference loops, hand-built data), and by
    // dense_residuals where a path needs them; empty otherwise.
    std::vector<float> geno;
    // The Beta(1, 25) weights of the frequencies met so far, by the float's
    // bits (direct-mapped): rare variants share few frequencies, and each
    // density costs three log-gamma calls.
    struct WeightMemo {
        uint32_t bits = 0;
        float weight = 0.0f;
        bool used = false;
    };
    std::vector<WeightMemo> weight_memo;
    // The resampling units: a resample draws n_signs signs, and trio t takes
    // the sign sign_unit[t] (its family's, the run's data.family). Null:
    // each trio its own sign, n of them.
    const uint32_t* sign_unit = nullptr;
    int32_t n_signs = 0;
};

// Signs a resample of w draws, and which of them trio t takes.
inline int32_t signs_per_resample(const RegionWork& w, int32_t n)
{
    return w.sign_unit ? w.n_signs : n;
}
inline uint32_t sign_of_trio(const RegionWork& w, uint32_t t)
{
    return w.sign_unit ? w.sign_unit[t] : t;
}

// Fills w.geno from the lists (n trios), unless it is filled already.
void dense_residuals(RegionWork& w, int32_t n);

// Residual x - expected_geno[p1][p2] of each trio state, in single precision;
// on X outside the PARs the residual by the trio's role (core/xchrom/x_state.h).
struct ResidualTable {
    float v[27];
    XStateResiduals x;
};
ResidualTable build_residual_table(const ExpectedGeno& e);

// The parental frequency of variant q (0-based) from its single-precision
// count of parental codes: (count + 1) / (4n + 1), on X outside the PARs
// (count + 1) / (3n + 1); in double precision, stored as float.
float parental_frequency(const RunData& data, size_t q, float count);

// The sum of the phenotypes in trio order; by rule (core/data/run_config.h) 0.05
// when it equals n exactly (sum) or when every phenotype is 1 (mean), else
// the mean.
float pheno_centre(const std::vector<float>& pheno, int32_t n, CentreRule rule);

// The sum rule would give 0.05 to phenotypes that are not all 1 (a
// quantitative trait, or one whose values happen to sum to n).
bool centre_rule_misfires(const std::vector<float>& pheno, int32_t n);

// The four per-variant filters of the selection: parental frequency pf at
// most the frequency bound (in a plan run: one of the plan's bins holds the
// variant), Mendelian rate at most its bound, pass and weight values
// positive (a NaN fails every comparison).
inline bool variant_selected(const RunData& data, const RunConfig& cfg, size_t q, float pf)
{
    const bool in_bound = data.in_bins.empty() ? pf <= cfg.maf_cutoff : data.in_bins[q] != 0;
    return in_bound && data.mend[q] <= cfg.mendel_cutoff && data.pass[q] > 0.0f &&
           data.weight_ns[q] > 0.0f;
}

// Fills w for region j (0-based) and returns whether the region is tested.
// The weights and residual lists are filled only for a tested region, geno
// only when the dense matrix is read. Reads the carrier lists when they
// were built and the loops are not the reference, else the dense matrix.
// The parental frequencies are counted over the region's genotypes, or,
// outside the reference loops, taken from data.parent_freq when it is set
// (same bits).
bool assemble_region(const RunData& data, const RunConfig& cfg, const ResidualTable& resid,
                     int32_t j, RegionWork& w);
