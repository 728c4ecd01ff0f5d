// Mendelian transmission: the expected offspring code given the parents'.
#pragma once
#include <cstdint>

int32_t abs1(int32_t a);

// Probability that parents with codes b and c have an offspring with code a.
// Preconditions: codes 0 to 2 (outside them no rule may hold; 0 is returned).
float expected_geno_offspring(int32_t a, int32_t b, int32_t c);

// expected_geno[b][c]: the expected offspring code, (b + c) / 2.
struct ExpectedGeno {
    float v[3][3];
};
ExpectedGeno build_expected_geno();
