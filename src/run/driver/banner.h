#pragma once
#include <cstdint>

#include "core/data/run_config.h"

// The run banner on standard output, each line flushed. False when standard
// output cannot be written.
bool print_banner(const RunConfig& cfg, int32_t n_variants, int32_t n_regions, int32_t n);
