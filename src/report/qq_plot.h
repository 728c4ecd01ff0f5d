// The quantile-quantile plot of one p-value column against the uniform
// distribution, with the 95 % band of uniform order statistics and the
// genomic inflation factor.
#pragma once
#include <string>
#include <vector>

#include "report/result_table.h"

struct QqInput {
    const std::vector<ResultRow>* rows = nullptr;
    double ResultRow::*column = &ResultRow::p_scaled;   // NaN where undefined
    std::string css_class;                              // colour of the points
    double lambda = 0;                                  // printed in the plot
};

// Empty when no p-value is defined.
std::string svg_qq_plot(const QqInput& in);
