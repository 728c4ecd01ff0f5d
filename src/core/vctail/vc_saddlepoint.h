// The upper tail P(Q >= q) of the variance component under sign flips by the
// Lugannani-Rice saddlepoint formula on the cumulant generating function of
// its law as vc_law.h splits it (Daniels 1987; for quadratic forms Kuonen
// 1999):
//   K(s) = s C + sum_b log sum_i p_bi exp(s v_bi)
//          + sum_j (-log(1 - 2 s mu_j) / 2 - s mu_j) [+ quartic s^4 / 24],
// exact for the enumerated blocks, the Gaussian analogue for the others
// (with the optional fourth-cumulant correction). With s solving
// K'(s) = q, w = sign(s) sqrt(2 (s q - K(s))) and v = s sqrt(K''(s)):
//   P(Q >= q) ~ 1 - Phi(w) + phi(w) (1 / v - 1 / w).
// At and beyond Q's largest value (every block enumerated) the tail is
// exact: the probability that every block is at its largest, or 0.
#pragma once
#include "core/vctail/vc_law.h"

struct VcTailOptions {
    bool quartic = false;       // add the Gaussian blocks' fourth-cumulant correction
    bool second_order = false;  // add Daniels' second-order term in the tail
};

// K and its first four derivatives at s (inside the Gaussian blocks' poles).
struct VcCgf {
    double k0 = 0.0, k1 = 0.0, k2 = 0.0, k3 = 0.0, k4 = 0.0;
};
VcCgf vc_law_cgf(const VcLaw& law, double s, bool quartic);

// Whether the law cut apart variants that share trios and gave back at
// least 1 % of Q's variance as a normal term: there the squares'
// dependence beyond their covariance is lost, and on the tail study such
// regions' saddlepoint tails were too thin (0.1-0.8 x at 1e-5 and 1e-6,
// median 0.6; below 1 % median 0.9-1.0), so callers hold the tail no
// lower than a wider form.
bool vc_tail_guarded(const VcLaw& law);

// NaN when the law is not finite, or when the corrected K has no usable
// saddlepoint (K'' <= 0 there): callers then take the uncorrected form.
double vc_saddlepoint_tail(const VcLaw& law, double q, const VcTailOptions& options = {});
