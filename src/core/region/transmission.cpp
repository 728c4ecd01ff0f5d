/*
 * Applies the transmission rules case by case, then sums code times probability into a table of
 * expected offspring codes.
 */
#include "core/region/transmission.h"

#include <cmath>

int32_t abs1(int32_t a)
{
    return a < 0 ? -a : a;
}

float expected_geno_offspring(int32_t a, int32_t b, int32_t c)
{
    if (b == c && abs1(a - b) == 2)
        return 0.0f;
    // Must precede the equal-parents rule below, which would return 1 for a = 1; here a = 0, 1, 2
    // give 0.25, 0.5, 0.25.
    if (b == 1 && c == 1)
        return static_cast<float>(std::pow(0.5, abs1(a - 1) + 1));
    if (abs1(b - c) == 2)
        return a == 1 ? 1.0f : 0.0f;
    if (b == c)
        return a == b ? 1.0f : 0.0f;
    if (abs1(b - c) == 1)
        return (a == b || a == c) ? 0.5f : 0.0f;
    return 0.0f;
}

ExpectedGeno build_expected_geno()
{
    ExpectedGeno e{};
    for (int32_t b = 0; b < 3; ++b)
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t a = 0; a < 3; ++a)
                e.v[b][c] = expected_geno_offspring(a, b, c) * static_cast<float>(a) + e.v[b][c];
    return e;
}
