// orvane_counter_floor [SIGNS_MILLIONS] [TRIOS] [REPEATS] [THREADS]: signs
// per second per thread of the counter-based source (core/rng/counter_signs.h),
// plain and vector forms, beside the mt19937 floor of floor_loop.h drawn in
// the same run, and their ratios. The counter source fills rows of TRIOS
// signs, one per resample, as a region's resampling would read them. Each
// measurement is repeated REPEATS times, interleaved, and the best kept.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/rng/counter_signs.h"
#include "floor_loop.h"

namespace {

struct Best {
    double seconds = 1e300;
    uint64_t signs = 0;
    double ns_per_sign(int threads) const { return seconds * 1e9 / (static_cast<double>(signs) / threads); }
};

// rows resamples of trios signs on each of `threads` threads (region = thread),
// 64 rows at a time into a buffer of each thread's own; the slowest thread's time.
double run_counter(SimdLevel k, uint64_t rows, uint32_t trios, int threads, uint64_t& sink)
{
    using clock = std::chrono::steady_clock;
    constexpr uint32_t batch = 64;
    std::vector<double> secs(static_cast<size_t>(threads));
    std::vector<uint64_t> sinks(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            std::vector<uint32_t> bits(counter_sign_row_words(trios) * batch);
            const CounterSignKey key{12345, static_cast<uint32_t>(i)};
            uint64_t s = 0;
            const auto a = clock::now();
            for (uint64_t r = 0; r < rows; r += batch) {
                counter_sign_rows(k, key, r, batch, trios, bits.data());
                s += bits[r % bits.size()];
            }
            secs[static_cast<size_t>(i)] = std::chrono::duration<double>(clock::now() - a).count();
            sinks[static_cast<size_t>(i)] = s;
        });
    double slowest = 0;
    for (int i = 0; i < threads; ++i) {
        pool[static_cast<size_t>(i)].join();
        slowest = std::max(slowest, secs[static_cast<size_t>(i)]);
        sink += sinks[static_cast<size_t>(i)];
    }
    return slowest;
}

} // namespace

int main(int argc, char** argv)
{
    const double millions = argc > 1 ? std::atof(argv[1]) : 1000;
    const long trios = argc > 2 ? std::atol(argv[2]) : 5000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    const int threads = argc > 4 ? std::atoi(argv[4]) : 1;
    if (!(millions > 0) || trios < 1 || trios > 100000000 || repeats < 1 || threads < 1 || threads > 1024) {
        std::fprintf(stderr, "orvane_counter_floor: error: usage: orvane_counter_floor [SIGNS_MILLIONS] "
                             "[TRIOS] [REPEATS] [THREADS]\n");
        return 2;
    }
    if (!floor_loop::self_check()) {
        std::fprintf(stderr, "orvane_counter_floor: error: the floor needs AVX2 and a working self-check\n");
        return 1;
    }
    const uint64_t signs_per_thread = static_cast<uint64_t>(millions * 1e6) / static_cast<uint64_t>(threads);
    const uint32_t n = static_cast<uint32_t>(trios);
    const uint64_t rows = std::max<uint64_t>(64, (signs_per_thread / n + 63) / 64 * 64);
    Best floor, plain, fast;
    uint64_t sink = 0;
    for (int r = 0; r < repeats; ++r) {
        const floor_loop::Timing t = floor_loop::run(signs_per_thread * static_cast<uint64_t>(threads), threads);
        sink += t.sink;
        if (t.seconds < floor.seconds)
            floor = {t.seconds, t.draws};
        const double p = run_counter(SimdLevel::plain, rows, n, threads, sink);
        if (p < plain.seconds)
            plain = {p, rows * n * static_cast<uint64_t>(threads)};
        const double f = run_counter(best_simd_level(), rows, n, threads, sink);
        if (f < fast.seconds)
            fast = {f, rows * n * static_cast<uint64_t>(threads)};
    }
    const double fl = floor.ns_per_sign(threads);
    std::printf("orvane_counter_floor: %d thread(s), rows of %ld signs, best of %d (check %llu)\n", threads,
                trios, repeats, static_cast<unsigned long long>(sink & 1));
    std::printf("  mt19937 floor           %.4f ns per sign per thread, %.3g signs/s per thread\n", fl,
                1e9 / fl);
    const struct {
        const char* name;
        const Best& b;
    } rows_out[] = {{"counter plain", plain}, {best_simd_level() == SimdLevel::avx2 ? "counter avx2" : "counter best", fast}};
    for (const auto& o : rows_out) {
        const double ns = o.b.ns_per_sign(threads);
        std::printf("  %-23s %.4f ns per sign per thread, %.3g signs/s per thread, %.2fx the floor\n", o.name,
                    ns, 1e9 / ns, fl / ns);
    }
    return 0;
}
