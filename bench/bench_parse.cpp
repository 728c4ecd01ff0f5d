// Reading the trio genotype file, measured against the cost of merely
// reading its bytes. Every benchmark reads the same synthetic file, written
// once per run (2000 trios x 20000 variants unless ORVANE_BENCH_TRIOS or
// ORVANE_BENCH_VARIANTS say otherwise), so the MB/s figures of one run can be
// divided by each other. The file stays in the page cache between
// iterations; the first iteration of the first benchmark warms it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/text/line_count.h"
#include "run/input/read_pedigree.h"
#include "core/data/run_data.h"
#include "base/cpu/cpu.h"
#include "base/text/token_reader.h"
#include "core/qc/mendel.h"
#include "run/mendel/line_index.h"
#include "run/mendel/mendel_threaded.h"
#include "run/mendel/mendel_check.h"

namespace {

int32_t env_count(const char* name, int32_t fallback)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return fallback;
    long n = std::strtol(v, nullptr, 10);
    return n > 0 && n < INT32_MAX ? static_cast<int32_t>(n) : fallback;
}

uint32_t next_random(uint64_t& s)
{
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 32);
}

// Parental codes as in an exome: mostly 0, some 1, rare 2.
int parent_code(uint64_t& s)
{
    uint32_t r = next_random(s) % 1000;
    return r < 900 ? 0 : r < 990 ? 1 : 2;
}

// One allele passed on by a parent with code c.
int transmitted(int c, uint64_t& s)
{
    return c == 1 ? static_cast<int>(next_random(s) & 1) : c / 2;
}

// A trio at one variant: the offspring inherits from its parents, but
// about one trio in 500 is inconsistent and one code in 200 is missing.
void trio_codes(uint64_t& s, int codes[3])
{
    codes[1] = parent_code(s);
    codes[2] = parent_code(s);
    codes[0] = transmitted(codes[1], s) + transmitted(codes[2], s);
    if (next_random(s) % 500 == 0)
        codes[0] = static_cast<int>(next_random(s) % 3);
    for (int m = 0; m < 3; ++m)
        if (next_random(s) % 200 == 0)
            codes[m] = 9;
}

struct PedigreeFile {
    std::string path;
    int32_t n = 0;
    int32_t nall = 0;
    size_t bytes = 0;
    ~PedigreeFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

void write_pedigree(PedigreeFile& f)
{
    const char* tmp = std::getenv("TMPDIR");
    f.path = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane_bench_pedigree_" +
             std::to_string(::getpid()) + ".ped";
    std::FILE* out = std::fopen(f.path.c_str(), "wb");
    if (!out) {
        std::perror(f.path.c_str());
        std::exit(1);
    }
    uint64_t s = 0x9e3779b97f4a7c15u;
    std::string lines[3];
    for (int32_t t = 1; t <= f.n; ++t) {
        for (int m = 0; m < 3; ++m) {
            lines[m] = "FAM" + std::to_string(t) + " IND" + std::to_string(3 * t + m) +
                       (m == 0 ? " P1 P2 1 " : " 0 0 2 ");
            lines[m] += m == 0 ? (t % 2 ? "1.5" : "-0.25") : "-9";
        }
        for (int32_t q = 0; q < f.nall; ++q) {
            int codes[3];
            trio_codes(s, codes);
            for (int m = 0; m < 3; ++m) {
                lines[m] += ' ';
                lines[m] += static_cast<char>('0' + codes[m]);
            }
        }
        for (std::string& line : lines) {
            line += '\n';
            f.bytes += line.size();
            std::fwrite(line.data(), 1, line.size(), out);
        }
    }
    if (std::fclose(out) != 0) {
        std::perror(f.path.c_str());
        std::exit(1);
    }
}

const PedigreeFile& pedigree()
{
    static PedigreeFile f = [] {
        PedigreeFile g;
        g.n = env_count("ORVANE_BENCH_TRIOS", 2000);
        g.nall = env_count("ORVANE_BENCH_VARIANTS", 20000);
        write_pedigree(g);
        return g;
    }();
    return f;
}

void set_bytes(benchmark::State& state, const PedigreeFile& f)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(f.bytes));
}

