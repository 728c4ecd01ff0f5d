// The run's per-region table (see run/table/table_row.h for its columns): the
// rows are made from the plan (every region's selection), the facts the
// region loop hands over for the tested ones and, when given, the variant
// positions. A shard writes the rows of its own stretch of the region file,
// the first shard with the header, so that the parts joined in order are
// the table of the whole run.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/counts/variant_counts.h"
#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "core/region/region_plan.h"
#include "run/table/variant_table.h"
#include "run/shard/partition.h"
#include "core/stat/region_facts.h"
#include "run/table/table_row.h"

// Regions [lo, hi) of the region file (0-based).
struct TableSpan {
    int32_t lo = 0;
    int32_t hi = 0;
};

// The whole file for a whole run (range null). A shard: the regions from
// its first candidate region up to the next shard's, the first shard from
// the file's start and the last to its end, so that the shards' stretches
// cover the file once.
TableSpan table_span(const ShardRange* range, const ShardSpec& s, int32_t n_regions);

// Refuses a variant table that does not belong to the run: one that lists a
// variant beyond the weight file's count, or misses a region's bound.
bool check_variant_table(const VariantTable& v, const RunData& data, const RunConfig& cfg,
                         Error& err);

// What the table rows are made of. tested is the run's span of planned
// regions (within the table span), facts one per planned region, in order.
struct TableInputs {
    const RunData* data = nullptr;
    const RunConfig* cfg = nullptr;
    const RegionPlan* plan = nullptr;
    std::span<const PlannedRegion> tested;
    const std::vector<RegionFacts>* facts = nullptr;
    const VariantTable* variants = nullptr;   // null: positions NA
    // Every variant's parental frequency, as the plan selected with (see
    // core/region/parent_freq.h); needed for the rows, not for the counts.
    const std::vector<float>* freq = nullptr;
    // The transmission counts of the tested regions (null: NA), with the
    // region work they are made in.
    const CountContext* counts = nullptr;
    const ResidualTable* resid = nullptr;
    RegionWork* work = nullptr;
    TestCountScratch* count_scratch = nullptr;
};

// Region j's row; f is its facts when it is tested, else null.
TableRow table_row(const TableInputs& in, int32_t j, const RegionFacts* f);

// Writes the header (when header) and the rows of span, in file order.
bool write_table(OutputFile& out, bool header, const TableInputs& in, TableSpan span,
                 Error& err);

// The regions of span that were skipped, and the tested ones in which no trio
// is informative.
struct RegionCounts {
    int32_t skipped = 0;
    int32_t uninformative = 0;
};
RegionCounts count_regions(const TableInputs& in, TableSpan span);
