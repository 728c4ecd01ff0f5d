// The variant pass file and the weight file: line i holds the value of
// variant i and nothing else (a blank or two-value line is refused with its
// line, as it would shift every later variant); lines beyond `count` are
// never read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "base/text/token_reader.h"

// cap bounds the longest token (see open_tokens).
bool read_float_values(const std::string& path, int32_t count, std::vector<float>& out,
                       Error& err, size_t cap = default_token_buffer);

inline bool read_pass_file(const std::string& path, int32_t n_variants, std::vector<float>& pass,
                           Error& err)
{
    return read_float_values(path, n_variants, pass, err);
}

inline bool read_weight_file(const std::string& path, int32_t n_variants,
                             std::vector<float>& weight_ns, Error& err)
{
    return read_float_values(path, n_variants, weight_ns, err);
}
