// The fast form of sign-flip resampling: the statistic summed over the
// region's carriers alone, 32 resamples at once, one per lane, their signs
// taken one bit per draw (core/stat/sparse_stat.h says why the bits are those
// of the reference). Gives the bytes of resample_plain (see resample.h) for
// the same generator stream.
#pragma once
#include <cstdint>
#include <vector>

#include "core/region/assemble.h"
#include "core/rng/signs.h"
#include "core/stat/resample.h"

// What a region's resamples share, computed once per region.
struct FastProducts {
    // The carrier sums give the reference bits: every r_t and product
    // finite, a known statistic. Else the reference step on w.geno.
    bool lanes_ok = false;
    float q_obs = 0.0f;  // the observed statistic
    // stat_choice 0: r_t x residual of each entry of the region's lists, column by
    // column (w.col_start); stat_choice 1: r_t x T_t of each trio whose row total T_t
    // is not 0, in trio order.
    std::vector<float> a;
    std::vector<uint32_t> slot;  // lane_slot of each one's sign (its trio's or family's)
    std::vector<float> row_total; // stat_choice 1: T_t per trio, scratch
};

struct FastScratch {
    FastProducts products;          // of the region resample_fast works on
    std::vector<uint32_t> rows;     // one batch's sign bits, a padded row per resample
    std::vector<uint32_t> lane_words;
    std::vector<uint32_t> masks;    // the reference step's signs
    float out[32];                  // statistics of one batch (resample_lanes)
    ResampleScratch plain;          // the reference loop, for non-finite data only
};

// Resamples a batch this wide at a time.
constexpr int32_t resample_lanes = 32;

// Fills p for the region w, with its observed statistic. Where the lanes
// cannot be used, fills w.geno for the reference step.
void prepare_fast(RegionWork& w, const std::vector<float>& pheno, int32_t n, float centre,
                  int32_t stat_choice, FastProducts& p);

// Fills Qstat_p[0..count-1] with the next count resamples of the region that
// p was prepared for, drawing exactly signs_per_resample(w, n) signs per
// resample from signs (a trio takes its family's when w flips families). Each
// value depends on its own signs only, so a region's resamples can be cut
// into blocks anywhere (and run on any thread) and give the same floats.
void resample_fast_block(const RegionWork& w, const FastProducts& p,
                         const std::vector<float>& pheno, int32_t n, float centre,
                         int32_t stat_choice, int32_t count, SignSource& signs,
                         FastScratch& scratch, float* Qstat_p);

// prepare_fast into scratch.products, then one block of n_perm; returns the
// observed statistic.
float resample_fast(RegionWork& w, const std::vector<float>& pheno, int32_t n, float centre,
                    int32_t stat_choice, int32_t n_perm, SignSource& signs, FastScratch& scratch,
                    float* Qstat_p);
