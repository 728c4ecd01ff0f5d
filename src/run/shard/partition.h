// Cutting the regions into N contiguous parts that every shard computes
// alike from the inputs and settings alone, before the pedigree is read.
//
// The cut cannot use the regions' real selection: that needs the parental
// frequencies and Mendelian rates of the pedigree, and the pedigree is only
// read once, into the columns of this shard's regions. So it uses what is
// known before: a candidate variant passes and has a positive weight (the
// two filters that do not need the pedigree), a candidate region has at
// least min_variants candidates (every tested region is one), and its
// estimated work is n_perm * n * candidates. The plan made after reading
// then decides which of a shard's candidate regions are tested, and where in
// the stream each one starts.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "core/data/shard_spec.h"
#include "core/region/region_plan.h"

// Boundary k (0..n_parts) between parts k and k + 1, as an index 0..C into
// the C items whose prefix sums of work are prefix (C + 1 entries, prefix[0]
// = 0). Part k (1-based) holds items [cut(k - 1), cut(k)). The boundary is
// the first index i whose share prefix[i] / total reaches k / n_parts, or
// i - 1 when its share is strictly nearer (exact integer arithmetic); so it
// is always a nearest boundary. cut(0) = 0, cut(n) = C.
// Preconditions: prefix non-decreasing, total > 0, 0 <= k <= n_parts.
size_t part_cut(std::span<const uint64_t> prefix, int32_t n_parts, int32_t k);

// What one shard does: the regions it may test and the genotype columns it
// keeps.
struct ShardRange {
    int32_t region_lo = 0;  // tests the planned regions with index in [region_lo, region_hi)
    int32_t region_hi = 0;
    int32_t col_lo = 0;     // keeps variants [col_lo, col_hi), 0-based
    int32_t col_hi = 0;
};

// Preconditions: data.n, data.nall, pass, weight_ns and regions read; cfg
// checked. Works per candidate region (see above); with no work at all (no
// resamples, no trio or no candidate variant) the parts are balanced by
// candidate region count. Keeps every column when the parental frequencies
// need the genotypes (see core/region/parent_freq.h): the plan then sums all of
// them.
ShardRange shard_range(const RunData& data, const RunConfig& cfg, const ShardSpec& s);

// The planned regions that fall in r, in order.
std::span<const PlannedRegion> shard_regions(const RegionPlan& plan, const ShardRange& r);
