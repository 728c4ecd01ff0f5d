// The variant table of orvane-prepare: per variant
// "number CHROM POS ID REF ALT counted_allele" (further columns and '#'
// header lines allowed). The number, chromosome and position place the
// variants; ID, REF, ALT and the counted allele name them in the lines of
// variants.tsv.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/data/region_place.h"

#include "base/diag/diag.h"

struct VariantTable {
    std::vector<std::string> chroms;     // in order of first appearance
    // Indexed by variant number - 1; chrom is an index into chroms, -1 for
    // a number the table does not list.
    std::vector<int32_t> chrom;
    std::vector<long long> pos;
    std::vector<std::string> id;
    std::vector<std::string> ref, alt, counted;  // columns 5 to 7; empty when absent
};

bool read_variant_table(const std::string& path, VariantTable& table, Error& err);

// Whether variant number q (1-based) is listed.
inline bool has_variant(const VariantTable& t, int32_t q)
{
    return q >= 1 && static_cast<size_t>(q) <= t.chrom.size() && t.chrom[q - 1] >= 0;
}

// Where variants first..last (1-based, both listed) lie: the chromosome of
// the first, its position, and the last's position, -1 when the last lies on
// another chromosome.
RegionPlace region_place(const VariantTable& t, int32_t first, int32_t last);
