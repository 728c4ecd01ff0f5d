// The equal-weight Cauchy combination of a region's p-values.
#pragma once
#include <span>

// p_acat = 1/2 - atan(T)/pi, T the mean of tan((1/2 - p) pi) over the
// p-values that are not NaN (NaN when there are none). Stable at both ends:
// each term is a cotangent of p pi or (1 - p) pi, below 1e-15 a p
// contributes 1/(p pi) (the leading term), and a T above 1 gives
// atan(1/T)/pi (above 1e15, 1/(T pi)). Near 1 the term
// runs to minus infinity, so one test with nothing to say (p = 1, a
// statistic of 0) would set the combination to 1 whatever the others say:
// of d >= 2 p-values, those within 1e-15 of 1 are taken as 1 - 1/d. One
// p-value alone is its own combination. A p of 0 gives 0.
double p_acat(std::span<const double> p);
