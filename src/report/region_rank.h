// The order in which regions are reported, and the one p-value each is
// ranked, plotted and headlined by: p_exact where the run's table gives it
// (the sign-flip p itself), else an adaptive run's p_resampled, else
// p_analytic, else p_kurtosis where defined;
// never p_scaled, which runs high in the tail, and none for a degenerate
// region. Never the smallest of several: the minimum of two p-values is not
// a p-value.
#pragma once
#include <cstddef>
#include <vector>

#include "report/result_table.h"

struct RankingP {
    double p;          // NaN when none of the three is defined
    const char* name;  // "p_exact", "p_resampled", "p_analytic", "p_kurtosis" or "none"
};

RankingP ranking_p(const ResultRow& r);

// The first `count` row indices (all when fewer), smallest ranking p first;
// regions without one last; ties in file order.
std::vector<size_t> rank_regions(const std::vector<ResultRow>& rows, size_t count);
