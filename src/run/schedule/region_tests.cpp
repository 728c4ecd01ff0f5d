/*
 * Tests planned regions one after another on the calling thread and writes each one's output
 * before the next begins. The random stream is first moved to the first region's offset; from
 * there each region draws on where the one before stopped, so the order of regions must not
 * change. The resampled statistics land in the caller's Qstat_p, which the facts and the result
 * line both read. The functions that format and write one region's output also serve the threaded
 * loop.
 */
#include "run/schedule/region_tests.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/region/assemble.h"
#include "core/region/transmission.h"
#include "core/rng/mt19937_jump.h"
#include "core/rng/signs.h"
#include "run/schedule/work_items.h"
#include "core/stat/moments.h"
#include "core/stat/pvalues.h"
#include "core/stat/region_analytic.h"
#include "core/stat/resample.h"
#include "core/stat/resample_fast.h"
#include "core/stat/statistic.h"

bool run_region_tests(const RunData& data, const RunConfig& cfg,
                      std::span<const PlannedRegion> regions, gsl_rng* r, float* Qstat_p,
                      OutputFile& result, Error& err, ProgressLine* progress,
                      std::vector<RegionFacts>* facts)
{
    if (facts)
        facts->resize(regions.size());
    const ResidualTable resid = build_residual_table(build_expected_geno());
    const float centre = pheno_centre(data.pheno, data.n, cfg.centre);
    RegionWork w;
    ResampleScratch scratch;
    FastScratch fast;
    RegionAnalytic analytic;
    // Nothing has drawn from r yet, so the sign source can take over its stream.
    SignSource signs;
    // Plain runs keep drawing from r itself, so no sign source is set up for them.
    if (!cfg.plain)
        init_sign_source(signs, r, gsl_rng_default_seed);
    const uint64_t start = regions.empty() ? 0 : regions.front().first_draw;
    // A shard's regions start far into the stream: our generator jumps there
    // (a few milliseconds to prepare), the library types draw their way.
    Mt19937Jumper jumper;
    if (!cfg.plain && start > 0 && uses_own_generator(signs)) {
        mt19937_jumper_init(jumper);
        use_jumps(signs, jumper);
    }
    if (cfg.plain)
        advance_plain(r, start);
    else
        advance_signs(signs, start);
    uint64_t total_cost = 0, cost_done = 0;
    // Summed with the same region_cost arguments as cost_done below, so the two are equal after
    // the last region.
    if (progress) {
        for (const PlannedRegion& planned : regions)
            total_cost += region_cost(data.n, cfg.n_perm, cfg.ro, planned.n_selected);
    }
    int32_t done = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
        const PlannedRegion& planned = regions[i];
        const int32_t j = planned.region;
        // The plan made the same selection, so the region is tested.
        assemble_region(data, cfg, resid, j, w);
        float q_obs = 0.0f;
        // The plain path needs its own call for the observed statistic; resample_fast returns it
        // along with filling Qstat_p.
        if (cfg.plain) {
            q_obs = get_kelvo_stat_fast(w.geno.data(), data.pheno.data(), w.weight.data(), data.n,
                                        w.n_selected, centre, cfg.ro);
            resample_plain(w, data.pheno, data.n, centre, cfg.ro, cfg.n_perm, r, scratch, Qstat_p);
        } else {
            q_obs = resample_fast(w, data.pheno, data.n, centre, cfg.ro, cfg.n_perm, signs, fast,
                                  Qstat_p);
        }
        // Has to happen within this pass, as the next region reuses w and Qstat_p.
        if (facts) {
            (*facts)[i] = region_facts(w, data.n, cfg, q_obs, Qstat_p);
            // Only the table shows them (see run_threads.cpp).
            set_region_tails((*facts)[i], w, data, cfg, centre, q_obs, Qstat_p, analytic);
        }
        const Region& g = data.regions[static_cast<size_t>(j)];
        // A failed write ends the loop at once with err set; the lines of earlier regions have
        // already gone to result.
        if (!write_region_lines(g, region_result_line(g, cfg, q_obs, Qstat_p), result, err))
            return false;
        if (progress) {
            cost_done += region_cost(data.n, cfg.n_perm, cfg.ro, planned.n_selected);
            progress_show(*progress, ++done,
                          static_cast<double>(cost_done) / static_cast<double>(total_cost));
        }
    }
    return true;
}

std::string region_result_line(const Region& g, const RunConfig& cfg, float q_obs,
                               const float* Qstat_p)
{
    const Moments mo = compute_moments(Qstat_p, cfg.n_perm);
    std::string line = format_result_line(g, q_obs, mo);
    // The p-values start from the same moments as the columns before them, so both describe the
    // same resamples.
    if (cfg.pvalues)
        append_pvalues(line,
                       compute_pvalues(result_columns(q_obs, mo), q_obs, Qstat_p, cfg.n_perm));
    return line;
}

bool write_region_lines(const Region& g, const std::string& line, OutputFile& result, Error& err)
{
    // Flushing brings out a buffered write error here, before the result line is written, so a
    // region whose name could not be printed gets no result line.
    if (std::printf("Processing %s\n", g.gene.c_str()) < 0 || std::fflush(stdout) != 0) {
        set_error(err, "standard output", 0, "write failed: %s", std::strerror(errno));
        return false;
    }
    return write_output(result, err, "%s", line.c_str());
}
