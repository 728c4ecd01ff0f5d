// −log10 p of every region: in file order, or along the genome when a
// variant table gives positions; both chi-square p-values, with the
// Bonferroni line for the number of regions tested.
#pragma once
#include <string>
#include <vector>

#include "report/genome_layout.h"
#include "report/result_table.h"

// layout is null for file order. The Bonferroni line is drawn for n_tests
// regions (at least 1). A chromosome band without a point is marked so.
// label, when given, names the one p-value every row carries in p_analytic
// (a run of many tests: p_acat), in the legend and on hover.
std::string svg_region_plot(const std::vector<ResultRow>& rows, const GenomeLayout* layout,
                            size_t n_tests, const char* label = nullptr);

// The chromosomes of the layout on which no row has a p-value to draw.
std::vector<std::string> empty_chromosomes(const std::vector<ResultRow>& rows,
                                           const GenomeLayout& layout);
