// The fast form of sign-flip resampling: signs drawn in blocks and many
// resamples evaluated at once, one per SIMD lane. Gives the bytes of
// resample_plain (see resample.h) for the same generator stream.
#pragma once
#include <cstdint>
#include <vector>

#include "region/assemble.h"
#include "region/resample.h"
#include "region/signs.h"

struct FastScratch {
    std::vector<float> a;          // per-region products that do not depend on the signs
    std::vector<uint32_t> masks;   // sign masks of one batch of resamples
    std::vector<uint32_t> packed;  // the last, partial batch padded to full width
    std::vector<float> out;        // statistics of one batch
    ResampleScratch plain;         // the reference loop, for non-finite data only
};

// Resamples a batch this wide at a time.
constexpr int32_t resample_lanes = 32;

// Fills Qstat_p[0..n_perm-1], drawing exactly n signs per resample from signs.
void resample_fast(const RegionWork& w, const std::vector<float>& pheno, int32_t n, float centre,
                   int32_t ro, int32_t n_perm, SignSource& signs, FastScratch& scratch,
                   float* Qstat_p);
