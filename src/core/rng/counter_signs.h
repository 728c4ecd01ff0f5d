// Resampling signs from a counter-based generator, Philox4x32-10 (Random123):
// every 128-bit output is 128 signs, and the signs of any resample of any
// region are computed straight from their key and counter, with no stream to
// step through. So the same signs come out on any number of threads and any
// split of the work, and a region's resamples can be cut into blocks anywhere.
//
// The stream layout (docs/methods.md, "The adaptive stream layout"):
//   key     k0 = seed bits 0-31, k1 = region index
//   counter c0 = output index within the resample (0, 1, ...: 128 signs
//           each), c1 = resample index bits 0-31, c2 = resample index bits
//           32-63, c3 = seed bits 32-63
// Sign t of a resample is bit t % 32 of word t / 32 of its row, where the
// row's words are the outputs' words in order (x0 x1 x2 x3 of output 0,
// then of output 1, ...); a set bit is -1. The bits above the last sign are
// 0, and the unused words of the last output are dropped.
//
// This is not the stream of the fixed-count runs (core/rng/signs.h), which
// keep their own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/cpu/cpu.h"

struct CounterSignKey {
    uint64_t seed = 0;
    uint32_t region = 0;
};

// Words of one resample's row of n_signs signs.
inline size_t counter_sign_row_words(uint32_t n_signs)
{
    return (static_cast<size_t>(n_signs) + 31) / 32;
}

// The signs of resamples first, first + 1, ..., first + rows - 1 of key's
// region, n_signs each, one row of counter_sign_row_words(n_signs) words
// after another in bits. Resample indices wrap at 2^64.
void counter_sign_rows(SimdLevel k, const CounterSignKey& key, uint64_t first, uint32_t rows,
                       uint32_t n_signs, uint32_t* bits);

// The reference for every level: one Random123 call per output, in order.
void counter_sign_rows_plain(const CounterSignKey& key, uint64_t first, uint32_t rows,
                             uint32_t n_signs, uint32_t* bits);
