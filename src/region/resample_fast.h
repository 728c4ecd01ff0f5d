// The fast form of sign-flip resampling: signs drawn in blocks and many
// resamples evaluated at once, one per SIMD lane. Gives the bytes of
// resample_plain (see resample.h) for the same generator stream.
#pragma once
#include <cstdint>
#include <vector>

#include "region/assemble.h"
#include "region/resample.h"
#include "region/signs.h"

// What a region's resamples share: the products that do not depend on the
// signs, computed once per region, and whether the lanes may use them.
struct FastProducts {
    std::vector<float> a;
    bool lanes_ok = false; // all finite and a known statistic; else the reference step
};

struct FastScratch {
    FastProducts products;         // of the region resample_fast works on
    std::vector<uint32_t> masks;   // sign masks of one batch of resamples
    std::vector<uint32_t> packed;  // the last, partial batch padded to full width
    std::vector<float> out;        // statistics of one batch
    ResampleScratch plain;         // the reference loop, for non-finite data only
};

// Resamples a batch this wide at a time.
constexpr int32_t resample_lanes = 32;

// Fills p for the region w.
void prepare_fast(const RegionWork& w, const std::vector<float>& pheno, int32_t n, float centre,
                  int32_t ro, FastProducts& p);

// Fills Qstat_p[0..count-1] with the next count resamples of the region that
// p was prepared for, drawing exactly n signs per resample from signs. Each
// value depends on its own signs only, so a region's resamples can be cut
// into blocks anywhere (and run on any thread) and give the same floats.
void resample_fast_block(const RegionWork& w, const FastProducts& p,
                         const std::vector<float>& pheno, int32_t n, float centre, int32_t ro,
                         int32_t count, SignSource& signs, FastScratch& scratch, float* Qstat_p);

// Fills Qstat_p[0..n_perm-1]: prepare_fast into scratch.products, then one block.
void resample_fast(const RegionWork& w, const std::vector<float>& pheno, int32_t n, float centre,
                   int32_t ro, int32_t n_perm, SignSource& signs, FastScratch& scratch,
                   float* Qstat_p);
