// The quantile-quantile plot of one p-value column against the uniform
// distribution, with the 95 % band of uniform order statistics and the
// genomic inflation factor.
#pragma once
#include <string>
#include <vector>

struct QqInput {
    std::vector<double> p;             // per region; NaN where undefined
    std::vector<std::string> names;    // region names, in the same order
    std::string css_class;             // colour of the points
    double lambda = 0;                 // printed in the plot
};

// Empty when no p-value is defined.
std::string svg_qq_plot(const QqInput& in);
