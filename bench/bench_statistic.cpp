// The resampled statistic: the reference form (build geno_p, then
// get_kelvo_stat_fast) against the lane kernels on the same data and signs.
// Sign generation is outside every measurement.
//
// BM_speedup runs both forms on one batch per iteration, interleaved, and
// reports ref_ns and fast_ns (per resample) and their ratio, speedup. The
// batch's results are compared byte for byte; a mismatch stops the run.
// BM_kernel times each kernel the machine has on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/stat/stat_kernels.h"
#include "core/stat/statistic.h"

namespace {

constexpr int32_t batch_lanes = 64;

// The fields a and b are derived from geno, pheno, centre and (b only) weight, so a change to any
// of those after make_bench_data leaves them stale.
struct BenchData {
    int32_t n = 0;
    int32_t m = 0;
    float centre = 0.0f;
    std::vector<float> geno;  // n x m, trio-major
    std::vector<float> pheno;
    std::vector<float> weight;
    std::vector<uint32_t> masks;  // n x lanes
    std::vector<float> a;         // precompute_vc
    std::vector<float> b;         // precompute_burden
};

BenchData make_bench_data(int32_t n, int32_t m, int32_t lanes)
{
    // The seed depends on the shape alone, so every kernel run with the same n and m gets the same
    // geno, pheno and weight. The masks are drawn after these, so the lane count does not alter
    // them either.
    std::mt19937 g(12345u + static_cast<uint32_t>(n * 131 + m));
    BenchData d;
    d.n = n;
    d.m = m;
    const size_t sn = static_cast<size_t>(n);
    const size_t sm = static_cast<size_t>(m);
    d.pheno.resize(sn);
    float sum = 0.0f;
    for (float& p : d.pheno) {
        // The sum of twelve uniforms on [0, 1) less 6 has mean 0 and variance 12 * 1/12 = 1, close
        // to a standard normal. The factor 0x1p-32 scales a 32-bit draw to that interval.
        double s = -6.0;
        for (int i = 0; i < 12; ++i)
            s += static_cast<double>(g()) * 0x1p-32;
        p = static_cast<float>(s);
        sum += p;
    }
    d.centre = sum / static_cast<float>(n);
    // These values are exact in binary, and about one genotype in five is zero.
    const float residuals[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
    d.geno.resize(sn * sm);
    for (float& x : d.geno)
        x = residuals[g() % 5];
    d.weight.resize(sm);
    for (float& w : d.weight) {
        // p lies in [0.0005, 0.05) and the weight is the Beta(1, 25) density there: about 24.7 at
        // p = 0.0005, falling to about 7.3 near 0.05.
        const double p = 0.0005 + 0.0495 * static_cast<double>(g()) * 0x1p-32;
        w = static_cast<float>(25.0 * std::pow(1.0 - p, 24.0));
    }
    // The lanes of one trio lie side by side. A mask is either zero or the sign bit of a float,
    // each with probability one half.
    d.masks.resize(sn * static_cast<size_t>(lanes));
    for (uint32_t& k : d.masks)
        k = (g() & 1u) ? 0x80000000u : 0u;
    // Both precomputed arrays are filled here, outside any timing, and need the finished pheno,
    // centre and geno. The weights go into b but not into a, which is why the variance-component
    // kernel is handed them separately.
    d.a.resize(sn * sm);
    precompute_vc(d.geno.data(), d.pheno.data(), d.centre, n, m, d.a.data());
    d.b.resize(sn);
    precompute_burden(d.geno.data(), d.weight.data(), d.pheno.data(), d.centre, n, m, d.b.data());
    return d;
}

// flip_sign[l][t] from the masks, made before timing.
std::vector<std::vector<int32_t>> flip_signs(const BenchData& d, int32_t lanes)
{
    // This transposes the masks to one vector per lane. The lanes argument must be the count the
    // data was made with, as it is the stride: with 64 lanes, trio 2 of lane 3 is masks[131].
    std::vector<std::vector<int32_t>> signs(static_cast<size_t>(lanes));
    for (size_t l = 0; l < signs.size(); ++l) {
        signs[l].resize(static_cast<size_t>(d.n));
        for (size_t t = 0; t < signs[l].size(); ++t)
            signs[l][t] = d.masks[t * static_cast<size_t>(lanes) + l] != 0 ? -1 : 1;
    }
    return signs;
}

// One resample the reference way.
float reference_resample(const BenchData& d, const std::vector<int32_t>& flip_sign, int32_t ro,
                         std::vector<float>& geno_p)
{
    // geno_p must already hold n x m floats. Each call overwrites all of it, so one buffer serves
    // every resample. Multiplying by 1 or -1 is exact and adds no rounding to the comparison with
    // the kernels.
    const size_t sn = static_cast<size_t>(d.n);
    const size_t sm = static_cast<size_t>(d.m);
    for (size_t t = 0; t < sn; ++t) {
        const float s = static_cast<float>(flip_sign[t]);
        for (size_t c = 0; c < sm; ++c)
            geno_p[t * sm + c] = s * d.geno[t * sm + c];
    }
    return get_kelvo_stat_fast(geno_p.data(), d.pheno.data(), d.weight.data(), d.n, d.m,
                               d.centre, ro);
}

void fast_batch(SimdLevel k, const BenchData& d, int32_t ro, int32_t lanes, float* out)
{
    // ro = 0 selects the variance-component form and any other value the burden form. The out
    // array takes one float per lane.
    if (ro == 0)
        vc_stat_lanes_with(k, d.a.data(), d.weight.data(), d.n, d.m, d.masks.data(), lanes, out);
    else
        burden_stat_lanes_with(k, d.b.data(), d.n, d.masks.data(), lanes, out);
}

SimdLevel dispatched_kernel()
{
    // The library reports its choice only as text here, so the level is found by matching names,
    // with plain as the fallback.
    for (SimdLevel k : {SimdLevel::avx2, SimdLevel::sse2, SimdLevel::plain})
        if (std::strcmp(simd_level_name(k), stat_kernel_name()) == 0)
            return k;
    return SimdLevel::plain;
}

// Args: ro, n, m.
void BM_speedup(benchmark::State& state)
{
    const int32_t ro = static_cast<int32_t>(state.range(0));
    const BenchData d = make_bench_data(static_cast<int32_t>(state.range(1)),
                                        static_cast<int32_t>(state.range(2)), batch_lanes);
    const std::vector<std::vector<int32_t>> signs = flip_signs(d, batch_lanes);
    const SimdLevel k = dispatched_kernel();
    // Buffers are allocated before the loop so that neither timed section pays for them.
    std::vector<float> geno_p(d.geno.size());
    std::vector<float> want(batch_lanes);
    std::vector<float> got(batch_lanes);
    using clock = std::chrono::steady_clock;
    clock::duration ref_time{};
    clock::duration fast_time{};
    for (auto _ : state) {
        const clock::time_point t0 = clock::now();
        for (int32_t l = 0; l < batch_lanes; ++l)
            want[static_cast<size_t>(l)] =
                reference_resample(d, signs[static_cast<size_t>(l)], ro, geno_p);
        benchmark::DoNotOptimize(want.data());
        const clock::time_point t1 = clock::now();
        fast_batch(k, d, ro, batch_lanes, got.data());
        benchmark::DoNotOptimize(got.data());
        const clock::time_point t2 = clock::now();
        ref_time += t1 - t0;
        fast_time += t2 - t1;
        // The comparison comes after the last clock reading, so it counts in neither ref_ns nor
        // fast_ns, though it does count in the library's own time per iteration. Comparing bytes
        // also tells 0.0 from -0.0.
        if (std::memcmp(want.data(), got.data(), want.size() * sizeof(float)) != 0) {
            state.SkipWithError("kernel and reference differ");
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            break;
        }
    }
    // Each iteration covers 64 resamples, so 10 iterations divide the summed times by 640.
    const double resamples = static_cast<double>(state.iterations()) * batch_lanes;
    const double ref_ns = std::chrono::duration<double, std::nano>(ref_time).count() / resamples;
    const double fast_ns =
        std::chrono::duration<double, std::nano>(fast_time).count() / resamples;
    state.counters["ref_ns"] = ref_ns;
    state.counters["fast_ns"] = fast_ns;
    state.counters["speedup"] = ref_ns / fast_ns;
    state.SetLabel(stat_kernel_name());
}

void speedup_args(benchmark::internal::Benchmark* b)
{
    // The order of names and values must match the range indices read in BM_speedup. The loops
    // give 2 x 3 x 3 = 18 runs.
    b->ArgNames({"ro", "n", "m"});
    for (int64_t ro : {0, 1})
        for (int64_t n : {500, 2000, 5000})
            for (int64_t m : {4, 16, 64})
                b->Args({ro, n, m});
}

BENCHMARK(BM_speedup)->Apply(speedup_args)->Unit(benchmark::kMicrosecond);

// One kernel alone. Args: kernel (0 scalar, 1 sse2, 2 avx2), ro, n, m, lanes.
// per_resample is the time of one resample, amortised over the batch.
void BM_kernel(benchmark::State& state)
{
    // The cast relies on the numeric values of SimdLevel agreeing with the kernel argument.
    const SimdLevel k = static_cast<SimdLevel>(state.range(0));
    if (!simd_level_available(k)) {
        state.SkipWithError("kernel not available on this machine");
        return;
    }
    const int32_t ro = static_cast<int32_t>(state.range(1));
    const int32_t lanes = static_cast<int32_t>(state.range(4));
    const BenchData d = make_bench_data(static_cast<int32_t>(state.range(2)),
                                        static_cast<int32_t>(state.range(3)), lanes);
    std::vector<float> out(static_cast<size_t>(lanes));
    for (auto _ : state) {
        fast_batch(k, d, ro, lanes, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // The rate is lanes times iterations over elapsed time, and kInvert turns it into time per
    // resample: 64 lanes in 6.4 us give 100 ns.
    state.counters["per_resample"] = benchmark::Counter(
        static_cast<double>(lanes),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(simd_level_name(k));
}

void kernel_args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kernel", "ro", "n", "m", "lanes"});
    for (int64_t k : {0, 1, 2})
        for (int64_t ro : {0, 1})
            b->Args({k, ro, 2000, 16, 64});
    // The larger shape is run for the vector kernels only.
    for (int64_t k : {1, 2})
        for (int64_t ro : {0, 1})
            b->Args({k, ro, 5000, 64, 64});
    // Together with the 64-lane runs above, these show how the cost per resample changes with
    // batch width at one fixed shape.
    for (int64_t k : {1, 2})
        for (int64_t ro : {0, 1})
            for (int64_t lanes : {8, 16, 32})
                b->Args({k, ro, 2000, 16, lanes});
}

BENCHMARK(BM_kernel)->Apply(kernel_args)->Unit(benchmark::kMicrosecond);

}  // namespace
