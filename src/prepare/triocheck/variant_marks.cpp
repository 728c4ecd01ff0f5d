/*
 * Decides whether a variant's allele counts make it usable for IBS0, and records each variant's
 * use as one bit in two mark vectors that grow together.
 */
#include "prepare/triocheck/variant_marks.h"

#include <cstddef>

bool informs_ibs0(const AlleleTally& t, double min_maf)
{
    const int64_t alleles = 2 * t.called;
    const int64_t minor = t.counted < alleles - t.counted ? t.counted : alleles - t.counted;
    return minor > 0 && static_cast<double>(minor) >= min_maf * static_cast<double>(alleles);
}

void mark_variant(VariantMarks& m, bool mendel, bool ibs)
{
    // Variant 33 gets word 1, bit 2: the low bit of its two.
    const size_t word = static_cast<size_t>(m.variants / 32);
    const uint64_t bit = uint64_t{1} << (2 * (m.variants % 32));
    if (word == m.mendel.size()) {
        m.mendel.push_back(0);
        m.ibs.push_back(0);
    }
    if (mendel) {
        m.mendel[word] |= bit;
        ++m.mendel_count;
    }
    if (ibs) {
        m.ibs[word] |= bit;
        ++m.ibs_count;
    }
    ++m.variants;
}
