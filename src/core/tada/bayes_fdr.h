// Bayesian false discovery rates of a list of Bayes factors: the genes in
// order of decreasing factor, each one's posterior probability of being a
// risk gene, PPA = pi BF / (1 - pi + pi BF) with pi = 1 - pi0, and the q-value
// at rank i, the mean of 1 - PPA over the first i genes.
#pragma once
#include <cstddef>
#include <vector>

struct BayesFdr {
    std::vector<size_t> order;   // gene indices, largest factor first (ties in input order)
    std::vector<double> ppa;     // per gene, in input order
    std::vector<double> qvalue;  // per gene, in input order
};

// log_bf: natural logs of the factors; pi0 in (0, 1).
BayesFdr bayes_fdr(const std::vector<double>& log_bf, double pi0);
