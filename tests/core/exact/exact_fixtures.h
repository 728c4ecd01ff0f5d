// Small tests for the exact enumeration, dense: what the brute forces read.
#pragma once
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/analytic/region_matrix.h"
#include "core/exact/exact_units.h"

namespace exact_fixtures {

// A test's data, dense: n trios by m variants, trio-major.
struct Dense {
    int32_t n = 0, m = 0;
    std::vector<float> geno, weight, pheno;
    float centre = 0.0f;
};

inline RegionMatrix matrix_of(const Dense& d)
{
    RegionMatrix a;
    region_matrix_from_dense(d.geno.data(), d.n, d.m, a);
    return a;
}

inline ExactUnits units_of(const Dense& d)
{
    ExactUnits u;
    std::vector<int32_t> index;
    exact_units(matrix_of(d), d.weight, d.pheno, d.centre, {}, u, index);
    return u;
}

// Residuals of a transmission model (-1, -0.5, 0, 0.5, 1), some rows all 0;
// weights and phenotypes spread over several orders of size, so that a sum
// in another order would round differently.
inline Dense random_test(std::mt19937& rng, int32_t n, int32_t m, double carry)
{
    Dense d;
    d.n = n;
    d.m = m;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const float levels[] = {-1.0f, -0.5f, 0.5f, 1.0f};
    d.geno.assign(static_cast<size_t>(n) * static_cast<size_t>(m), 0.0f);
    for (auto& g : d.geno)
        if (u(rng) < carry)
            g = levels[rng() % 4];
    for (int32_t c = 0; c < m; ++c)
        d.weight.push_back(static_cast<float>(std::pow(10.0, 3.0 * u(rng) - 1.0)));
    for (int32_t t = 0; t < n; ++t)
        d.pheno.push_back(static_cast<float>(std::pow(10.0, 2.0 * u(rng) - 1.0) *
                                             (u(rng) < 0.5 ? -1.0 : 1.0)));
    d.centre = 0.125f;
    return d;
}

// An affected-only design (every phenotype 1, centre 0.05) on few variants
// of equal weight, residuals +-0.5 and +-1: many units alike, so many
// patterns tie, within and across rho.
inline Dense tied_test(std::mt19937& rng, int32_t n, int32_t m)
{
    Dense d;
    d.n = n;
    d.m = m;
    const float levels[] = {-1.0f, -0.5f, 0.5f, 1.0f};
    d.geno.assign(static_cast<size_t>(n) * static_cast<size_t>(m), 0.0f);
    for (int32_t t = 0; t < n; ++t)
        d.geno[static_cast<size_t>(t * m) + rng() % static_cast<uint32_t>(m)] = levels[rng() % 4];
    d.weight.assign(static_cast<size_t>(m), 2.0f);
    d.pheno.assign(static_cast<size_t>(n), 1.0f);
    d.centre = 0.05f;
    return d;
}

} // namespace exact_fixtures
