// Exact p-values by enumeration (core/exact): the Gray-code path against the
// floor of sign generation (floor_loop.h) for as many signs as the patterns
// hold (k per pattern, so the enumeration is set beside resampling the same
// number of patterns of the same trios), timed in turn within one run; and
// against the clear loop that forms every sum afresh. Argument 0: informative
// trios k; argument 1: 0 variance component, 1 burden, 2 the optimal mix
// (its clear loop, every rho ranking every pattern, up to k = 20).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "core/analytic/region_matrix.h"
#include "core/exact/exact_skato.h"
#include "core/exact/exact_tail.h"
#include "core/exact/exact_units.h"
#include "core/omnibus/skato.h"
#include "floor_loop.h"

namespace {

using clock_type = std::chrono::steady_clock;

double secs(clock_type::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// k trios carrying a region of 8 rare variants: each trio 1 or 2 of them,
// residuals +-0.5 and +-1, a quantitative trait.
ExactUnits test_units(int32_t k)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int32_t m = 8;
    std::vector<float> geno(static_cast<size_t>(k) * m, 0.0f), pheno, weight;
    const float levels[] = {-1.0f, -0.5f, 0.5f, 1.0f};
    for (int32_t t = 0; t < k; ++t) {
        const int32_t c = static_cast<int32_t>(rng() % m);
        geno[static_cast<size_t>(t * m + c)] = levels[rng() % 4];
        if (u(rng) < 0.3)
            geno[static_cast<size_t>(t * m + (c + 1) % m)] = levels[rng() % 4];
        pheno.push_back(static_cast<float>(u(rng) * 2.0 - 1.0));
    }
    for (int32_t c = 0; c < m; ++c)
        weight.push_back(static_cast<float>(20.0 * u(rng) + 1.0));
    RegionMatrix a;
    region_matrix_from_dense(geno.data(), k, m, a);
    ExactUnits units;
    std::vector<int32_t> index;
    exact_units(a, weight, pheno, 0.0f, {}, units, index);
    return units;
}

void BM_ExactOverFloor(benchmark::State& state)
{
    const int32_t k = static_cast<int32_t>(state.range(0));
    const int64_t stat = state.range(1);
    if (!floor_loop::self_check()) {
        state.SkipWithError("no floor loop on this machine");
        return;
    }
    const ExactUnits units = test_units(k);
    const uint64_t patterns = uint64_t{1} << (k - 1);
    floor_loop::State f;
    floor_loop::seed(f, 99u);
    const uint64_t signs = patterns * static_cast<uint64_t>(k);
    const uint64_t blocks = (signs + floor_loop::N - 1) / floor_loop::N;
    ExactSkatoScratch sk;
    clock_type::duration t_floor{}, t_fast{}, t_plain{};
    uint64_t sink = 0;
    double p_fast = 0, p_plain = 0;
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        sink += floor_loop::run_blocks(f, blocks);
        benchmark::DoNotOptimize(sink);
        const auto t1 = clock_type::now();
        if (stat < 2) {
            p_fast = stat == 0 ? exact_vc(units, 26).p : exact_burden(units, 26).p;
        } else {
            const ExactSkato e = exact_skato(units, 26, skato_rho, sk);
            p_fast = e.tail.p;
        }
        // (No DoNotOptimize on the p's: its "+m,r" on a double lost the
        // skato value with this compiler; they are read after the loop.)
        const auto t2 = clock_type::now();
        // The mix's clear loop ranks every pattern: 0.8 s a test at 20.
        const bool plain = stat < 2 || k <= 20;
        if (stat < 2) {
            p_plain = stat == 0 ? exact_vc_plain(units, 26).p : exact_burden_plain(units, 26).p;
        } else if (plain) {
            const ExactSkato e = exact_skato_plain(units, 26, skato_rho, sk);
            p_plain = e.tail.p;
        }
        const auto t3 = clock_type::now();
        t_floor += t1 - t0;
        t_fast += t2 - t1;
        t_plain += t3 - t2;
    }
    const double floor_per_sign = secs(t_floor) / static_cast<double>(blocks * floor_loop::N);
    const double fast_per_pattern = secs(t_fast) / static_cast<double>(patterns);
    state.counters["over_floor"] =
        floor_per_sign > 0 ? fast_per_pattern / (floor_per_sign * k) : 0.0;
    state.counters["ns_per_pattern"] =
        fast_per_pattern * 1e9 / static_cast<double>(state.iterations());
    if (stat < 2 || k <= 20) {
        state.counters["plain_over_fast"] = secs(t_fast) > 0 ? secs(t_plain) / secs(t_fast) : 0.0;
        state.counters["same_p"] = p_fast == p_plain ? 1 : 0;
    }
    state.SetLabel(stat == 0 ? "vc" : stat == 1 ? "burden" : "skato");
}

} // namespace

BENCHMARK(BM_ExactOverFloor)
    ->ArgsProduct({{12, 16, 20}, {0, 1}})
    ->ArgsProduct({{12, 14, 16, 18, 20, 22, 24, 26}, {2}})
    ->Args({26, 0})
    ->Unit(benchmark::kMillisecond);
