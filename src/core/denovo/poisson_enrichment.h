// De novo enrichment against mutation rates: an observed count of new
// mutations against its expectation 2 N mu under a Poisson law.
#pragma once
#include <cstdint>

// The expected count among n offspring of a class of haploid rate mu:
// 2 x n x mu (two genomes per offspring).
double denovo_expected(int64_t n, double mu);

// P(X >= obs) for X ~ Poisson(mean): 1 at obs 0; 0 for obs > 0 at mean 0.
double poisson_upper(int64_t obs, double mean);

// The exact (Garwood) central interval of a Poisson mean at level (0.99:
// 99 %) given obs: [Gamma^-1((1 - level)/2; obs), Gamma^-1((1 + level)/2;
// obs + 1)], the lower end 0 at obs 0.
struct PoissonInterval {
    double lo = 0, hi = 0;
};
PoissonInterval poisson_interval(int64_t obs, double level);
