/*
 * Gives every variant's parental frequency from a count that is rounded as a sum in trio order
 * would be. Family runs and smaller runs convert ready integer counts; larger runs add the codes
 * in single precision, from the carrier lists when built, else from the dense rows. Each path
 * leaves raw counts in one vector, which the last pass turns into frequencies in place.
 */
#include "core/region/parent_freq.h"

#include "core/qc/trio_state.h"
#include "core/region/assemble.h"

// Widened to 64 bits before the product, which could overflow int32_t. n = 4194304 gives exactly
// 2^24 and still returns false; 4194305 is the first true.
bool parental_frequencies_need_genotypes(int32_t n)
{
    // Each trio adds at most 4; every integer up to 2^24 is a float.
    return int64_t{4} * n > (int64_t{1} << 24);
}

std::vector<float> parental_frequencies(const RunData& data)
{
    const size_t n_variants = static_cast<size_t>(data.nall);
    std::vector<float> pf(n_variants, 0.0f);
    if (data.by_family()) {
        // Once per family, counted as integers (core/region/assemble.cpp).
        for (size_t q = 0; q < n_variants; ++q)
            pf[q] = static_cast<float>(data.family_parent_alleles[q]);
    } else if (parental_frequencies_need_genotypes(data.n) && data.carriers.built()) {
        // Unlisted trios add 0 + 0, which leaves a sum of codes unchanged.
        const CarrierLists& cl = data.carriers;
        for (int32_t c = 0; c < cl.n_cols; ++c) {
            float& f = pf[static_cast<size_t>(cl.col_lo + c)];
            for_each_carrier(cl, cl.col_lo + c, [&](uint32_t, uint8_t s) {
                f = (f + static_cast<float>(state_parent1(s))) +
                    static_cast<float>(state_parent2(s));
            });
        }
    } else if (parental_frequencies_need_genotypes(data.n)) {
        // Rows are walked whole, yet each variant still receives its codes in trio order, which
        // the rounding depends on.
        for (int32_t t = 0; t < data.n; ++t) {
            const uint8_t* row = data.trio_row(t);
            for (size_t q = 0; q < n_variants; ++q)
                pf[q] = (pf[q] + static_cast<float>(state_parent1(row[q]))) +
                        static_cast<float>(state_parent2(row[q]));
        }
    } else {
        for (size_t q = 0; q < n_variants; ++q)
            pf[q] = static_cast<float>(data.parent_alleles[q]);
    }
    for (size_t q = 0; q < n_variants; ++q)
        pf[q] = parental_frequency(data, q, pf[q]);
    return pf;
}
