// Upper tail of a mixture Q = sum_j lambda_j X_j of independent
// one-degree chi-squares, by Davies' inversion of the characteristic
// function with the trapezoidal rule (Davies 1980), in double precision.
//
// The half-step trapezoidal sum
//   P(Q > c) ~ 1/2 + sum_{k=0}^{K-1} Im[phi(u_k) exp(-i u_k c)] / (pi (k + 1/2)),
//   u_k = (k + 1/2) Delta,
// is exact but for two errors, both bounded here:
// - aliasing: at most P(Q > c + 2 pi / Delta) + P(Q < c - 2 pi / Delta);
//   Delta is chosen so that Chernoff bounds of both tails are within budget;
// - truncation: at most (1/pi) int_U^inf |phi(u)| / u du with
//   U = (K - 1/2) Delta; since log |phi| is concave in log u with slope
//   -a(u), the integral is at most |phi(U)| / (pi a(U)).
// A rounding estimate is added to the bound. Where the bound cannot be met
// within the term limit the result says so, and the caller falls back.
#pragma once
#include <cstdint>
#include <span>

struct MixtureTail {
    double p = 0.0;      // the estimate of P(Q > c)
    double bound = 0.0;  // |p - P(Q > c)| <= bound
    int64_t terms = 0;   // trapezoidal terms summed
    bool ok = false;     // false: the accuracy needs more than max_terms terms
};

// lambda: the non-zero weights, of either sign, at least one positive (drop
// zeros before). acc: the absolute accuracy asked for, above 0.
MixtureTail davies_upper_tail(std::span<const double> lambda, double c, double acc,
                              int64_t max_terms);

// The cumulant generating function of Q and its first four derivatives at
// s with every 1 - 2 s lambda_j > 0: K(s) = -1/2 sum log(1 - 2 s lambda_j), whose j-th
// derivative is 1/2 sum (j - 1)! (2 lambda / (1 - 2 s lambda))^j.
struct Cumulants {
    double s = 0.0;
    double k0 = 0.0, k1 = 0.0, k2 = 0.0, k3 = 0.0, k4 = 0.0;
};
Cumulants mixture_cumulants(std::span<const double> lambda, double s);
// The same at s = (1 - d) / (2 pole), pole the largest lambda (above 0) or
// the smallest (below 0), computed so that 0 < d keeps its digits when s
// comes very near the pole 1 / (2 pole).
Cumulants cumulants_near_pole(std::span<const double> lambda, double pole, double d);
