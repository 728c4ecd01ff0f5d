// Cost of moving our generator forward: building the jumper once, a jump by
// an arbitrary count, preparing a stride and jumping by it, and stepping the
// same count with mt19937_get as the baseline (timed in turn in the same run,
// the ratio as a counter). The argument is log2 of the count, plus 3; 64
// stands for 2^63 + 12345, the largest kind of count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "core/rng/mt19937.h"
#include "core/rng/mt19937_jump.h"

namespace {

constexpr unsigned long seed = 12345;

uint64_t count_of(int64_t log2)
{
    return log2 >= 64 ? (uint64_t{1} << 63) + 12345 : (uint64_t{1} << log2) + 3;
}

Mt19937 seeded()
{
    Mt19937 g;
    mt19937_seed(g, seed);
    // Part way through a block, as a worker would be.
    for (int i = 0; i < 100; ++i)
        benchmark::DoNotOptimize(mt19937_get(g));
    return g;
}

// The jumper, or false with the benchmark marked as failed.
bool make_jumper(benchmark::State& state, Mt19937Jumper& j)
{
    if (mt19937_jumper_init(j))
        return true;
    state.SkipWithError("no recurrence of degree 19937");
    return false;
}

void BM_JumperInit(benchmark::State& state)
{
    for (auto _ : state) {
        Mt19937Jumper j;
        if (!make_jumper(state, j))
            break;
        benchmark::DoNotOptimize(j.charpoly.p.data());
    }
}

void BM_Jump(benchmark::State& state)
{
    Mt19937Jumper j;
    if (!make_jumper(state, j))
        return;
    const uint64_t count = count_of(state.range(0));
    Mt19937 g = seeded();
    for (auto _ : state) {
        mt19937_jump(j, g, count);
        benchmark::DoNotOptimize(g.out);
        benchmark::ClobberMemory();
    }
}

void BM_JumpStride(benchmark::State& state)
{
    Mt19937Jumper j;
    if (!make_jumper(state, j))
        return;
    Mt19937Stride s;
    mt19937_stride_init(j, s, count_of(state.range(0)));
    Mt19937 g = seeded();
    for (auto _ : state) {
        mt19937_jump(s, g);
        benchmark::DoNotOptimize(g.out);
        benchmark::ClobberMemory();
    }
}

void BM_StrideInit(benchmark::State& state)
{
    Mt19937Jumper j;
    if (!make_jumper(state, j))
        return;
    Mt19937Stride s;
    for (auto _ : state) {
        mt19937_stride_init(j, s, count_of(state.range(0)));
        benchmark::DoNotOptimize(s.poly.data());
    }
}

// Stepping and jumping the same count in turn, the best time of each over
// the iterations. Beyond 2^26 + 3 outputs only that many are stepped and the
// time is scaled up (stepping costs the same per output); scaled = 1 then.
void BM_JumpVsStep(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    Mt19937Jumper j;
    if (!make_jumper(state, j))
        return;
    const uint64_t count = count_of(state.range(0));
    const uint64_t stepped_count = std::min<uint64_t>(count, count_of(26));
    Mt19937 stepped = seeded();
    Mt19937 jumped = seeded();
    double best_step = 1e300, best_jump = 1e300;
    for (auto _ : state) {
        const auto t0 = clock::now();
        uint32_t x = 0;
        for (uint64_t i = 0; i < stepped_count; ++i)
            x ^= mt19937_get(stepped);
        benchmark::DoNotOptimize(x);
        const auto t1 = clock::now();
        mt19937_jump(j, jumped, count);
        benchmark::DoNotOptimize(jumped.out);
        benchmark::ClobberMemory();
        const auto t2 = clock::now();
        best_step = std::min(best_step, std::chrono::duration<double>(t1 - t0).count());
        best_jump = std::min(best_jump, std::chrono::duration<double>(t2 - t1).count());
    }
    const double step = best_step * static_cast<double>(count) / static_cast<double>(stepped_count);
    state.counters["step_over_jump"] = step / best_jump;
    state.counters["best_jump_us"] = best_jump * 1e6;
    state.counters["scaled"] = stepped_count < count ? 1 : 0;
}

} // namespace

BENCHMARK(BM_JumperInit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jump)->Arg(20)->Arg(24)->Arg(32)->Arg(40)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JumpStride)->Arg(24)->Arg(40)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrideInit)->Arg(40)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JumpVsStep)->Arg(20)->Arg(22)->Arg(24)->Arg(26)->Arg(32)->Arg(40)->Arg(64)
    ->Unit(benchmark::kMillisecond);
