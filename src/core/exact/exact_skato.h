// The exact p of the optimal mix: over the 2^(k-1) sign patterns, each
// rho's statistic Q_rho = (1 - rho) Q_vc + rho Q_burden (rho over the grid
// given: core/omnibus/skato.h's) gets its exact p-value in every pattern;
// the observed minimum over rho is then calibrated over the same patterns:
// p = P(min_rho p_rho <= observed min_rho p_rho).
//
// No pattern's p-value is formed. With N patterns, p_rho(E) = n_rho(E) / N,
// n_rho(E) the patterns whose Q_rho is at least Q_rho(E) (ties as
// exact_at_least counts them), and C = min_rho n_rho(observed), a pattern
// counts iff n_rho(E) <= C for some rho, i.e. iff Q_rho(E) - 1e-12 Q_rho(E)
// exceeds t_rho, the (C+1)-th largest Q_rho over the patterns. So each rho
// needs one order statistic: a sample of the patterns brackets it, the walk
// gathers the bracket (or counts it by bins where too full) and settles
// the patterns outside every bracket; where a bracket misses or was
// counted, another walk on the bin that holds the rank now known or on a
// new bracket from the sample, and after four walks, counts of the bits of
// Q_rho (a walk per digit) and one more walk to count. Every count is an
// integer and every Q_rho is formed from the exact fixed-point sums as the
// clear loop forms it, so the p is the clear loop's to the bit, whatever
// the path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/exact/exact_tail.h"
#include "core/exact/exact_units.h"

// How one test's enumeration goes: the selection gathers at most
// candidates values (8 bytes each, 8 MB) over all rho and keeps at most
// candidates / 4 undecided patterns (16 bytes each), besides a sample of
// at most about 2^16 values a rho: at most 16 MB with eight rho (and
// 256 KB of counts), reused from test to test. guess: bracket the first
// walk on the sample's estimate of C (else only the later walks, on C
// known, gather). sample: the sample's size (0: as the number of patterns
// asks; every pattern when at least that number, and then the brackets
// are exact).
struct ExactSkatoSettings {
    size_t candidates = size_t{1} << 20;
    bool guess = true;
    uint64_t sample = 0;
};

struct ExactSkatoScratch {
    std::vector<double> vc, burden, mix, sorted, min_p;  // the clear loop's
    std::vector<int64_t> sums;
    std::vector<uint64_t> sample, kept;
    std::vector<std::vector<uint64_t>> bucket;
    std::vector<double> undecided;
    std::vector<uint32_t> bins;
};

struct ExactSkato {
    ExactTail tail;
    float best_rho = 0.0f;  // the rho of the observed minimum (the first of equal ones)
};

inline constexpr size_t exact_skato_most_rho = 16;

// Enumerated up to min(max_units, exact_max_limit) units (and at most
// exact_skato_most_rho rho), else NaN.
ExactSkato exact_skato(const ExactUnits& u, int32_t max_units, std::span<const float> rho,
                       ExactSkatoScratch& s, const ExactSkatoSettings& memory);
inline ExactSkato exact_skato(const ExactUnits& u, int32_t max_units, std::span<const float> rho,
                              ExactSkatoScratch& s)
{
    return exact_skato(u, max_units, rho, s, ExactSkatoSettings{});
}

// The clear loop the selection is tested against: every rho ranks every
// pattern (a sort, and a search per pattern), every pattern's minimum p is
// kept. About 1 us a pattern for the eight rho.
ExactSkato exact_skato_plain(const ExactUnits& u, int32_t max_units, std::span<const float> rho,
                             ExactSkatoScratch& s);
