// How many CPUs this process may run on: the default number of threads.
#pragma once
#include <cstdint>

// The most threads a run may be given.
inline constexpr int32_t max_threads = 1024;

// The CPUs in this process's affinity mask (a batch system's allotment, or
// taskset), between 1 and max_threads.
int32_t available_cpus();