// The floor: read(2) the file into a buffer, chunk by chunk.
void BM_read_file(benchmark::State& state)
{
    const PedigreeFile& f = pedigree();
    const size_t cap = static_cast<size_t>(state.range(0)) << 10;
    std::unique_ptr<char[]> buf(new char[cap]);
    for (auto _ : state) {
        int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t total = 0;
        for (;;) {
            ssize_t got = ::read(fd, buf.get(), cap);
            if (got <= 0)
                break;
            total += static_cast<size_t>(got);
            benchmark::DoNotOptimize(buf.get());
        }
        ::close(fd);
        if (total != f.bytes)
            state.SkipWithError("short read");
    }
    set_bytes(state, f);
}
BENCHMARK(BM_read_file)->ArgName("KiB")->Arg(64)->Arg(128)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_number_of_lines(benchmark::State& state)
{
    const PedigreeFile& f = pedigree();
    SimdLevel saved = simd_level();
    set_simd_level(static_cast<SimdLevel>(state.range(0)));
    for (auto _ : state) {
        int32_t lines = number_of_lines(f.path.c_str());
        if (lines != 3 * f.n)
            state.SkipWithError("wrong line count");
    }
    set_simd_level(saved);
    set_bytes(state, f);
}
BENCHMARK(BM_number_of_lines)
    ->ArgName("simd")
    ->Arg(static_cast<int>(SimdLevel::plain))
    ->Arg(static_cast<int>(SimdLevel::sse2))
    ->Arg(static_cast<int>(SimdLevel::avx2))
    ->Unit(benchmark::kMillisecond);

// The per-token reference reader followed by the classification.
void BM_read_trio_plain_classify(benchmark::State& state)
{
    const PedigreeFile& f = pedigree();
    SimdLevel saved = simd_level();
    set_simd_level(SimdLevel::plain);
    const size_t nall = static_cast<size_t>(f.nall);
    std::vector<int32_t> codes(3 * nall + 1), complete(nall), errors(nall);
    std::vector<uint8_t> row(nall);
    for (auto _ : state) {
        TokenReader r;
        Error err;
        open_tokens(r, f.path, err);
        for (int32_t t = 1; t <= f.n && !err.failed(); ++t) {
            long rec_line[3];
            float pheno = 0;
            int32_t bad = -1;
            if (read_trio_plain(r, t, f.nall, codes.data(), codes.data() + nall,
                                codes.data() + 2 * nall, pheno, rec_line, err))
                classify_trio(codes.data(), codes.data() + nall, codes.data() + 2 * nall,
                              f.nall, row.data(), complete.data(), errors.data(), bad);
        }
        close_tokens(r);
        if (err.failed())
            state.SkipWithError(err.text.c_str());
        benchmark::DoNotOptimize(row.data());
    }
    set_simd_level(saved);
    set_bytes(state, f);
}
BENCHMARK(BM_read_trio_plain_classify)->Unit(benchmark::kMillisecond);

// The reader alone, without the classification.
void BM_read_trio(benchmark::State& state)
{
    const PedigreeFile& f = pedigree();
    SimdLevel saved = simd_level();
    set_simd_level(static_cast<SimdLevel>(state.range(0)));
    const size_t nall = static_cast<size_t>(f.nall);
    std::vector<int32_t> codes(3 * nall + 1);
    for (auto _ : state) {
        TokenReader r;
        Error err;
        open_tokens(r, f.path, err);
        for (int32_t t = 1; t <= f.n && !err.failed(); ++t) {
            long rec_line[3];
            float pheno = 0;
            read_trio(r, t, f.nall, codes.data(), codes.data() + nall, codes.data() + 2 * nall,
                      pheno, rec_line, err);
        }
        close_tokens(r);
        if (err.failed())
            state.SkipWithError(err.text.c_str());
        benchmark::DoNotOptimize(codes.data());
    }
    set_simd_level(saved);
    set_bytes(state, f);
}
BENCHMARK(BM_read_trio)
    ->ArgName("simd")
    ->Arg(static_cast<int>(SimdLevel::plain))
    ->Arg(static_cast<int>(SimdLevel::sse2))
    ->Arg(static_cast<int>(SimdLevel::avx2))
    ->Unit(benchmark::kMillisecond);

