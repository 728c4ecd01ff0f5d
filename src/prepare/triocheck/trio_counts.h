// What one trio's genotypes say about its pedigree: Mendelian errors, the
// variants at which all three are called, and for each parent the variants
// at which parent and offspring are opposite homozygotes (IBS0).
//
// Codes are 2 bits (0, 1, 2 copies of the counted allele; 3 missing), 32
// variants to a 64-bit word from the low end. A mark word has the low bit
// of each variant's 2 bits set where that variant counts.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/cpu/cpu.h"

enum trio_pair { pair_father = 0, pair_mother = 1 };

struct TrioCounts {
    // Every variant where the called genotypes break Mendel's rules, counted
    // as the usual tools count them: an offspring homozygote opposite a
    // homozygous parent is an error even when the other parent is missing.
    int64_t errors = 0;
    // The errors that involve each parent: a heterozygous offspring of two
    // parents homozygous for the same allele is laid to all three, an
    // offspring homozygote opposite one parent to that parent and the
    // offspring, one opposite both parents to the offspring alone.
    int64_t errors_parent[2] = {0, 0};
    int64_t called = 0;            // all three called
    int64_t errors_called = 0;     // errors among those
    int64_t informative[2] = {0, 0};  // parent and offspring both called
    int64_t ibs0[2] = {0, 0};         // of those, opposite homozygotes
};

// The marks of one run of words: which variants count for Mendelian
// errors, which for IBS0.
struct TrioMarks {
    const uint64_t* mendel = nullptr;
    const uint64_t* ibs = nullptr;
};

// Adds words [0, n) of the three members' codes to c.
void count_trio_words(const uint64_t* offspring, const uint64_t* father, const uint64_t* mother,
                      const TrioMarks& marks, size_t n, TrioCounts& c);

// The same loop without the POPCNT instruction, which count_trio_words uses
// where the level in force lets a kernel use it (base/cpu/cpu.h).
void count_trio_words_plain(const uint64_t* offspring, const uint64_t* father,
                            const uint64_t* mother, const TrioMarks& marks, size_t n,
                            TrioCounts& c);

// One level's form of count_trio_words: plain, or POPCNT
// (trio_counts_popcnt.cpp).
struct TrioCountKernels {
    void (*count_words)(const uint64_t* offspring, const uint64_t* father,
                        const uint64_t* mother, const TrioMarks& marks, size_t n,
                        TrioCounts& c);
};
// The table of level, no higher than the machine has; plain first.
const TrioCountKernels& trio_count_kernels_at(SimdLevel level);

// The reference: one code at a time, codes one byte each (0..3), marks one
// byte each (0 or 1).
void count_trio_codes(const uint8_t* offspring, const uint8_t* father, const uint8_t* mother,
                      const uint8_t* mendel, const uint8_t* ibs, size_t n, TrioCounts& c);
