// DIR/denovo.tsv, the de novo candidates orvane-prepare kept: a header
// `offspring chrom pos ref alt evidence`, then one tab-separated line per
// call (the offspring's sample ID, the variant, the ALT that is new and its
// evidence).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct DenovoCall {
    std::string offspring, chrom;
    int64_t pos = 0;
    std::string ref, alt, evidence;
    long line = 0;
};

bool read_denovo_calls(const std::string& path, std::vector<DenovoCall>& calls, Error& err);

// The header line of the file, without its newline.
inline constexpr const char* denovo_calls_header = "offspring\tchrom\tpos\tref\talt\tevidence";
