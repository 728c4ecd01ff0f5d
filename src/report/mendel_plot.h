// The histogram of per-variant Mendelian error rates, with the cut-off
// above which a variant is not selected.
#pragma once
#include <string>
#include <vector>

#include "report/mendel_rates.h"

// Empty when there are no variants.
std::string svg_mendel_histogram(const std::vector<MendelRate>& rates, double cutoff);
