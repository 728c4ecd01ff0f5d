// The genotypes as carrier lists: for each kept variant, the trios whose
// state after quality control is not 0/0/0, in trio order, with their state
// byte (core/qc/trio_state.h). A trio absent from a variant's list holds 0/0/0
// there: complete or cleared, consistent, residual 0, no parental allele,
// and it counts in the frequency denominator like every trio. Rare variants
// are carried by a handful of trios, so the lists take memory and work in
// proportion to the carriers rather than to trios x variants.
//
// Layout: the trios fall into slabs, consecutive runs of trios in trio
// order (one per reading thread, as read), and each slab is three plain
// arrays of fixed-width integers (compressed sparse columns), so that the
// lists can be written to and mapped from a file as they are:
//   start[c] .. start[c + 1] - 1   the slab's entries of column c (variant col_lo + c)
//   trio[e]                        0-based trio index of entry e, rising within a column
//   state[e]                       its trio state, 1 to 26 (never cleared_trio_state)
// start has n_cols + 1 entries, start[0] = 0; trio and state start[n_cols]
// (a slab is cut at a few million entries). Variant q's list is
// its column in slab 0, then in slab 1, and so on. Building the lists slab by
// slab lets each reader's part be turned into slabs and freed as it goes,
// so the lists never wait beside a second copy of themselves. The study
// store's reader cuts the other way: each of its slabs holds every trio of
// the columns of the runs of blocks one thread read (the others empty),
// which keeps the one rule the readers of the lists rely on: a column's
// entries, slab after slab, rise by trio.
// trio and state come from HugePageAllocator: a reader reserves room for a
// slab without touching it, and the kernel then faults in and gives back
// 2 MB at a time instead of 4 KB (page faults were a fifth of reading a
// study store).
// Trios that were missing or Mendelian-inconsistent at a variant were
// cleared by quality control and so are not listed; the per-variant counts
// of RunData say how many there were.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/memory/huge_page_allocator.h"

struct CarrierSlab {
    std::vector<uint32_t> start;
    std::vector<uint32_t, HugePageAllocator<uint32_t>> trio;
    std::vector<uint8_t, HugePageAllocator<uint8_t>> state;
};

struct CarrierLists {
    int32_t col_lo = 0;  // first kept variant, 0-based
    int32_t n_cols = 0;  // kept variants
    std::vector<CarrierSlab> slabs;
    bool ready = false;  // a reader built them

    bool built() const { return ready; }
    uint64_t entries() const
    {
        uint64_t e = 0;
        for (const CarrierSlab& s : slabs)
            e += s.trio.size();
        return e;
    }
};

// Calls f(trio, state) for each carrier of variant q (0-based, within the
// kept window), in trio order.
template <class F>
void for_each_carrier(const CarrierLists& lists, int32_t q, F&& f)
{
    const size_t c = static_cast<size_t>(q - lists.col_lo);
    for (const CarrierSlab& s : lists.slabs)
        for (uint32_t e = s.start[c]; e < s.start[c + 1]; ++e)
            f(s.trio[e], s.state[e]);
}

// Variant q's carriers and their states, in trio order.
void carriers_of(const CarrierLists& lists, int32_t q, std::vector<uint32_t>& trios,
                 std::vector<uint8_t>& states);

// What one reader of a contiguous run of trios collects before the lists
// are joined: its entries in trio order, each the gap to the trio's previous
// entry (a LEB128 number, usually one byte) and its state, in blocks that
// are filled one after another (no block is ever copied to grow); the trios
// follow from per_trio. About 2 bytes an entry, against 5 in the lists.
struct CarrierPart {
    int32_t first_trio = 0;
    std::vector<uint32_t> per_trio;  // entries of each trio read, in order
    std::vector<std::vector<uint8_t>> blocks;
};

// Prepares part for trios from first_trio on.
void begin_carrier_part(CarrierPart& part, int32_t first_trio);

// Adds trio first_trio + per_trio.size() to part: the non-zero states of
// row[0 .. n_cols). Returns the number added.
uint32_t add_carrier_row(CarrierPart& part, const uint8_t* row, int32_t n_cols);

// Joins the parts (each a contiguous run of trios, the runs in trio order)
// into lists of n_cols columns from col_lo: each part becomes slabs of at
// most max_slab_entries entries (whole trios; a trio with more still makes
// one), its blocks freed as they are read, so that at any moment the lists
// wait beside at most one slab's worth of the parts' bytes and what is yet
// to come. Below 2^32 entries a slab.
constexpr uint64_t default_slab_entries = uint64_t{1} << 22;
void join_carrier_parts(std::vector<CarrierPart>& parts, int32_t col_lo, int32_t n_cols,
                        CarrierLists& lists, uint64_t max_slab_entries = default_slab_entries);

// Empties the lists of the columns c with keep[c] == 0 (n_cols flags) and
// gives their room back, slab by slab: once the regions are planned, only
// the variants a tested region can select are read again.
void keep_carrier_columns(CarrierLists& lists, const std::vector<uint8_t>& keep);

// The lists of a dense trio-major state matrix (n rows of n_cols bytes):
// the reference the readers' lists are checked against, and a way to give
// hand-built data lists.
CarrierLists carriers_from_rows(const uint8_t* rows, int32_t n, int32_t col_lo, int32_t n_cols);
