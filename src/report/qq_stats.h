// Quantile-quantile statistics of a set of p-values: the genomic inflation
// factor and the pointwise 95 % band of uniform order statistics.
#pragma once
#include <cstddef>
#include <vector>

// Median of the chi-square(1) quantiles of the p-values, over the median of
// chi-square(1) (0.4549364); for an even count the median is the mean of the
// two middle quantiles. NaN when there are no p-values.
double genomic_inflation(const std::vector<double>& p);

// The i-th smallest of n uniform p-values (1 <= i <= n) follows
// Beta(i, n - i + 1): its mean, and its central `level` interval.
struct OrderBand {
    double expected = 0;   // i / (n + 1)
    double lower = 0;      // (1 - level) / 2 quantile
    double upper = 0;      // (1 + level) / 2 quantile
};
OrderBand order_band(size_t i, size_t n, double level = 0.95);

// The p-values that are defined (not NaN), sorted ascending.
std::vector<double> defined_sorted(const std::vector<double>& p);
