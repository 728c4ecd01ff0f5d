// The study held as per-variant lists of trios: at each variant only the
// trios with a member's code other than 0 (rising), with their three codes.
// Almost every trio is 0/0/0 at almost every variant of a rare-variant
// study, so this is what the store and the trio checks need, made while the
// genotypes are read, without the 2-bit code of every sample.
#pragma once
#include <cstdint>
#include <vector>

#include "prepare/trios/trio_plan.h"

// A trio's three codes (0, 1, 2 copies; 3 missing) in one byte.
inline uint8_t pack_trio_codes(uint8_t offspring, uint8_t father, uint8_t mother)
{
    return static_cast<uint8_t>(offspring | father << 2 | mother << 4);
}

struct TrioCodeLists {
    std::vector<int64_t> start{0};  // variant q's entries: [start[q], start[q + 1])
    std::vector<uint32_t> trio;
    std::vector<uint8_t> codes;  // pack_trio_codes
    int64_t variants() const { return static_cast<int64_t>(start.size()) - 1; }
};

// The trios each kept sample is a member of (a parent of several
// offspring is in several).
struct SampleTrios {
    std::vector<uint32_t> first;  // per kept sample, and one past the last
    std::vector<uint32_t> trio;
};
SampleTrios sample_trios(const TrioPlan& plan, size_t samples);

// Scratch for finding one variant's trios, one per thread.
struct TrioFinder {
    std::vector<uint32_t> seen;  // per trio: the stamp of the variant that found it last
    uint32_t stamp = 0;
    std::vector<uint32_t> found;
    std::vector<uint32_t> nonzero;
};

// One variant's entries from the kept samples' codes (0 to 3, n of them),
// written to trio and codes (cleared first).
void find_variant_trios(const TrioPlan& plan, const SampleTrios& st, const uint8_t* sample_codes,
                        size_t n, TrioFinder& f, std::vector<uint32_t>& trio,
                        std::vector<uint8_t>& codes);

// The same when the kept samples whose code is not 0 are known: nonzero,
// rising.
void find_variant_trios(const TrioPlan& plan, const SampleTrios& st, const uint8_t* sample_codes,
                        const std::vector<uint32_t>& nonzero, TrioFinder& f,
                        std::vector<uint32_t>& trio, std::vector<uint8_t>& codes);

// Adds the next variant's entries.
void append_variant_trios(TrioCodeLists& l, const std::vector<uint32_t>& trio,
                          const std::vector<uint8_t>& codes);