// What the program runs: read and classify every trio. simd:0 is the
// scalar lane and scalar classification, the program before the vector
// lanes.
void BM_check_mendel(benchmark::State& state)
{
    const PedigreeFile& f = pedigree();
    SimdLevel saved = simd_level();
    set_simd_level(static_cast<SimdLevel>(state.range(0)));
    RunData data;
    data.n = f.n;
    data.nall = f.nall;
    data.trio_state.reset(new uint8_t[static_cast<size_t>(f.n) * static_cast<size_t>(f.nall)]);
    for (auto _ : state) {
        Error err;
        if (!check_mendel(f.path, data, err))
            state.SkipWithError(err.text.c_str());
        benchmark::DoNotOptimize(data.trio_state.get());
    }
    set_simd_level(saved);
    set_bytes(state, f);
}
BENCHMARK(BM_check_mendel)
    ->ArgName("simd")
    ->Arg(static_cast<int>(SimdLevel::plain))
    ->Arg(static_cast<int>(SimdLevel::sse2))
    ->Arg(static_cast<int>(SimdLevel::avx2))
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {
// Classification alone, on one trio's codes, in cache: its cost per trio
// without the reading.
void BM_classify_trio(benchmark::State& state)
{
    SimdLevel saved = simd_level();
    set_simd_level(static_cast<SimdLevel>(state.range(0)));
    const int32_t nall = 20000;
    const size_t n = static_cast<size_t>(nall);
    std::vector<int32_t> codes(3 * n), complete(n), errors(n);
    std::vector<uint8_t> row(n);
    uint64_t s = 0x9e3779b97f4a7c15u;
    for (size_t q = 0; q < n; ++q) {
        int c[3];
        trio_codes(s, c);
        codes[q] = c[0];
        codes[n + q] = c[1];
        codes[2 * n + q] = c[2];
    }
    for (auto _ : state) {
        int32_t bad = -1;
        classify_trio(codes.data(), codes.data() + n, codes.data() + 2 * n, nall, row.data(),
                      complete.data(), errors.data(), bad);
        benchmark::DoNotOptimize(row.data());
    }
    set_simd_level(saved);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * nall);
}
BENCHMARK(BM_classify_trio)
    ->ArgName("simd")
    ->Arg(static_cast<int>(SimdLevel::plain))
    ->Arg(static_cast<int>(SimdLevel::avx2));
} // namespace

namespace {

using bench_clock = std::chrono::steady_clock;

double seconds_since(bench_clock::time_point start)
{
    return std::chrono::duration<double>(bench_clock::now() - start).count();
}

RunData sized_like(const PedigreeFile& f)
{
    RunData d;
    d.n = f.n;
    d.nall = f.nall;
    d.trio_state.reset(new uint8_t[static_cast<size_t>(f.n) * static_cast<size_t>(f.nall)]);
    return d;
}

// The threaded line counter and reader against the serial ones, on the same
// file in the same iteration. Each iteration runs all four; the counters
// are the best time of each over the iterations (the machine may be shared)
// and their ratios: count_speedup, read_speedup, and speedup for the two
// together, which is what a run spends on the pedigree before its tests.
// Every threaded result is compared with the serial one.
void BM_threaded_read(benchmark::State& state)
{
    const PedigreeFile& f = pedigree();
    const int threads = static_cast<int>(state.range(0));
    RunData serial = sized_like(f), threaded = sized_like(f);
    const size_t bytes = static_cast<size_t>(f.n) * static_cast<size_t>(f.nall);
    double best[4] = {1e30, 1e30, 1e30, 1e30};   // serial count, serial read, threaded ...
    int chunks = 0;
    for (auto _ : state) {
        Error err;
        int64_t lines = 0, threaded_lines = 0;
        LineIndex index;
        ReadSplit split;
        auto start = bench_clock::now();
        bool ok = count_lines(f.path, lines, err);
        double t0 = seconds_since(start);
        start = bench_clock::now();
        ok = ok && check_mendel(f.path, serial, err);
        double t1 = seconds_since(start);
        start = bench_clock::now();
        ok = ok && count_lines_threaded(f.path, threads, threaded_lines, err, &index);
        double t2 = seconds_since(start);
        start = bench_clock::now();
        ok = ok && check_mendel_threaded(f.path, threaded, threads, err, &index, &split);
        double t3 = seconds_since(start);
        state.SetIterationTime(t2 + t3);
        if (!ok) {
            state.SkipWithError(err.text.c_str());
            break;
        }
        if (lines != threaded_lines ||
            std::memcmp(serial.trio_state.get(), threaded.trio_state.get(), bytes) != 0 ||
            serial.mend_errors != threaded.mend_errors ||
            serial.parent_alleles != threaded.parent_alleles) {
            state.SkipWithError("the threaded reader differs from the serial one");
            break;
        }
        const double t[4] = {t0, t1, t2, t3};
        for (int i = 0; i < 4; ++i)
            best[i] = std::min(best[i], t[i]);
        chunks = split.chunks;
    }
    state.counters["serial_ms"] = 1e3 * (best[0] + best[1]);
    state.counters["threaded_ms"] = 1e3 * (best[2] + best[3]);
    state.counters["count_speedup"] = best[0] / best[2];
    state.counters["read_speedup"] = best[1] / best[3];
    state.counters["speedup"] = (best[0] + best[1]) / (best[2] + best[3]);
    state.counters["chunks"] = chunks;
    set_bytes(state, f);
}

void thread_counts(benchmark::internal::Benchmark* b)
{
    const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int t : {1, 2, 4, 8})
        if (t < all)
            b->Arg(t);
    b->Arg(all);
}
BENCHMARK(BM_threaded_read)
    ->ArgName("threads")
    ->Apply(thread_counts)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
