// What the plain and the POPCNT forms of count_trio_words share
// (trio_counts.cpp, trio_counts_popcnt.cpp), and the POPCNT entry point,
// which only the table in trio_counts.cpp names.
#pragma once
#include <cstddef>
#include <cstdint>

#include "prepare/triocheck/trio_counts.h"

namespace trio_count_loop {

constexpr uint64_t low_bits = 0x5555555555555555ULL;

// One bit per variant (the low bit of its two) for each code value.
struct Planes {
    uint64_t hom0, het, hom2, called;
};

__attribute__((always_inline)) inline Planes planes(uint64_t w)
{
    const uint64_t lo = w & low_bits;
    const uint64_t hi = (w >> 1) & low_bits;
    return {~(lo | hi) & low_bits, lo & ~hi, hi & ~lo, ~(lo & hi) & low_bits};
}

__attribute__((always_inline)) inline int64_t count(uint64_t bits)
{
    return __builtin_popcountll(bits);
}

// The loop, compiled twice: with the POPCNT instruction where the processor
// has it (trio_counts_popcnt.cpp), else with the library's bit count (a call
// per count, trio_counts.cpp).
__attribute__((always_inline)) inline void count_words(const uint64_t* offspring,
                                                       const uint64_t* father,
                                                       const uint64_t* mother,
                                                       const TrioMarks& marks, size_t n,
                                                       TrioCounts& c)
{
    for (size_t i = 0; i < n; ++i) {
        const Planes o = planes(offspring[i]);
        const Planes f = planes(father[i]);
        const Planes m = planes(mother[i]);
        const uint64_t mendel = marks.mendel[i];
        const uint64_t ibs = marks.ibs[i];
        const uint64_t both = ((f.hom0 & m.hom0) | (f.hom2 & m.hom2)) & o.het & mendel;
        const uint64_t child = ((f.hom0 & m.hom0 & o.hom2) | (f.hom2 & m.hom2 & o.hom0)) & mendel;
        const uint64_t by_father = ((f.hom2 & o.hom0 & ~m.hom2) | (f.hom0 & o.hom2 & ~m.hom0)) & mendel;
        const uint64_t by_mother = ((m.hom2 & o.hom0 & ~f.hom2) | (m.hom0 & o.hom2 & ~f.hom0)) & mendel;
        const uint64_t errors = both | child | by_father | by_mother;
        const uint64_t called = o.called & f.called & m.called & mendel;
        c.errors += count(errors);
        c.errors_parent[pair_father] += count(both | by_father);
        c.errors_parent[pair_mother] += count(both | by_mother);
        c.called += count(called);
        c.errors_called += count(errors & called);
        const Planes* parents[2] = {&f, &m};
        for (int p = 0; p < 2; ++p) {
            const Planes& q = *parents[p];
            c.informative[p] += count(o.called & q.called & ibs);
            c.ibs0[p] += count(((o.hom0 & q.hom2) | (o.hom2 & q.hom0)) & ibs);
        }
    }
}

} // namespace trio_count_loop

#if defined(__x86_64__)
// Precondition: the processor has POPCNT.
void count_trio_words_popcnt(const uint64_t* offspring, const uint64_t* father,
                             const uint64_t* mother, const TrioMarks& marks, size_t n,
                             TrioCounts& c);
#endif
