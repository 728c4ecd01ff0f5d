/*
 * Turns the compiler's processor checks into a feature record and one process-wide SIMD level.
 * Both live in function-local statics, so the first caller builds them, and first use of the level
 * runs the probe. The popcnt and pclmul queries combine the two.
 */
#include "base/cpu/cpu.h"

#include <atomic>

namespace {

CpuFeatures probe()
{
    // On other targets than x86-64 these defaults stand, leaving plain code only.
    CpuFeatures f;
#if defined(__x86_64__)
    __builtin_cpu_init();
    f.best = __builtin_cpu_supports("avx2") ? SimdLevel::avx2 : SimdLevel::sse2;
    f.popcnt = __builtin_cpu_supports("popcnt");
    f.pclmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif
    return f;
}

// Read by kernels on any thread; set before they start.
std::atomic<SimdLevel>& level_in_force()
{
    static std::atomic<SimdLevel> level{best_simd_level()};
    return level;
}

} // namespace

const CpuFeatures& cpu_features()
{
    static const CpuFeatures features = probe();
    return features;
}

SimdLevel best_simd_level()
{
    return cpu_features().best;
}

SimdLevel simd_level()
{
    // Relaxed order is enough, since the level publishes no other data.
    return level_in_force().load(std::memory_order_relaxed);
}

void set_simd_level(SimdLevel level)
{
    // Relies on the enum's ascending order: avx2 (2) requested where the best is sse2 (1) stores
    // sse2.
    level_in_force().store(level > best_simd_level() ? best_simd_level() : level,
                           std::memory_order_relaxed);
}

bool simd_level_available(SimdLevel level)
{
    return level <= best_simd_level();
}

const char* simd_level_name(SimdLevel level)
{
    switch (level) {
    case SimdLevel::plain:
        return "plain";
    case SimdLevel::sse2:
        return "sse2";
    case SimdLevel::avx2:
        return "avx2";
    }
    return "unknown";
}

bool use_popcnt()
{
    return simd_level() != SimdLevel::plain && cpu_features().popcnt;
}

bool use_pclmul()
{
    return simd_level() != SimdLevel::plain && cpu_features().pclmul;
}
