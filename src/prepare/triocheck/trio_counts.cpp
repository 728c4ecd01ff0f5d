#include "prepare/triocheck/trio_counts.h"

#include "base/cpu/cpu.h"

namespace {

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

// The loop, compiled twice below: with the POPCNT instruction where the
// processor has it, else with the library's bit count (a call per count).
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

__attribute__((target("popcnt"))) void count_words_popcnt(const uint64_t* o, const uint64_t* f,
                                                          const uint64_t* m,
                                                          const TrioMarks& marks, size_t n,
                                                          TrioCounts& c)
{
    count_words(o, f, m, marks, n, c);
}

} // namespace

void count_trio_words_plain(const uint64_t* o, const uint64_t* f, const uint64_t* m,
                               const TrioMarks& marks, size_t n, TrioCounts& c)
{
    count_words(o, f, m, marks, n, c);
}

void count_trio_words(const uint64_t* offspring, const uint64_t* father, const uint64_t* mother,
                      const TrioMarks& marks, size_t n, TrioCounts& c)
{
    if (use_popcnt())
        count_words_popcnt(offspring, father, mother, marks, n, c);
    else
        count_trio_words_plain(offspring, father, mother, marks, n, c);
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
                error = lay_father = lay_mother = f != missing && f == m && f != 1;
            } else if (o != missing) {
                const bool f_opposite = f != missing && f != 1 && f != o;
                const bool m_opposite = m != missing && m != 1 && m != o;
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
                if (o == missing || q == missing)
                    continue;
                ++c.informative[p];
                c.ibs0[p] += (o == 0 && q == 2) || (o == 2 && q == 0);
            }
        }
    }
}
