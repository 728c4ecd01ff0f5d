// p_analytic of one variance-component region with k informative trios,
// by the exact sign-flip form: its cost is the eigenvalues of the k x k
// off-diagonal matrix, which is why regions above 1000 informative trios
// take the m x m form instead (the limit is raised here to time the
// exact form beyond it).
//
// Arg: informative trios k; 40 variants, each trio carrying 4 of them.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/analytic/analytic_pvalue.h"
#include "core/analytic/region_matrix.h"

namespace {

void BM_AnalyticExact(benchmark::State& state)
{
    const auto k = static_cast<int32_t>(state.range(0));
    const int32_t m = 40;
    std::mt19937 g(11);
    std::normal_distribution<float> normal;
    std::vector<float> pheno(static_cast<size_t>(k));
    for (float& p : pheno)
        p = normal(g);
    std::vector<std::vector<int32_t>> carriers(m);
    for (int32_t t = 0; t < k; ++t)
        for (int32_t j = 0; j < 4; ++j)
            carriers[(static_cast<uint32_t>(t) * 7u + static_cast<uint32_t>(j) * 11u + g() % 3u) %
                     static_cast<uint32_t>(m)]
                .push_back(t);
    RegionMatrix a;
    region_matrix_clear(a);
    for (const std::vector<int32_t>& column : carriers) {
        region_matrix_add_column(a);
        int32_t last = -1;
        for (int32_t t : column)
            if (t != last)
                region_matrix_add_entry(a, last = t, (g() & 1u) != 0 ? 0.5f : -0.5f);
    }
    const std::vector<float> weight(m, 20.0f);
    AnalyticInput in;
    in.pheno = pheno;
    in.exact_trio_limit = k;
    AnalyticScratch scratch;
    for (auto _ : state) {
        MixturePValue p = analytic_pvalue(a, weight, in, 1000.0f, scratch);
        benchmark::DoNotOptimize(p);
    }
}

}  // namespace

BENCHMARK(BM_AnalyticExact)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
