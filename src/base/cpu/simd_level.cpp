/*
 * Detects the widest usable vector level once and keeps a separate, changeable level that starts
 * from it.
 */
#include "base/cpu/simd_level.h"

namespace {

SimdLevel detect()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return SimdLevel::avx2;
    return SimdLevel::sse2;
#else
    return SimdLevel::none;
#endif
}

SimdLevel& level_in_force()
{
    static SimdLevel level = best_simd_level();
    return level;
}

} // namespace

SimdLevel best_simd_level()
{
    static const SimdLevel best = detect();
    return best;
}

SimdLevel simd_level()
{
    return level_in_force();
}

void set_simd_level(SimdLevel level)
{
    // The comparison needs the enum values in ascending order; a lower request is stored as given.
    level_in_force() = level > best_simd_level() ? best_simd_level() : level;
}
