// Saddlepoint approximation (Lugannani-Rice, as Kuonen 1999 applies it to
// quadratic forms, with Daniels' second-order term in the tail) to the upper
// tail of Q = sum_j lambda_j X_j, X_j independent one-degree chi-squares,
// lambda_j non-zero, of either sign, at least one positive. It keeps its
// relative accuracy far into the tail, where an inversion that sums terms
// of size one cannot; it has no error bound:
// within 6 % of exact values in our tests (3 % low in the far tail of a
// single chi-square, where the weight of largest size dominates).
#pragma once
#include <span>

// P(Q > c); 1 for c <= 0 when no weight is negative.
double saddlepoint_upper_tail(std::span<const double> lambda, double c);
