/*
 * Computes resampling signs as packed bits, each row depending only on the key and its resample
 * index. The dispatcher takes the AVX2 form when it is both requested and available, and otherwise
 * the plain loop, which calls the generator once per four words.
 */
#include "core/rng/counter_signs.h"

#include <Random123/philox.h>

#include "core/rng/counter_signs_avx2.h"

void counter_sign_rows_plain(const CounterSignKey& key, uint64_t first, uint32_t rows,
                             uint32_t n_signs, uint32_t* bits)
{
    const size_t row_words = counter_sign_row_words(n_signs);
    // Rounded up to whole outputs: 130 signs need 5 words, so 2 outputs, and the copy below keeps
    // just the first word of the second.
    const uint32_t outputs = static_cast<uint32_t>((row_words + 3) / 4);
    const r123::Philox4x32::key_type k = {{static_cast<uint32_t>(key.seed), key.region}};
    const r123::Philox4x32 philox;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint64_t resample = first + r;
        uint32_t* row = bits + static_cast<size_t>(r) * row_words;
        for (uint32_t j = 0; j < outputs; ++j) {
            const r123::Philox4x32::ctr_type c = {{j, static_cast<uint32_t>(resample),
                                                   static_cast<uint32_t>(resample >> 32),
                                                   static_cast<uint32_t>(key.seed >> 32)}};
            const r123::Philox4x32::ctr_type x = philox(c, k);
            for (size_t q = 0; q < 4; ++q)
                if (4 * static_cast<size_t>(j) + q < row_words)
                    row[4 * static_cast<size_t>(j) + q] = x.v[q];
        }
        // For 130 signs the mask is 3, keeping two bits of the last word. A multiple of 32 is
        // skipped, as its mask would be 0 and erase 32 valid signs.
        if (n_signs % 32 != 0)
            row[row_words - 1] &= (uint32_t{1} << (n_signs % 32)) - 1;
    }
}

void counter_sign_rows(SimdLevel k, const CounterSignKey& key, uint64_t first, uint32_t rows,
                       uint32_t n_signs, uint32_t* bits)
{
    if (k == SimdLevel::avx2 && simd_level_available(SimdLevel::avx2))
        counter_sign_rows_avx2(key, first, rows, n_signs, bits);
    else
        counter_sign_rows_plain(key, first, rows, n_signs, bits);
}
