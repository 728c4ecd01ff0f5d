// The p-value of a mixture of one-degree chi-squares: Davies' inversion to
// a relative accuracy, the saddlepoint where that accuracy is out of reach.
#pragma once
#include <cstdint>
#include <span>

enum class TailMethod { exact, davies, saddlepoint, skewness, kurtosis, none };

struct MixturePValue {
    double p = 0.0;      // NaN when undefined
    double bound = 0.0;  // error bound of p; NaN for the saddlepoint
    TailMethod method = TailMethod::none;
};

struct MixtureSettings {
    // Davies is run until its bound is within this share of p...
    double relative_accuracy = 1e-3;
    // ...and given up when that would ask for an absolute accuracy below
    // this (the sum has terms of size one: rounding sets a floor near 1e-16).
    double absolute_floor = 1e-14;
    int64_t max_terms = 200000;
};

// P(sum_j lambda_j X_j > c) with lambda_j of either sign as an eigensolver
// gives them: weights of size at most 1e-12 of the largest size are dropped
// (they cannot move the tail beyond the accuracy asked for), all weights
// are scaled by the largest size, one remaining weight is a scaled
// chi-square (exact), and so are c <= 0 with no negative weight (1) and
// c >= 0 with no positive one (0). NaN when a weight or c is not finite or
// every weight is zero.
MixturePValue mixture_upper_tail(std::span<const double> lambda, double c,
                                 const MixtureSettings& set = {});
