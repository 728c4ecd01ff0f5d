// One batch of 32 resamples over carrier lists: turning the 32 rows of sign
// bits into lane words, then the variance-component or burden lanes, beside
// drawing those 32 x n signs through draw_sign_bits (mt19937, own path) in
// the same run. Reports ns per draw of each, so the cost the lists add on
// top of the signs can be read against any floor measured per draw.
//
// Args: trios n, selected variants m, carriers per variant.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include <gsl/gsl_rng.h>

#include "core/rng/signs.h"
#include "core/stat/sparse_stat.h"

namespace {

struct SparseBench {
    int32_t n = 0, m = 0;
    std::vector<uint64_t> start;
    std::vector<float> a, weight;
    std::vector<uint32_t> slot, rows, lw;
};

SparseBench make(int32_t n, int32_t m, int32_t per_col)
{
    std::mt19937 g(7);
    SparseBench d;
    d.n = n;
    d.m = m;
    d.start.push_back(0);
    for (int32_t c = 0; c < m; ++c) {
        std::vector<uint32_t> trios;
        for (int32_t k = 0; k < per_col; ++k)
            trios.push_back(static_cast<uint32_t>(g() % static_cast<uint32_t>(n)));
        std::sort(trios.begin(), trios.end());
        for (uint32_t t : trios) {
            d.slot.push_back(lane_slot(t));
            d.a.push_back(static_cast<float>(g() % 1000) / 500.0f - 1.0f);
        }
        d.start.push_back(d.a.size());
        d.weight.push_back(1.0f + static_cast<float>(c % 20));
    }
    const size_t words = sign_row_words(n);
    d.rows.resize(words * 32);
    for (uint32_t& w : d.rows)
        w = static_cast<uint32_t>(g());
    d.lw.resize(words * 32);
    return d;
}

void per_draw(benchmark::State& state, int32_t n)
{
    state.counters["ns_per_draw"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 32.0 * n,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_sparse_vc_batch(benchmark::State& state)
{
    SparseBench d = make(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                         static_cast<int32_t>(state.range(2)));
    float out[32];
    for (auto _ : state) {
        sign_lane_words(d.rows.data(), sign_row_words(d.n), d.lw.data());
        vc_sparse_lanes(d.a.data(), d.slot.data(), d.start.data(), d.weight.data(), d.m,
                        d.lw.data(), out);
        benchmark::DoNotOptimize(out);
    }
    per_draw(state, d.n);
}

void BM_sparse_burden_batch(benchmark::State& state)
{
    SparseBench d = make(static_cast<int32_t>(state.range(0)), 1,
                         static_cast<int32_t>(state.range(1) * state.range(2)));
    float out[32];
    for (auto _ : state) {
        sign_lane_words(d.rows.data(), sign_row_words(d.n), d.lw.data());
        burden_sparse_lanes(d.a.data(), d.slot.data(), d.a.size(), d.lw.data(), out);
        benchmark::DoNotOptimize(out);
    }
    per_draw(state, d.n);
}

void BM_sparse_draw_bits(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    gsl_rng* r = gsl_rng_alloc(gsl_rng_mt19937);
    SignSource s;
    init_sign_source(s, r, gsl_rng_default_seed);
    const size_t words = sign_row_words(n);
    std::vector<uint32_t> rows(words * 32);
    for (auto _ : state) {
        for (size_t l = 0; l < 32; ++l)
            draw_sign_bits(s, static_cast<uint64_t>(n), rows.data() + l * words);
        benchmark::DoNotOptimize(rows.data());
    }
    per_draw(state, n);
    gsl_rng_free(r);
}

// The cohort shape (10 000 trios, regions of ~100 rare variants with ~100
// carriers) and the exome shape (5000 trios, ~20 variants of ~50 carriers).
void shapes(benchmark::internal::Benchmark* b)
{
    b->Args({10000, 100, 100})->Args({5000, 20, 50})->Args({5000, 60, 200});
}

} // namespace

BENCHMARK(BM_sparse_vc_batch)->Apply(shapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sparse_burden_batch)->Apply(shapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sparse_draw_bits)->Arg(10000)->Arg(5000)->Unit(benchmark::kMicrosecond);
