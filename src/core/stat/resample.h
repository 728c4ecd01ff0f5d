// Sign-flip resampling of whole trios. The reference form draws each sign
// through the binomial sampler, builds the flipped matrix and evaluates the
// statistic on it; the fast form must give the same bytes.
#pragma once
#include <cstdint>
#include <vector>

#include <gsl/gsl_rng.h>

#include "core/region/assemble.h"

struct ResampleScratch {
    std::vector<float> geno_p;
    std::vector<int32_t> flip_sign;
    std::vector<int32_t> unit_sign;  // the signs drawn: one per trio or family
};

// The statistic of one resample, the reference way: geno_p = flip_sign[t]
// (as a float) times geno, then the statistic on geno_p. scratch.flip_sign
// holds the n signs.
float flipped_statistic(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                        float centre, int32_t stat_choice, ResampleScratch& scratch);

// Fills Qstat_p[0..n_perm-1]; draws exactly signs_per_resample(w, n) values
// per resample, in trio (or family) order, from r.
void resample_plain(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                    float centre, int32_t stat_choice, int32_t n_perm, gsl_rng* r,
                    ResampleScratch& scratch, float* Qstat_p);
