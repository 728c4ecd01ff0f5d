/*
 * Counts Mendelian errors and opposite homozygotes for one trio, over packed words or code by
 * code. count_trio_words looks up the kernel table for the level in force on each call and passes
 * the work on; count_trio_codes spells the rules out one variant at a time. Both add to c, so a
 * caller starts from zeroed counts and may feed the variants in pieces.
 */
#include "prepare/triocheck/trio_counts.h"

#include "base/cpu/cpu.h"
#include "prepare/triocheck/trio_counts_loop.h"

namespace {

// Plain first: the reference the other row is tested against.
const TrioCountKernels plain_kernels = {count_trio_words_plain};
#if defined(__x86_64__)
const TrioCountKernels popcnt_kernels = {count_trio_words_popcnt};
#else
// Both rows are the same here, so the choice by level needs no case for other processors.
const TrioCountKernels popcnt_kernels = plain_kernels;
#endif

} // namespace

void count_trio_words_plain(const uint64_t* o, const uint64_t* f, const uint64_t* m,
                            const TrioMarks& marks, size_t n, TrioCounts& c)
{
    trio_count_loop::count_words(o, f, m, marks, n, c);
}

const TrioCountKernels& trio_count_kernels_at(SimdLevel level)
{
    // A level above the machine's is lowered, so a caller may ask for any of them.
    if (level > best_simd_level())
        level = best_simd_level();
    return level != SimdLevel::plain && cpu_features().popcnt ? popcnt_kernels : plain_kernels;
}

void count_trio_words(const uint64_t* offspring, const uint64_t* father, const uint64_t* mother,
                      const TrioMarks& marks, size_t n, TrioCounts& c)
{
    trio_count_kernels_at(simd_level()).count_words(offspring, father, mother, marks, n, c);
}

void count_trio_codes(const uint8_t* offspring, const uint8_t* father, const uint8_t* mother,
                      const uint8_t* mendel, const uint8_t* ibs, size_t n, TrioCounts& c)
{
    constexpr uint8_t missing = 3;
    for (size_t i = 0; i < n; ++i) {
        const int o = offspring[i], f = father[i], m = mother[i];
        if (mendel[i]) {
            // An offspring homozygote needs that allele from each parent; a
            // heterozygote needs parents that are not the same homozygote.
            bool error = false, lay_father = false, lay_mother = false;
            if (o == 1) {
                // Offspring 1 with both parents 0 is an error laid to both; f != missing also
                // rules out two missing parents, which would compare equal.
                error = lay_father = lay_mother = f != missing && f == m && f != 1;
            } else if (o != missing) {
                const bool f_opposite = f != missing && f != 1 && f != o;
                const bool m_opposite = m != missing && m != 1 && m != o;
                // Offspring 0, father 2, mother missing is an error laid to the father, but it
                // enters errors and not errors_called.
                error = f_opposite || m_opposite;
                // Both parents opposite: the offspring's call is the odd one.
                lay_father = f_opposite && !m_opposite;
                lay_mother = m_opposite && !f_opposite;
            }
            const bool called = o != missing && f != missing && m != missing;
            c.errors += error;
            c.errors_parent[pair_father] += lay_father;
            c.errors_parent[pair_mother] += lay_mother;
            c.called += called;
            c.errors_called += error && called;
        }
        if (ibs[i]) {
            const int parent[2] = {f, m};
            for (int p = 0; p < 2; ++p) {
                const int q = parent[p];
                // Each parent is paired with the offspring by itself, so a missing mother does not
                // cost the father's pair the variant.
                if (o == missing || q == missing)
                    continue;
                ++c.informative[p];
                c.ibs0[p] += (o == 0 && q == 2) || (o == 2 && q == 0);
            }
        }
    }
}
