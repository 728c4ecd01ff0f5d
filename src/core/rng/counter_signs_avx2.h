// The AVX2 form of counter_sign_rows: eight Philox outputs at once, the same
// words as the plain form. Call only where the processor has AVX2.
#pragma once
#include <cstdint>

#include "core/rng/counter_signs.h"

void counter_sign_rows_avx2(const CounterSignKey& key, uint64_t first, uint32_t rows,
                            uint32_t n_signs, uint32_t* bits);
