// The variant mask: the eligible variants, one ID in the first column of a
// line (the VCF ID, or CHROM:POS:REF:ALT); "#" lines are skipped.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/diag/diag.h"

struct Mask {
    bool given = false;                        // without a mask every variant is eligible
    std::unordered_map<std::string, size_t> index;  // ID -> position in ids
    std::vector<std::string> ids;              // distinct, in file order
    std::vector<char> matched;                 // per ID: some variant had it
    // With record_hits, per variant in order the index of the first ID it
    // matched, or -1 (the many-test plan maps variants to annotations so).
    bool record_hits = false;
    int32_t first_hit = -1;
    std::vector<int32_t> variant_hit;
};

bool read_mask(const std::string& path, Mask& mask, Error& err);

// Marks and reports whether key is in the mask.
bool mask_take(Mask& mask, const std::string& key);
