/*
 * Builds the counting context and the residual table, gathers pointers to them and to the caller's
 * data in one struct, and passes that to write_variant_lines. With a header, the fingerprint goes
 * out first, and a failure there stops the rest.
 */
#include "run/counts/variant_output.h"

#include "run/counts/variant_lines.h"
#include "core/region/transmission.h"

bool write_variant_table(OutputFile& out, const RunData& data, const RunConfig& cfg,
                         const VariantTable* variants, const std::vector<float>& freq,
                         const VariantRegions& regions, int32_t owner_lo, int32_t owner_hi,
                         bool header, Error& err)
{
    CountContext ctx;
    init_count_context(ctx, data, pheno_centre(data.pheno, data.n, cfg.centre));
    const ResidualTable resid = build_residual_table(build_expected_geno());
    // Holds pointers only; ctx and resid stay alive until the write below returns.
    VariantLineInputs in;
    in.data = &data;
    in.ctx = &ctx;
    in.resid = &resid;
    in.variants = variants;
    in.freq = &freq;
    in.regions = &regions;
    in.every_variant = cfg.variant_table_all;
    in.owner_lo = owner_lo;
    in.owner_hi = owner_hi;
    in.header = header;
    // A study run's fingerprint comes before the header (run/fingerprint).
    return (!header || write_output_bytes(out, cfg.fingerprint_line.data(),
                                          cfg.fingerprint_line.size(), err)) &&
           write_variant_lines(out, in, err);
}
