// Which part of the regions this run tests: shard K of N (--shard K/N).
#pragma once
#include <cstdint>

#include "base/diag/diag.h"

struct ShardSpec {
    int32_t k = 1;       // 1-based part number
    int32_t n = 1;       // number of parts
    bool given = false;  // --shard was on the command line: write a part file
};

// Parses the value of --shard: K/N in decimal digits only, 1 <= K <= N,
// N within 32 bits. The message names the option and the value.
bool parse_shard(const char* s, ShardSpec& out, Error& err);
