// −log10 p of every region: in file order, or along the genome when a
// variant table gives positions; both chi-square p-values, with the
// Bonferroni line for the number of regions tested.
#pragma once
#include <string>
#include <vector>

#include "report/genome_layout.h"
#include "report/result_table.h"

// layout is null for file order.
std::string svg_region_plot(const std::vector<ResultRow>& rows, const GenomeLayout* layout);
