// Which vector instructions the fast lanes may use. The default build
// assumes only SSE2 (part of x86-64); AVX2 code is compiled per function and
// chosen at run time when the processor has it. Every lane gives the same
// result as the scalar code it replaces.
#pragma once

enum class SimdLevel { none = 0, sse2 = 1, avx2 = 2 };

// The best level this processor (and this build's target) supports.
SimdLevel best_simd_level();

// The level in force; starts at best_simd_level().
SimdLevel simd_level();

// Lowers the level in force, for tests and benchmarks of the slower lanes.
// A level above best_simd_level() is clamped to it.
void set_simd_level(SimdLevel level);
