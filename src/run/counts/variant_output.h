// The variant table of a run, written from what the run has read: the
// transmission rules and each trio's class set up here, the lines of
// counts_out/variant_lines.h.
#pragma once
#include <cstdint>
#include <vector>

#include "run/counts/variant_regions.h"
#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "run/table/variant_table.h"

// The variants owned by regions [owner_lo, owner_hi), or every variant
// (cfg.variant_table_all); the header when header. freq: the frequencies
// the regions selected with; variants may be null.
bool write_variant_table(OutputFile& out, const RunData& data, const RunConfig& cfg,
                         const VariantTable* variants, const std::vector<float>& freq,
                         const VariantRegions& regions, int32_t owner_lo, int32_t owner_hi,
                         bool header, Error& err);
