// p_analytic of a tested region: the tail of the observed statistic under
// sign flipping of whole trios, from the region's carriers alone, with no
// resampling. With a_tc = r_t G[t][c] (r_t = pheno[t] - centre) and W the
// diagonal of the weights:
// - variance component: Q = s' K s, K = A W^2 A', for independent random
//   signs s is tr K (the diagonal, since s_t^2 = 1) plus the off-diagonal
//   form s' M s, M = K - diag K over the informative trios (K_tt > 0).
//   With mu_j the eigenvalues of M (of both signs, summing to 0), its
//   sign-flip cumulants are k2 = 2 sum mu^2, k3 = 8 sum mu^3 and
//   k4 = 48 sum mu^4 - 96 sum_t (sum_u M_tu^2)^2 + 32 sum_tu M_tu^4.
//   Reported (shape skewness): the tail of the chi-square with d =
//   8 k2^3 / k3^2 degrees of freedom scaled to Q's mean and variance (a
//   normal tail when k3 <= 0), which has k1..k3 exactly. The others:
//   d = 12 k2^2 / k4 (kurtosis; k1, k2, k4 exactly), and the Gaussian
//   analogue sum_j mu_j (X_j - 1), X_j independent one-degree
//   chi-squares (mixture), which has k1..k3 exactly but k4 = 48 sum mu^4,
//   too large: conservative for a quantitative trait. (The m x m mixture over W A'A W adds
//   2 sum_t K_tt^2 to the variance and is conservative everywhere.) Above
//   exact_trio_limit informative trios (and more of them than variants)
//   the m x m mixture is used with Q's deviation from tr K scaled to keep
//   the sign-flip variance. Mixture tails come from mixture_upper_tail;
// - burden: B = sum_t s_t b_t with b_t = r_t sum_c w_c G[t][c] has variance
//   V = sum_t b_t^2; the tail of B^2 is the two-sided Lugannani-Rice
//   saddlepoint on B's exact cumulant generating function
//   sum_t log cosh(s b_t) (core/analytic/burden_saddlepoint.h), the normal tail
//   V chi-square(1) where the saddlepoint equation has no solution.
// All in double precision from the single-precision inputs.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/analytic/mixture_pvalue.h"
#include "core/analytic/region_matrix.h"

struct EigenWorkspaceFree {
    void operator()(void* w) const;
};

// Reused from region to region (one per thread): no allocation per region
// once the largest region has been seen.
struct AnalyticScratch {
    std::vector<double> a;        // r_t G[t][c] per entry of the matrix
    std::vector<double> dense;    // one value per trio, zero between uses
    std::vector<int32_t> index;   // per trio: its row among the carriers, -1 between uses
    std::vector<int32_t> carriers;
    std::vector<double> gram;     // m x m
    std::vector<double> lambda;   // m (or informative trios) eigenvalues
    std::vector<double> burden;   // the carrying trios' burden scores
    std::unique_ptr<void, EigenWorkspaceFree> eigen;  // gsl_eigen_symm_workspace
    size_t eigen_size = 0;
};

// The variance component's reference for the off-diagonal form: a
// chi-square with d degrees of freedom scaled to its exact mean and
// variance, d matched to its exact skewness (d = 8 k2^3 / k3^2) or fourth
// cumulant (d = 12 k2^2 / k4), or its Gaussian analogue, the mixture.
enum class SignFlipShape { skewness, kurtosis, mixture };

struct AnalyticInput {
    std::span<const float> pheno;  // n phenotypes
    float centre = 0.0f;
    int32_t ro = 0;                // 0 variance component, 1 burden
    // Above this many informative trios (and more of them than variants)
    // the variance component uses the moment-matched m x m mixture: the
    // exact form's eigenvalues cost k^3.
    int32_t exact_trio_limit = 1000;
    SignFlipShape shape = SignFlipShape::skewness;
    // When given: a_tc of each entry of the matrix, in place of r_t G[t][c]
    // (units that are sums over several rows, such as families); pheno then
    // only sizes the rows.
    std::span<const double> products = {};
};

// The variance component's reference form: P(Q > q) is taken as
// P(sum_j weight_j X_j > (q - trace) scale + sum_j weight_j).
struct SignFlipForm {
    std::span<const double> weight;  // in the scratch; ascending when exact
    double trace = 0.0;              // tr K = sum_t K_tt
    double diag_square = 0.0;        // sum_t K_tt^2
    double row_square = 0.0;         // sum_t (sum_u M_tu^2)^2, M = K - diag K
    double quartic = 0.0;            // sum_tu M_tu^4
    double scale = 1.0;
    int64_t informative = 0;         // trios with K_tt > 0
    bool exact = false;              // weights from K - diag K
};
SignFlipForm sign_flip_form(const RegionMatrix& g, std::span<const float> weight,
                            const AnalyticInput& in, AnalyticScratch& s);

// NaN (with method none) where undefined: no selected variant, no
// informative trio (every a_tc zero), a non-finite
// phenotype or statistic, or a statistic type other than 0 and 1.
MixturePValue analytic_pvalue(const RegionMatrix& g, std::span<const float> weight,
                              const AnalyticInput& in, float q_obs, AnalyticScratch& s);

// The non-zero eigenvalues of W A'A W (ascending, with some zeros), as the
// moment-matched form uses them. When fewer trios carry the region than it has
// variants, they come from the smaller k x k matrix A W^2 A' over the k
// carrying trios, which has the same non-zero eigenvalues.
std::span<const double> region_eigenvalues(const RegionMatrix& g, std::span<const float> weight,
                                           const AnalyticInput& in, AnalyticScratch& s);
