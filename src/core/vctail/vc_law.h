// The variance component's sign-flip law as a sum of independent pieces, for
// its saddlepoint tail (vc_saddlepoint.h).
//
// Q = sum_c w_c^2 S_c^2, S_c = sum_t s_t a_tc, depends on a unit's sign only
// through the variants it carries. Units joined by a shared variant, directly
// or through others, form a block; the blocks' signs are independent, so Q is
// a constant (the variants carried by one unit) plus a sum of independent
// block values, and its cumulant generating function is the sum of theirs.
// - A block of at most enumerate_max units has its law exactly: its
//   2^(k_b - 1) sign patterns (the block's global flip leaves it unchanged),
//   as distinct values with their probabilities. Sparse regions, where the
//   chi-square forms are worst, are made of such blocks.
// - Without cut, a larger block is its Gaussian analogue (the default cuts,
//   below; the analogue stays for comparison): its diagonal sum_t K_tt is a
//   constant (s_t^2 = 1), the rest the off-diagonal form s' M s,
//   M = K - diag K, which for Gaussian s is sum_j mu_j (X_j - 1) over M's
//   eigenvalues (X_j one-degree chi-squares): the exact first three
//   cumulants. Its fourth is too large by 96 sum_t (sum_u M_tu^2)^2
//   - 32 sum_tu M_tu^4, kept as quartic for the corrected form. Above
//   eigen_max units the eigenvalues come from the block's m_b x m_b matrix
//   W A'A W instead, scaled to keep the sign-flip variance (its first two
//   cumulants exactly).
// - With cut, a block too large to enumerate is first cut where one unit
//   alone joins two groups of variants (the variants that share two units
//   or more stay together): such a unit's entries in each group take
//   independent signs. When no two groups are joined by two units and no
//   three groups form a cycle, this keeps Q's first three cumulants (the
//   terms of tr M^2 and tr M^3 all lie within a group) and changes only
//   the fourth. A group still too large to enumerate is cut into
//   sub-groups of whole variants that fit (which loses the covariances of
//   the squares of variants in different sub-groups that share two units
//   or more; that variance is given back as a normal term, and the lost
//   dependence is flagged); a variant whose carriers are too many to
//   enumerate (or, alone in its block, more than column_max) keeps its
//   exact law through its moment generating function (vc_saddlepoint.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/exact/exact_units.h"

// Blocks of up to this many units can be enumerated (their fixed-point sums
// stay below 2^61).
inline constexpr int32_t vc_block_limit = 24;
// An enumerated block keeps at most about this many distinct values.
inline constexpr int32_t block_bins = 1024;

struct VcLawSettings {
    int32_t enumerate_max = 20;  // largest block taken exactly
    // A block of one variant with more carriers than this keeps its exact
    // law through its generating function (cut), not its patterns.
    int32_t column_max = 16;
    int32_t eigen_max = 1000;    // largest block with k_b x k_b eigenvalues
    bool cut = true;             // cut larger blocks at their single links
};

struct VcLaw {
    double constant = 0.0;  // the part no sign moves (natural scale)
    // Exact blocks, one after another: value[i] with probability prob[i]
    // for i in block_start[b] .. block_start[b + 1] - 1, values rising.
    std::vector<int32_t> block_start{0};
    std::vector<double> value;
    std::vector<double> prob;
    // The Gaussian blocks' deviations from their diagonal, all together:
    // sum_j mu[j] (X_j - 1).
    std::vector<double> mu;
    double quartic = 0.0;  // sign-flip minus Gaussian fourth cumulant
    // Single variants cut out of a block, too large to enumerate: their
    // entries b_t = w_c a_tc for t in column_start[j] .. column_start[j + 1] - 1;
    // the piece is (sum_t s_t b_t)^2.
    std::vector<int32_t> column_start{0};
    std::vector<double> column_b;
    // The variance that cutting a group into its variants took away, given
    // back as a normal term (the cut law's first two cumulants exact).
    double normal_var = 0.0;
    // Some cut variants shared units: their squares' dependence beyond the
    // variance is lost, and the tail may be too thin (vc_tail_guarded).
    bool cut_shared = false;
    int32_t exact_blocks = 0, gaussian_blocks = 0, column_blocks = 0;
    int32_t largest_block = 0;
    bool finite = true;
};

struct EigenScratchFree {
    void operator()(void* w) const;
};

// Reused from test to test: no allocation once the largest has been seen.
struct VcLawScratch {
    std::vector<int32_t> parent;     // union-find over units
    std::vector<int32_t> col_unit;   // per shared column: a unit carrying it
    std::vector<int32_t> order, block_of, local, units, rooted, sorted, fill;
    std::vector<size_t> by;
    std::vector<int32_t> cparent, piece_start, piece_entry;  // cutting blocks
    std::vector<uint64_t> pairs;
    std::vector<std::pair<uint64_t, double>> cross;
    std::vector<int32_t> col_group, mark;
    std::vector<std::vector<int32_t>> col_units, col_links;
    std::vector<std::array<int32_t, 3>> triple;
    std::vector<int64_t> sums;
    std::vector<double> q, dense, lambda;
    std::vector<int32_t> cols;
    std::unique_ptr<void, EigenScratchFree> eigen;  // gsl_eigen_symm_workspace
    size_t eigen_size = 0;
};

// The law of Q for the units u (exact_units). finite false when a
// contribution is not finite or the eigensolver failed.
void vc_law(const ExactUnits& u, const VcLawSettings& settings, VcLaw& law, VcLawScratch& s);
