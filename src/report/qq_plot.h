// The quantile-quantile plot of one p-value column against the uniform
// distribution, with the 95 % band of uniform order statistics and the
// genomic inflation factor.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "report/result_table.h"

struct QqInput {
    std::vector<double> p;                 // NaN where undefined
    std::vector<std::string_view> names;   // per p-value, its region (shown on hover)
    std::string css_class;                 // colour of the points
    double lambda = 0;                     // printed in the plot
};

// One column of the result file's rows (names are views into the rows).
QqInput qq_input(const std::vector<ResultRow>& rows, double ResultRow::*column);

// Empty when no p-value is defined.
std::string svg_qq_plot(const QqInput& in);
