// The tested regions cut into pieces of work for the threads: runs of whole
// regions, and blocks of resamples of a region too heavy for one piece, in
// stream order. Every piece knows where its signs start, so it can run on
// any thread and still see the signs of the serial run.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/region/region_plan.h"

struct WorkItem {
    int32_t first = 0;    // first planned region of the piece (index into the run's list)
    int32_t last = 0;     // one past its last; first + 1 for a block
    int32_t split = -1;   // -1: whole regions; else the number of the split region
    int32_t k_begin = 0;  // a block: its resamples [k_begin, k_end) of the region
    int32_t k_end = 0;
    uint64_t first_draw = 0; // offset of its first sign in the stream
    uint64_t draws = 0;
    uint64_t cost = 0;    // estimated work, in the units of region_cost
};

struct WorkList {
    std::vector<WorkItem> items;      // in stream order, contiguous
    std::vector<int32_t> split_parts; // per split region: its number of blocks
    uint64_t total_cost = 0;
};

struct CutSettings {
    int32_t n = 0;
    // Signs per resample: n, or the families when the run flips them (-1: n).
    int32_t signs = -1;
    int32_t n_perm = 0;
    int32_t ro = 0;
    int32_t threads = 1;
    // Pieces start near remaining / (spread * threads) and shrink towards
    // the end (guided scheduling), so that the threads finish together. A
    // spread of 2 keeps a piece whose cost was underestimated from holding
    // up the end, with few pieces (each costs a jump in the stream).
    int32_t spread = 2;
    // Bounds on a piece's estimated work; the lower one keeps the per-piece
    // cost small beside the work.
    uint64_t min_cost = 0;
    uint64_t max_cost = UINT64_MAX;
    // At most this many draws per piece (a block still holds at least one
    // batch of resamples): bounds the memory of signs drawn ahead.
    uint64_t max_draws = UINT64_MAX;
};

// Estimated work of one region of n trios and m selected variants: the
// products once, then n_perm resamples.
uint64_t region_cost(int32_t n, int32_t n_perm, int32_t stat_choice, int32_t m);

// Rough units of region_cost per second of one core: to turn times into cost.
inline constexpr uint64_t cost_per_second = uint64_t{12} << 30;

// Cuts regions (a contiguous run of a plan's tested regions) into pieces.
// Blocks of a split region hold a multiple of the lane batch of resamples,
// except the last.
WorkList cut_work(std::span<const PlannedRegion> regions, const CutSettings& s);
