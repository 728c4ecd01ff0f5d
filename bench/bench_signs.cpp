// Cost per draw of the resampling signs: the reference binomial call, the
// sign source on our own generator (vector and scalar forms) and on the
// generic path through the library's uniform. All on mt19937 with n = 1001
// trios; the argument is the number of resamples per call. Then the cost of
// one block of our generator and of the start-up checks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include "core/rng/mt19937.h"
#include "core/rng/signs.h"

namespace {

constexpr int32_t trios = 1001;
constexpr unsigned long seed = 12345;

struct RngDeleter {
    void operator()(gsl_rng* r) const { gsl_rng_free(r); }
};
using RngPtr = std::unique_ptr<gsl_rng, RngDeleter>;

RngPtr make_rng()
{
    RngPtr r(gsl_rng_alloc(gsl_rng_mt19937));
    gsl_rng_set(r.get(), seed);
    return r;
}

void reference_signs(gsl_rng* r, int32_t lanes, int32_t* flip_sign)
{
    for (int32_t l = 0; l < lanes; ++l)
        for (int32_t t = 0; t < trios; ++t)
            flip_sign[t] = 2 * static_cast<int32_t>(gsl_ran_binomial(r, 0.5, 1)) - 1;
}

void set_per_draw(benchmark::State& state, int32_t lanes)
{
    state.counters["per_draw"] = benchmark::Counter(
        static_cast<double>(trios) * lanes,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SignsBinomial(benchmark::State& state)
{
    const int32_t lanes = static_cast<int32_t>(state.range(0));
    RngPtr r = make_rng();
    std::vector<int32_t> flip_sign(trios);
    for (auto _ : state) {
        reference_signs(r.get(), lanes, flip_sign.data());
        benchmark::DoNotOptimize(flip_sign.data());
        benchmark::ClobberMemory();
    }
    set_per_draw(state, lanes);
}

// path: 0 own generator, 1 own generator with the scalar twist, 2 generic.
void run_source(benchmark::State& state, int path)
{
    const int32_t lanes = static_cast<int32_t>(state.range(0));
    RngPtr r = make_rng();
    SignSource s;
    init_sign_source(s, r.get(), seed);
    if (!uses_own_generator(s)) {
        state.SkipWithError("own generator refused");
        return;
    }
    if (path == 1)
        s.own.use_avx2 = false;
    if (path == 2)
        s.path = SignPath::uniform;
    std::vector<uint32_t> masks(static_cast<size_t>(trios) * static_cast<size_t>(lanes));
    for (auto _ : state) {
        draw_sign_masks(s, trios, lanes, masks.data());
        benchmark::DoNotOptimize(masks.data());
        benchmark::ClobberMemory();
    }
    set_per_draw(state, lanes);
}

void BM_SignsOwn(benchmark::State& state) { run_source(state, 0); }
void BM_SignsOwnScalar(benchmark::State& state) { run_source(state, 1); }
void BM_SignsGeneric(benchmark::State& state) { run_source(state, 2); }

// The reference and the own path timed in turn within one run, so that
// their ratio does not depend on the load of the machine between runs.
void BM_SignsSpeedup(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    const int32_t lanes = static_cast<int32_t>(state.range(0));
    RngPtr ref = make_rng();
    RngPtr r = make_rng();
    SignSource s;
    init_sign_source(s, r.get(), seed);
    std::vector<int32_t> flip_sign(trios);
    std::vector<uint32_t> masks(static_cast<size_t>(trios) * static_cast<size_t>(lanes));
    clock::duration t_ref{}, t_own{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        reference_signs(ref.get(), lanes, flip_sign.data());
        benchmark::DoNotOptimize(flip_sign.data());
        benchmark::ClobberMemory();
        const auto t1 = clock::now();
        draw_sign_masks(s, trios, lanes, masks.data());
        benchmark::DoNotOptimize(masks.data());
        benchmark::ClobberMemory();
        const auto t2 = clock::now();
        t_ref += t1 - t0;
        t_own += t2 - t1;
    }
    const double own = std::chrono::duration<double>(t_own).count();
    state.counters["binomial_over_own"] =
        own > 0 ? std::chrono::duration<double>(t_ref).count() / own : 0.0;
    state.counters["own_path"] = uses_own_generator(s) ? 1 : 0;
}

// One block of 624 outputs: twist and tempering, vector (arg 1) or scalar.
void BM_Mt19937Refill(benchmark::State& state)
{
    Mt19937 g;
    mt19937_seed(g, seed);
    g.use_avx2 = g.use_avx2 && state.range(0) == 1;
    for (auto _ : state) {
        mt19937_refill(g);
        benchmark::DoNotOptimize(g.out);
        benchmark::ClobberMemory();
    }
    state.counters["per_word"] = benchmark::Counter(
        mt19937_words, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["avx2"] = g.use_avx2 ? 1 : 0;
}

// Start-up: the checks on clones of the generator and the seeding.
void BM_InitSignSource(benchmark::State& state)
{
    RngPtr r = make_rng();
    SignSource s;
    for (auto _ : state) {
        init_sign_source(s, r.get(), seed);
        benchmark::DoNotOptimize(s.path);
    }
}

} // namespace

BENCHMARK(BM_SignsBinomial)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_SignsOwn)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_SignsOwnScalar)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_SignsGeneric)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_SignsSpeedup)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_Mt19937Refill)->Arg(0)->Arg(1);
BENCHMARK(BM_InitSignSource);
