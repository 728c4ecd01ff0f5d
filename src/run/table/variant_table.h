// The variant table of orvane-prepare: per variant
// "number CHROM POS ID REF ALT counted_allele" (further columns and '#'
// header lines allowed). Only the number, chromosome and position are used.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct VariantTable {
    std::vector<std::string> chroms;     // in order of first appearance
    // Indexed by variant number - 1; chrom is an index into chroms, -1 for
    // a number the table does not list.
    std::vector<int32_t> chrom;
    std::vector<long long> pos;
    std::vector<std::string> id;
};

bool read_variant_table(const std::string& path, VariantTable& table, Error& err);

// Whether variant number q (1-based) is listed.
inline bool has_variant(const VariantTable& t, int32_t q)
{
    return q >= 1 && static_cast<size_t>(q) <= t.chrom.size() && t.chrom[q - 1] >= 0;
}
