// The one processor dispatch. The processor is probed once; the level in
// force starts at the best it supports and is read by every kernel family
// each time it is called, so set_simd_level reaches all of them. Each family
// is a table of function pointers per level, the plain (reference) code
// first; every level gives the bytes of the plain code. The default build
// assumes only SSE2 (part of x86-64); AVX2 code is compiled per function in
// the families' *_avx2.cpp files.
#pragma once

enum class SimdLevel { plain = 0, sse2 = 1, avx2 = 2 };

// What the processor (and this build's target) offers, probed on first use.
struct CpuFeatures {
    SimdLevel best = SimdLevel::plain;
    bool popcnt = false;
    bool pclmul = false;  // carry-less multiply, with SSE4.1
};
const CpuFeatures& cpu_features();

// The best level this processor supports.
SimdLevel best_simd_level();

// The level in force.
SimdLevel simd_level();

// Sets the level in force, for the reference build (--plain: plain), tests
// and benchmarks. A level above best_simd_level() is clamped to it.
void set_simd_level(SimdLevel level);

// Whether this machine can run level's kernels.
bool simd_level_available(SimdLevel level);

// "plain", "sse2" or "avx2".
const char* simd_level_name(SimdLevel level);

// Whether the level in force lets a kernel use popcnt or pclmul (neither
// under plain).
bool use_popcnt();
bool use_pclmul();
