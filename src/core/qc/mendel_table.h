// Shared by the plain and the vector classification (mendel.cpp,
// mendel_avx2.cpp).
#pragma once
#include <cstdint>

#include "core/qc/trio_state.h"

// Inconsistency of each valid code triple, indexed by its state.
struct MendelTable {
    uint8_t error[n_trio_states];
    constexpr MendelTable() : error{}
    {
        for (int x = 0; x < 3; ++x)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    error[x * 9 + a * 3 + b] =
                        static_cast<uint8_t>((x == 1 && a == 0 && b == 0) ||
                                             (x == 1 && a == 2 && b == 2) ||
                                             (x == 0 && (a == 2 || b == 2)) ||
                                             (x == 2 && (a == 0 || b == 0)));
    }
};
inline constexpr MendelTable mendel_table;
