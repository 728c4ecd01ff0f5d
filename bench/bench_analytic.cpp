// p_analytic of one variance-component region with k informative trios,
// by the exact sign-flip form: its cost is the eigenvalues of the k x k
// off-diagonal matrix, which is why regions above 1000 informative trios
// take the m x m form instead (the limit is raised here to time the
// exact form beyond it).
//
// Arg: informative trios k; 40 variants, each trio carrying 4 of them.
//
// BM_VcSaddlepoint / BM_VcSkewness: the variance component's p_analytic
// per test, the blocks saddlepoint (core/vctail: the units, the law, the
// tail) against the three-cumulant form it replaced, on the same regions:
// k informative trios, about 3 (sparse) or 20 (dense) per variant, a
// quarter of them carrying a second variant. Args: k, trios per variant.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "core/analytic/analytic_pvalue.h"
#include "core/analytic/region_matrix.h"
#include "core/exact/exact_units.h"
#include "core/vctail/vc_law.h"
#include "core/vctail/vc_saddlepoint.h"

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

struct VcRegion {
    RegionMatrix a;
    std::vector<float> pheno, weight;
    float q = 0.0f;
};

VcRegion vc_region(int32_t k, int32_t per_variant)
{
    std::mt19937 g(static_cast<uint32_t>(k * 31 + per_variant));
    std::normal_distribution<float> normal;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    VcRegion r;
    const int32_t m = std::max(2, k / per_variant);
    std::vector<std::vector<std::pair<int32_t, float>>> cols(static_cast<size_t>(m));
    const float levels[] = {-1.0f, -0.5f, 0.5f, 1.0f};
    for (int32_t t = 0; t < k; ++t) {
        const int32_t c = static_cast<int32_t>(g() % static_cast<uint32_t>(m));
        cols[static_cast<size_t>(c)].push_back({t, levels[g() % 4]});
        if (u(g) < 0.25)
            cols[static_cast<size_t>((c + 1) % m)].push_back({t, levels[g() % 4]});
        r.pheno.push_back(normal(g));
    }
    region_matrix_clear(r.a);
    for (auto& c : cols) {
        std::sort(c.begin(), c.end());
        region_matrix_add_column(r.a);
        for (auto [t, v] : c)
            region_matrix_add_entry(r.a, t, v);
        r.weight.push_back(static_cast<float>(25.0 * std::pow(1.0 - std::pow(10.0, -4.0 + 2.0 * u(g)), 24.0)));
    }
    // A statistic in the far tail, where the saddlepoint works hardest.
    ExactUnits units;
    std::vector<int32_t> index;
    exact_units(r.a, r.weight, r.pheno, 0.0f, {}, units, index);
    VcLaw law;
    VcLawScratch ls;
    vc_law(units, VcLawSettings{}, law, ls);
    const VcCgf c = vc_law_cgf(law, 0.0, false);
    r.q = static_cast<float>(c.k1 + 5.0 * std::sqrt(c.k2));
    return r;
}

void BM_VcSaddlepoint(benchmark::State& state)
{
    const VcRegion r = vc_region(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    ExactUnits units;
    std::vector<int32_t> index;
    VcLaw law;
    VcLawScratch ls;
    for (auto _ : state) {
        exact_units(r.a, r.weight, r.pheno, 0.0f, {}, units, index);
        vc_law(units, VcLawSettings{}, law, ls);
        double p = vc_saddlepoint_tail(law, static_cast<double>(r.q));
        benchmark::DoNotOptimize(p);
    }
}

void BM_VcSkewness(benchmark::State& state)
{
    const VcRegion r = vc_region(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    AnalyticInput in;
    in.pheno = r.pheno;
    AnalyticScratch scratch;
    for (auto _ : state) {
        MixturePValue p = analytic_pvalue(r.a, r.weight, in, r.q, scratch);
        benchmark::DoNotOptimize(p);
    }
}

}  // namespace

BENCHMARK(BM_VcSaddlepoint)->ArgsProduct({{50, 300, 2000}, {3, 20}})->Unit(benchmark::kMillisecond)
    ->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_VcSkewness)->ArgsProduct({{50, 300, 2000}, {3, 20}})->Unit(benchmark::kMillisecond)
    ->Repetitions(3)->ReportAggregatesOnly(true);

BENCHMARK(BM_AnalyticExact)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
