#include "region/region_tests.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "region/assemble.h"
#include "region/moments.h"
#include "region/pvalues.h"
#include "region/resample.h"
#include "region/resample_fast.h"
#include "region/signs.h"
#include "region/statistic.h"
#include "region/transmission.h"

bool run_region_tests(const RunData& data, const RunConfig& cfg,
                      std::span<const PlannedRegion> regions, gsl_rng* r, float* Qstat_p,
                      OutputFile& result, Error& err)
{
    const ResidualTable resid = build_residual_table(build_expected_geno());
    const float centre = pheno_centre(data.pheno, data.n);
    RegionWork w;
    ResampleScratch scratch;
    FastScratch fast;
    // Nothing has drawn from r yet, so the sign source can take over its stream.
    SignSource signs;
    if (!cfg.plain)
        init_sign_source(signs, r, gsl_rng_default_seed);
    const uint64_t start = regions.empty() ? 0 : regions.front().first_draw;
    if (cfg.plain)
        advance_plain(r, start);
    else
        advance_signs(signs, start);
    for (const PlannedRegion& planned : regions) {
        const int32_t j = planned.region;
        // The plan made the same selection, so the region is tested.
        assemble_region(data, cfg, resid, j, w);
        const float q_obs = get_kelvo_stat_fast(w.geno.data(), data.pheno.data(), w.weight.data(),
                                                data.n, w.n_selected, centre, cfg.ro);
        if (cfg.plain)
            resample_plain(w, data.pheno, data.n, centre, cfg.ro, cfg.n_perm, r, scratch, Qstat_p);
        else
            resample_fast(w, data.pheno, data.n, centre, cfg.ro, cfg.n_perm, signs, fast, Qstat_p);
        const Moments mo = compute_moments(Qstat_p, cfg.n_perm);
        const Region& g = data.regions[static_cast<size_t>(j)];
        if (std::printf("Processing %s\n", g.gene.c_str()) < 0 || std::fflush(stdout) != 0) {
            set_error(err, "standard output", 0, "write failed: %s", std::strerror(errno));
            return false;
        }
        std::string line = format_result_line(g, q_obs, mo);
        if (cfg.pvalues)
            append_pvalues(line, compute_pvalues(result_columns(q_obs, mo), q_obs, Qstat_p,
                                                 cfg.n_perm));
        if (!write_output(result, err, "%s", line.c_str()))
            return false;
    }
    return true;
}
