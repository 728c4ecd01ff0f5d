// The resampling signs as bits (draw_sign_bits, one bit per draw) against
// the floor of sign generation (floor_loop.h) on the same number of draws,
// timed in turn within one run so that the ratio does not depend on the
// machine's load; and against the plain drawing (one tempered output at a
// time). Argument 0: draws per call; argument 1: kernel (0 portable,
// 1 SSE2, 2 AVX2, 3 the one draw_sign_bits picks).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <gsl/gsl_rng.h>

#include "floor_loop.h"
#include "core/rng/mt19937_signs.h"
#include "core/rng/signs.h"

namespace {

constexpr unsigned long seed = 4242;

struct RngDeleter {
    void operator()(gsl_rng* r) const { gsl_rng_free(r); }
};

using clock_type = std::chrono::steady_clock;

double secs(clock_type::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_SignBitsOverFloor(benchmark::State& state)
{
    const auto count = static_cast<uint64_t>(state.range(0));
    const int64_t which = state.range(1);
    const SimdLevel kernel = static_cast<SimdLevel>(which == 3 ? 0 : which);
    if (!floor_loop::self_check()) {
        state.SkipWithError("no floor loop on this machine");
        return;
    }
    if (which != 3 && !simd_level_available(kernel)) {
        state.SkipWithError("kernel not available");
        return;
    }
    std::unique_ptr<gsl_rng, RngDeleter> r(gsl_rng_alloc(gsl_rng_mt19937));
    gsl_rng_set(r.get(), seed);
    SignSource s;
    init_sign_source(s, r.get(), seed);
    if (!uses_own_generator(s)) {
        state.SkipWithError("own generator refused");
        return;
    }
    floor_loop::State f;
    floor_loop::seed(f, static_cast<uint32_t>(seed));
    const uint64_t blocks = (count + floor_loop::N - 1) / floor_loop::N;
    std::vector<uint32_t> bits(static_cast<size_t>((count + 31) / 32));
    clock_type::duration t_floor{}, t_bits{};
    uint64_t sink = 0;
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        sink += floor_loop::run_blocks(f, blocks);
        benchmark::DoNotOptimize(sink);
        const auto t1 = clock_type::now();
        if (which == 3)
            draw_sign_bits(s, count, bits.data());
        else
            mt19937_sign_bits(s.own, kernel, count, bits.data());
        benchmark::DoNotOptimize(bits.data());
        benchmark::ClobberMemory();
        const auto t2 = clock_type::now();
        t_floor += t1 - t0;
        t_bits += t2 - t1;
    }
    // The floor draws whole blocks: compare per draw.
    const double floor_per_draw = secs(t_floor) / static_cast<double>(blocks * floor_loop::N);
    const double bits_per_draw = secs(t_bits) / static_cast<double>(count);
    state.counters["over_floor"] = floor_per_draw > 0 ? bits_per_draw / floor_per_draw : 0.0;
    state.counters["ns_per_draw"] =
        bits_per_draw * 1e9 / static_cast<double>(state.iterations());
    state.counters["floor_ns"] = floor_per_draw * 1e9 / static_cast<double>(state.iterations());
    state.SetLabel(which == 3 ? "draw_sign_bits" : simd_level_name(kernel));
}

// The plain drawing over the fast one, in turn, on one generator each.
void BM_SignBitsPlainOverFast(benchmark::State& state)
{
    const auto count = static_cast<uint64_t>(state.range(0));
    Mt19937 fast, plain;
    mt19937_seed(fast, seed);
    mt19937_seed(plain, seed);
    const SimdLevel k = sign_kernel_for(fast);
    std::vector<uint32_t> a(static_cast<size_t>((count + 31) / 32)), b(a.size());
    clock_type::duration t_fast{}, t_plain{};
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        mt19937_sign_bits(fast, k, count, a.data());
        benchmark::DoNotOptimize(a.data());
        const auto t1 = clock_type::now();
        mt19937_sign_bits_plain(plain, count, b.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        const auto t2 = clock_type::now();
        t_fast += t1 - t0;
        t_plain += t2 - t1;
    }
    state.counters["plain_over_fast"] = secs(t_fast) > 0 ? secs(t_plain) / secs(t_fast) : 0.0;
    state.counters["same_bits"] = a == b ? 1 : 0;
    state.SetLabel(simd_level_name(k));
}

} // namespace

BENCHMARK(BM_SignBitsOverFloor)
    ->ArgsProduct({{5000, 1000000}, {0, 1, 2, 3}});
BENCHMARK(BM_SignBitsPlainOverFast)->Arg(5000)->Arg(1000000);
