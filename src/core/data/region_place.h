// Where a region lies: the chromosome of its first variant and the
// positions of its first and last variant (from prepare's variants.txt).
#pragma once
#include <string>
#include <vector>

struct RegionPlace {
    std::string chrom;     // empty: unknown
    long long start = -1;  // below 0: unknown
    long long end = -1;    // below 0: unknown, or the last lies on another chromosome
};

// One per region of the region file, in its order; empty: all unknown.
using RegionPlaces = std::vector<RegionPlace>;
