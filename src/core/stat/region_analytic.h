// p_analytic and p_exact of an assembled region (see
// core/analytic/analytic_pvalue.h and core/exact/exact_tail.h): the dense
// residual matrix or the carrier lists handed to those rooms as one set of
// carrier lists, over trios or, when the region flips families, families.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/analytic/analytic_pvalue.h"
#include "core/analytic/region_matrix.h"
#include "core/exact/exact_skato.h"
#include "core/exact/exact_units.h"
#include "core/region/assemble.h"
#include "core/vctail/vc_law.h"

// One per thread, reused from region to region.
struct RegionAnalytic {
    RegionMatrix a;
    AnalyticScratch s;
    // Families: each family's column sums and the unit phenotypes.
    std::vector<double> unit_sum;
    std::vector<uint32_t> touched;
    std::vector<uint8_t> listed;
    std::vector<float> ones;
    std::vector<double> products;
    // The exact p-values' units.
    ExactUnits units;
    std::vector<int32_t> index;
    ExactSkatoScratch skato;
    // The variance component's law for its saddlepoint p_analytic.
    VcLaw law;
    VcLawScratch law_scratch;
};

// The region as the analytic and exact rooms read it: scratch.a (and, for
// families, scratch.products) filled; the input to hand them with it.
AnalyticInput region_analytic_input(const RegionWork& w, const std::vector<float>& pheno,
                                    int32_t n, float centre, int32_t stat_choice, RegionAnalytic& scratch);

// NaN where undefined (see analytic_pvalue). The variance component's is
// the saddlepoint on its law of independent blocks (core/vctail), the
// three-cumulant chi-square (analytic_pvalue) only where that has no value.
// When w flips families, the
// matrix is over families: a family's entry in a column is the sum over its
// children of r_t G[t][c], in double precision (a family of one child has
// its trio's entry, bit for bit).
double region_p_analytic(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                         float centre, int32_t stat_choice, float q_obs, RegionAnalytic& scratch);

// The tails of one statistic (stat_choice 0 or 1) of a tested region: p_analytic,
// p_exact (enumerated up to exact_max informative units), and whether the
// statistic cannot change under flips (fewer than two units that move it,
// every pattern equal, or every one of the n_perm resampled statistics
// equal to the observed one up to rounding).
struct RegionTails {
    double p_analytic = 0.0;
    double p_exact = 0.0;
    bool degenerate = false;
};
RegionTails region_tails(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                         float centre, int32_t stat_choice, int32_t exact_max, float q_obs,
                         const float* Qstat_p, int32_t n_perm, RegionAnalytic& scratch);

// The exact tails of a test of many statistics (plan runs), on one set of
// units: vc, burden and the mix up to exact_max informative units; each
// only when asked for (else NaN, not degenerate).
struct RegionExact {
    ExactTail vc, burden;
    ExactSkato skato;
};
RegionExact region_exact(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                         float centre, int32_t exact_max, bool vc, bool burden, bool skato,
                         std::span<const float> rho, RegionAnalytic& scratch);

// region_tails into f for a run that writes its table; NaN and not
// degenerate otherwise.
struct RunData;
struct RunConfig;
struct RegionFacts;
void set_region_tails(RegionFacts& f, const RegionWork& w, const RunData& data,
                      const RunConfig& cfg, float centre, float q_obs, const float* Qstat_p,
                      RegionAnalytic& scratch);

// Every one of the n resampled statistics q[k] equals q_obs up to a float
// sum's rounding (1e-5 of its size); false without resamples.
bool resamples_all_equal(float q_obs, const float* q, int32_t n);
