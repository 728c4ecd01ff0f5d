/*
 * Asks for the process's affinity mask, doubling the mask from 1024 up to 65536 CPUs until a call
 * succeeds. Failing that, it takes the hardware thread count.
 */
#include "base/threads/cpu_count.h"

#include <sched.h>

#include <thread>

int32_t available_cpus()
{
    int32_t count = 0;
    // Masks larger than the fixed cpu_set_t exist on big machines: grow.
    for (int cpus = 1024; cpus <= (1 << 16) && count == 0; cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(static_cast<size_t>(cpus));
        if (!set)
            break;
        const size_t size = CPU_ALLOC_SIZE(static_cast<size_t>(cpus));
        CPU_ZERO_S(size, set);
        if (sched_getaffinity(0, size, set) == 0)
            count = CPU_COUNT_S(size, set);
        CPU_FREE(set);
    }
    if (count <= 0)
        count = static_cast<int32_t>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the number is unknown.
    if (count < 1)
        count = 1;
    return count < max_threads ? count : max_threads;
}
