// count_trio_words with the POPCNT instruction (trio_counts_loop.h).
#include "prepare/triocheck/trio_counts_loop.h"

#if defined(__x86_64__)

// Inlining count_words here compiles its bit counts for this function's target, so each becomes
// one POPCNT instruction instead of a library call. The caller must have checked the processor
// first.
__attribute__((target("popcnt"))) void count_trio_words_popcnt(const uint64_t* offspring,
                                                               const uint64_t* father,
                                                               const uint64_t* mother,
                                                               const TrioMarks& marks, size_t n,
                                                               TrioCounts& c)
{
    trio_count_loop::count_words(offspring, father, mother, marks, n, c);
}

#endif
