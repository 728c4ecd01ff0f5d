// The region file: line j is region j, exactly three fields: a name, the
// first and the last variant number (inclusive). A line of any other shape
// is refused with its line, as a token stream would shift every later region.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "core/data/run_data.h"
#include "base/text/token_reader.h"

constexpr size_t max_region_name = 99;

// Both bounds must lie within 1 to n_variants; a last bound below the first is a
// valid region that holds no variant. cap bounds the longest token (see
// open_tokens).
bool read_region_file(const std::string& path, int32_t count, int32_t n_variants,
                      std::vector<Region>& regions, Error& err,
                      size_t cap = default_token_buffer);
