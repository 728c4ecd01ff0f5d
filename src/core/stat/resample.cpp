/*
 * Each pass draws a sign per unit, spreads it over the trios, negates whole rows of the residual
 * matrix by it and evaluates the statistic on that copy.
 */
#include "core/stat/resample.h"

#include <gsl/gsl_randist.h>

#include "core/stat/statistic.h"

float flipped_statistic(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                        float centre, int32_t stat_choice, ResampleScratch& scratch)
{
    const size_t m = static_cast<size_t>(w.n_selected);
    const size_t sn = static_cast<size_t>(n);
    // Row-major, n rows of m columns. The loops below write every cell, so nothing of the previous
    // resample survives in a reused buffer.
    scratch.geno_p.resize(sn * m);
    for (size_t t = 0; t < sn; ++t) {
        const float s = static_cast<float>(scratch.flip_sign[t]);
        for (size_t c = 0; c < m; ++c)
            scratch.geno_p[t * m + c] = s * w.geno[t * m + c];
    }
    return get_kelvo_stat_fast(scratch.geno_p.data(), pheno.data(), w.weight.data(), n,
                               w.n_selected, centre, stat_choice);
}

void resample_plain(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                    float centre, int32_t stat_choice, int32_t n_perm, gsl_rng* r,
                    ResampleScratch& scratch, float* Qstat_p)
{
    const size_t sn = static_cast<size_t>(n);
    const size_t units = static_cast<size_t>(signs_per_resample(w, n));
    scratch.flip_sign.resize(sn);
    scratch.unit_sign.resize(units);
    // Each pass advances r by exactly units draws; a draw of 1 becomes +1 and a draw of 0 becomes
    // -1.
    for (int32_t k = 0; k < n_perm; ++k) {
        // One sign per unit (trio or family) in unit order; each trio takes its unit's.
        for (size_t u = 0; u < units; ++u)
            scratch.unit_sign[u] = 2 * static_cast<int32_t>(gsl_ran_binomial(r, 0.5, 1)) - 1;
        // When w flips families, two trios of one family read the same unit_sign entry and so flip
        // together.
        for (size_t t = 0; t < sn; ++t)
            scratch.flip_sign[t] = scratch.unit_sign[sign_of_trio(w, static_cast<uint32_t>(t))];
        Qstat_p[k] = flipped_statistic(w, pheno, n, centre, stat_choice, scratch);
    }
}
