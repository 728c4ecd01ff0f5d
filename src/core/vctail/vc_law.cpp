#include "core/vctail/vc_law.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

void EigenScratchFree::operator()(void* w) const
{
    gsl_eigen_symm_free(static_cast<gsl_eigen_symm_workspace*>(w));
}

namespace {

int32_t root(std::vector<int32_t>& parent, int32_t t)
{
    while (parent[static_cast<size_t>(t)] != t) {
        int32_t& p = parent[static_cast<size_t>(t)];
        p = parent[static_cast<size_t>(p)];  // path halving
        t = p;
    }
    return t;
}

// Eigenvalues of the symmetric n x n s.dense into s.lambda; false when the
// matrix is not finite or the solver fails.
bool eigenvalues(size_t n, VcLawScratch& s)
{
    s.lambda.assign(n, 0.0);
    for (size_t i = 0; i < n * n; ++i)
        if (!std::isfinite(s.dense[i]))
            return false;
    if (s.eigen_size != n) {
        s.eigen.reset(gsl_eigen_symm_alloc(n));
        s.eigen_size = s.eigen ? n : 0;
        if (!s.eigen)
            return false;
    }
    gsl_matrix_view mv = gsl_matrix_view_array(s.dense.data(), n, n);
    gsl_vector_view ev = gsl_vector_view_array(s.lambda.data(), n);
    return gsl_eigen_symm(&mv.matrix, &ev.vector,
                          static_cast<gsl_eigen_symm_workspace*>(s.eigen.get())) == GSL_SUCCESS;
}

// A block's pieces: piece i has the entries entry[start[i] .. start[i + 1])
// of u (a whole unit, or the part of a unit a cut block keeps together),
// each piece taking one sign.
struct Block {
    const int32_t* start;
    const int32_t* entry;
    int32_t k;
};

// Local column numbers: s.local[c] for the shared columns of the block, in
// the order its units carry them; s.cols the columns themselves.
void number_block_columns(const ExactUnits& u, const Block& b, VcLawScratch& s)
{
    s.cols.clear();
    for (int32_t i = 0; i < b.k; ++i) {
        const int32_t* piece = b.entry + b.start[i];
        for (const int32_t* x = piece; x < b.entry + b.start[i + 1]; ++x) {
            const int32_t e = *x;
            const int32_t c = u.col[static_cast<size_t>(e)];
            if (s.local[static_cast<size_t>(c)] < 0) {
                s.local[static_cast<size_t>(c)] = static_cast<int32_t>(s.cols.size());
                s.cols.push_back(c);
            }
        }
    }
}

// Every sign pattern of the block (unit 0 kept +), in Gray-code order on
// exact fixed-point sums; the distinct values with their probabilities.
void exact_block(const ExactUnits& u, const Block& b, VcLaw& law, VcLawScratch& s)
{
    number_block_columns(u, b, s);
    s.sums.assign(s.cols.size(), 0);
    for (int32_t i = 0; i < b.k; ++i) {
        const int32_t* piece = b.entry + b.start[i];
        for (const int32_t* x = piece; x < b.entry + b.start[i + 1]; ++x)
            s.sums[static_cast<size_t>(s.local[static_cast<size_t>(u.col[static_cast<size_t>(*x)])])] +=
                u.value[static_cast<size_t>(*x)];
    }
    const uint64_t patterns = uint64_t{1} << (b.k - 1);
    const int scale = -2 * u.vc_exponent;
    s.q.resize(patterns);
    for (uint64_t i = 0; i < patterns; ++i) {
        if (i > 0) {
            const int32_t j = std::countr_zero(i) + 1;
            const bool neg = (((i ^ (i >> 1)) >> (j - 1)) & 1u) != 0;
            const int32_t* piece = b.entry + b.start[j];
            for (const int32_t* x = piece; x < b.entry + b.start[j + 1]; ++x) {
                const int32_t e = *x;
                const int64_t twice = 2 * u.value[static_cast<size_t>(e)];
                s.sums[static_cast<size_t>(s.local[static_cast<size_t>(u.col[static_cast<size_t>(e)])])] +=
                    neg ? -twice : twice;
            }
        }
        double q = 0.0;
        for (size_t c = 0; c < s.cols.size(); ++c) {
            const double d = static_cast<double>(s.sums[c]);
            q += u.w2[static_cast<size_t>(s.cols[c])] * (d * d);
        }
        s.q[i] = std::ldexp(q, scale);
    }
    for (int32_t c : s.cols)
        s.local[static_cast<size_t>(c)] = -1;
    std::sort(s.q.begin(), s.q.end());
    const double each = std::ldexp(1.0, -(b.k - 1));
    const size_t first = law.value.size();
    for (size_t i = 0; i < s.q.size();) {
        size_t j = i + 1;
        // The same value up to the rounding of a sum of squares.
        while (j < s.q.size() && s.q[j] - s.q[i] <= 1e-12 * s.q[j])
            ++j;
        law.value.push_back(s.q[i]);
        law.prob.push_back(each * static_cast<double>(j - i));
        i = j;
    }
    // Past block_bins distinct values, neighbours within one of block_bins
    // equal steps of the range are merged (their mean and total
    // probability), the largest and least values kept as they are: the
    // generating function's cost stays bounded, its change is far below
    // the saddlepoint's own error.
    const size_t count = law.value.size() - first;
    if (count > static_cast<size_t>(block_bins)) {
        const double lo = law.value[first], hi = law.value.back();
        const double step = (hi - lo) / block_bins;
        size_t out = first + 1;
        for (size_t i = first + 1; i + 1 < first + count;) {
            const double end = lo + step * std::ceil((law.value[i] - lo) / step + 1e-12);
            double p = 0.0, pv = 0.0;
            size_t j = i;
            for (; j + 1 < first + count && law.value[j] <= end; ++j) {
                p += law.prob[j];
                pv += law.prob[j] * law.value[j];
            }
            if (j == i) {  // a value on a bin's edge
                p = law.prob[j];
                pv = p * law.value[j];
                ++j;
            }
            law.value[out] = pv / p;
            law.prob[out] = p;
            ++out;
            i = j;
        }
        law.value[out] = hi;
        law.prob[out] = law.prob[first + count - 1];
        ++out;
        law.value.resize(out);
        law.prob.resize(out);
    }
    law.block_start.push_back(static_cast<int32_t>(law.value.size()));
    ++law.exact_blocks;
}

// The block's Gaussian analogue: its diagonal into the constant, the
// eigenvalues of its off-diagonal form into law.mu.
bool gaussian_block(const ExactUnits& u, const Block& b, const VcLawSettings& settings,
                    VcLaw& law, VcLawScratch& s)
{
    const int scale = -u.vc_exponent;
    number_block_columns(u, b, s);
    const size_t m = s.cols.size();
    auto a_of = [&](int32_t e) {
        return std::ldexp(static_cast<double>(u.value[static_cast<size_t>(e)]), scale);
    };
    double trace = 0.0, diag_square = 0.0;
    for (int32_t i = 0; i < b.k; ++i) {
        double d = 0.0;
        for (int32_t x = b.start[i]; x < b.start[i + 1]; ++x) {
            const int32_t e = b.entry[x];
            d += u.w2[static_cast<size_t>(u.col[static_cast<size_t>(e)])] * a_of(e) * a_of(e);
        }
        trace += d;
        diag_square += d * d;
    }
    law.constant += trace;
    bool ok = true;
    if (b.k <= settings.eigen_max) {
        // M = K - diag K over the block's units: per column, its entries'
        // products in pairs of distinct units. s.q holds the column lists.
        const size_t k = static_cast<size_t>(b.k);
        s.dense.assign(k * k, 0.0);
        // Entries of each local column: (local unit, a) through a counting sort.
        std::vector<int32_t>& start = s.order;
        start.assign(m + 1, 0);
        for (int32_t i = 0; i < b.k; ++i) {
            const int32_t* piece = b.entry + b.start[i];
            for (const int32_t* x = piece; x < b.entry + b.start[i + 1]; ++x)
                ++start[static_cast<size_t>(s.local[static_cast<size_t>(u.col[static_cast<size_t>(*x)])]) + 1];
        }
        std::partial_sum(start.begin(), start.end(), start.begin());
        s.block_of.assign(static_cast<size_t>(start[m]), 0);  // the entry's local unit
        s.q.assign(static_cast<size_t>(start[m]), 0.0);       // its a
        std::vector<int32_t>& fill = s.fill;
        fill.assign(start.begin(), start.end() - 1);
        for (int32_t i = 0; i < b.k; ++i) {
            const int32_t* piece = b.entry + b.start[i];
            for (const int32_t* x = piece; x < b.entry + b.start[i + 1]; ++x) {
                const int32_t e = *x;
                const size_t c = static_cast<size_t>(s.local[static_cast<size_t>(u.col[static_cast<size_t>(e)])]);
                const size_t at = static_cast<size_t>(fill[c]++);
                s.block_of[at] = i;
                s.q[at] = a_of(e);
            }
        }
        for (size_t c = 0; c < m; ++c) {
            const double w2 = u.w2[static_cast<size_t>(s.cols[c])];
            for (int32_t x = start[c]; x < start[c + 1]; ++x)
                for (int32_t y = start[c]; y < start[c + 1]; ++y)
                    if (x != y)
                        s.dense[static_cast<size_t>(s.block_of[static_cast<size_t>(x)]) * k +
                                static_cast<size_t>(s.block_of[static_cast<size_t>(y)])] +=
                            w2 * s.q[static_cast<size_t>(x)] * s.q[static_cast<size_t>(y)];
        }
        double rows = 0.0, fourth = 0.0;
        for (size_t i = 0; i < k; ++i) {
            double r = 0.0;
            for (size_t j = 0; j < k; ++j) {
                const double v = s.dense[i * k + j] * s.dense[i * k + j];
                r += v;
                fourth += v * v;
            }
            rows += r * r;
        }
        law.quartic += 32.0 * fourth - 96.0 * rows;
        ok = eigenvalues(k, s);
        for (double l : s.lambda)
            law.mu.push_back(l);
    } else {
        // The block's m x m matrix W A'A W: the same non-zero eigenvalues as
        // K, whose variance 2 tr K^2 the signs lower to 2 (tr K^2 - sum K_tt^2).
        s.dense.assign(m * m, 0.0);
        for (int32_t i = 0; i < b.k; ++i) {
            const int32_t* piece = b.entry + b.start[i];
            for (const int32_t* x = piece; x < b.entry + b.start[i + 1]; ++x) {
                const int32_t e = *x;
                const size_t c = static_cast<size_t>(s.local[static_cast<size_t>(u.col[static_cast<size_t>(e)])]);
                const double v = std::sqrt(u.w2[static_cast<size_t>(s.cols[c])]) * a_of(e);
                for (const int32_t* y = piece; y < b.entry + b.start[i + 1]; ++y) {
                    const int32_t f = *y;
                    const size_t d = static_cast<size_t>(s.local[static_cast<size_t>(u.col[static_cast<size_t>(f)])]);
                    s.dense[c * m + d] += v * std::sqrt(u.w2[static_cast<size_t>(s.cols[d])]) * a_of(f);
                }
            }
        }
        ok = eigenvalues(m, s);
        double tr_k2 = 0.0;
        for (double l : s.lambda)
            tr_k2 += l * l;
        const double c = tr_k2 > diag_square ? std::sqrt((tr_k2 - diag_square) / tr_k2) : 0.0;
        for (double l : s.lambda)
            law.mu.push_back(c * l);
    }
    for (int32_t c : s.cols)
        s.local[static_cast<size_t>(c)] = -1;
    ++law.gaussian_blocks;
    return ok;
}

// One variant of many carriers, too many to enumerate: its entries'
// w_c a_tc, whose square sum's law the saddlepoint reads through its exact
// moment generating function (vc_saddlepoint.cpp).
void column_piece(const ExactUnits& u, const Block& b, VcLaw& law)
{
    const int scale = -u.vc_exponent;
    for (int32_t x = 0; x < b.start[b.k]; ++x) {
        const int32_t e = b.entry[x];
        const double w = std::sqrt(u.w2[static_cast<size_t>(u.col[static_cast<size_t>(e)])]);
        law.column_b.push_back(w * std::ldexp(static_cast<double>(u.value[static_cast<size_t>(e)]), scale));
    }
    law.column_start.push_back(static_cast<int32_t>(law.column_b.size()));
    ++law.column_blocks;
    law.largest_block = std::max(law.largest_block, b.k);
}

// Splits the variants of the group s.triple[x .. y) (sorted by unit) into
// sub-groups of at most enumerate_max units each, s.col_group[c] numbering
// them by a variant of each: the variants in breadth-first order along the
// units they share, each joining the current sub-group while its units
// fit, so that variants sharing units mostly stay together. A variant with
// more carriers than that is a sub-group of its own.
void split_group(const ExactUnits& u, size_t x, size_t y, int32_t enumerate_max, VcLawScratch& s)
{
    // The group's variants, and each one's units; and variant pairs joined
    // by a unit.
    s.cols.clear();
    for (size_t z = x; z < y; ++z) {
        const int32_t c = u.col[static_cast<size_t>(s.triple[z][2])];
        if (s.local[static_cast<size_t>(c)] < 0) {
            s.local[static_cast<size_t>(c)] = static_cast<int32_t>(s.cols.size());
            s.cols.push_back(c);
        }
    }
    const size_t m = s.cols.size();
    s.col_units.assign(m, {});
    s.col_links.assign(m, {});
    for (size_t p = x; p < y;) {
        size_t q = p + 1;
        while (q < y && s.triple[q][1] == s.triple[p][1])
            ++q;
        for (size_t i = p; i < q; ++i) {
            const auto a = static_cast<size_t>(s.local[static_cast<size_t>(u.col[static_cast<size_t>(s.triple[i][2])])]);
            s.col_units[a].push_back(s.triple[i][1]);
            for (size_t j = i + 1; j < q; ++j) {
                const auto b = static_cast<size_t>(s.local[static_cast<size_t>(u.col[static_cast<size_t>(s.triple[j][2])])]);
                s.col_links[a].push_back(static_cast<int32_t>(b));
                s.col_links[b].push_back(static_cast<int32_t>(a));
            }
        }
        p = q;
    }
    // Breadth-first order from each unvisited variant in turn.
    s.order.clear();
    s.block_of.assign(m, 0);  // visited
    for (size_t start = 0; start < m; ++start) {
        if (s.block_of[start])
            continue;
        s.block_of[start] = 1;
        const size_t head0 = s.order.size();
        s.order.push_back(static_cast<int32_t>(start));
        for (size_t head = head0; head < s.order.size(); ++head)
            for (int32_t b : s.col_links[static_cast<size_t>(s.order[head])])
                if (!s.block_of[static_cast<size_t>(b)]) {
                    s.block_of[static_cast<size_t>(b)] = 1;
                    s.order.push_back(b);
                }
    }
    // Greedy sub-groups; s.mark[t] = the sub-group that holds unit t.
    if (s.mark.size() < static_cast<size_t>(u.k))
        s.mark.assign(static_cast<size_t>(u.k), -1);
    int32_t current = -1, units = 0;
    s.fill.clear();  // units marked, to clear after
    for (int32_t a : s.order) {
        const auto& list = s.col_units[static_cast<size_t>(a)];
        int32_t added = 0;
        for (int32_t t : list)
            added += current < 0 || s.mark[static_cast<size_t>(t)] != current;
        if (current < 0 || units + added > enumerate_max) {
            current = s.cols[static_cast<size_t>(a)];
            units = 0;
        }
        for (int32_t t : list)
            if (s.mark[static_cast<size_t>(t)] != current) {
                if (s.mark[static_cast<size_t>(t)] < 0)
                    s.fill.push_back(t);
                s.mark[static_cast<size_t>(t)] = current;
                ++units;
            }
        s.col_group[static_cast<size_t>(s.cols[static_cast<size_t>(a)])] = current;
    }
    for (int32_t t : s.fill)
        s.mark[static_cast<size_t>(t)] = -1;
    for (int32_t c : s.cols)
        s.local[static_cast<size_t>(c)] = -1;
}

// What cutting the group s.triple[x .. y) into its sub-groups takes from
// Q's variance: 2 sum over ordered pairs of variants c != d of
// w_c^2 w_d^2 sum_{p != q} a_pc a_pd a_qc a_qd over the pieces p, q that
// carry both, = (sum_p a_pc a_pd)^2 - sum_p (a_pc a_pd)^2 in each pair;
// 0 where that is negative (the cut law is then the wider one).
double cut_covariance(const ExactUnits& u, size_t x, size_t y, VcLawScratch& s, bool& lost_shared)
{
    const int scale = -u.vc_exponent;
    auto b_of = [&](int32_t e) {
        return std::sqrt(u.w2[static_cast<size_t>(u.col[static_cast<size_t>(e)])]) *
               std::ldexp(static_cast<double>(u.value[static_cast<size_t>(e)]), scale);
    };
    s.cross.clear();
    for (size_t p = x; p < y;) {
        size_t q = p + 1;
        while (q < y && s.triple[q][1] == s.triple[p][1])
            ++q;
        for (size_t i = p; i < q; ++i)
            for (size_t j = i + 1; j < q; ++j) {
                const int32_t e = s.triple[i][2], f = s.triple[j][2];
                const auto c = static_cast<uint64_t>(u.col[static_cast<size_t>(e)]);
                const auto d = static_cast<uint64_t>(u.col[static_cast<size_t>(f)]);
                if (s.col_group[c] == s.col_group[d])
                    continue;  // kept together
                s.cross.push_back({std::min(c, d) << 32 | std::max(c, d), b_of(e) * b_of(f)});
            }
        p = q;
    }
    std::sort(s.cross.begin(), s.cross.end());
    double lost = 0.0;
    for (size_t i = 0; i < s.cross.size();) {
        size_t j = i;
        double sum = 0.0, square = 0.0;
        for (; j < s.cross.size() && s.cross[j].first == s.cross[i].first; ++j) {
            sum += s.cross[j].second;
            square += s.cross[j].second * s.cross[j].second;
        }
        lost_shared |= j - i >= 2;
        lost += 4.0 * (sum * sum - square);
        i = j;
    }
    return std::max(lost, 0.0);
}

} // namespace

void vc_law(const ExactUnits& u, const VcLawSettings& settings, VcLaw& law, VcLawScratch& s)
{
    law.constant = 0.0;
    law.block_start.assign(1, 0);
    law.value.clear();
    law.prob.clear();
    law.mu.clear();
    law.column_start.assign(1, 0);
    law.column_b.clear();
    law.column_blocks = 0;
    law.normal_var = 0.0;
    law.cut_shared = false;
    law.quartic = 0.0;
    law.exact_blocks = law.gaussian_blocks = law.largest_block = 0;
    law.finite = u.finite;
    if (!u.finite)
        return;
    law.constant = std::ldexp(u.constant, -2 * u.vc_exponent);
    const size_t k = static_cast<size_t>(u.k);
    // Blocks: units joined through the shared columns they carry.
    s.parent.resize(k);
    std::iota(s.parent.begin(), s.parent.end(), 0);
    s.col_unit.assign(static_cast<size_t>(u.shared), -1);
    s.local.assign(static_cast<size_t>(u.shared), -1);
    for (size_t t = 0; t < k; ++t)
        for (int32_t e = u.unit_start[t]; e < u.unit_start[t + 1]; ++e) {
            int32_t& first = s.col_unit[static_cast<size_t>(u.col[static_cast<size_t>(e)])];
            if (first < 0) {
                first = static_cast<int32_t>(t);
                continue;
            }
            const int32_t a = root(s.parent, first), b = root(s.parent, static_cast<int32_t>(t));
            if (a != b)
                s.parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
        }
    // Units by block (blocks by their least unit, units rising): a stable
    // order, so the law does not depend on anything but the units.
    std::vector<int32_t>& units = s.units;  // moving units only
    units.clear();
    for (size_t t = 0; t < k; ++t)
        if (u.unit_start[t + 1] > u.unit_start[t])
            units.push_back(static_cast<int32_t>(t));
    std::vector<int32_t>& rooted = s.rooted;
    rooted.resize(units.size());
    for (size_t i = 0; i < units.size(); ++i)
        rooted[i] = root(s.parent, units[i]);
    std::vector<size_t>& by = s.by;
    by.resize(units.size());
    std::iota(by.begin(), by.end(), size_t{0});
    std::stable_sort(by.begin(), by.end(),
                     [&](size_t x, size_t y) { return rooted[x] < rooted[y]; });
    std::vector<int32_t>& sorted = s.sorted;
    sorted.resize(units.size());
    for (size_t i = 0; i < by.size(); ++i)
        sorted[i] = units[by[i]];
    const int32_t enumerate_max = std::min(settings.enumerate_max, vc_block_limit);
    s.col_group.assign(static_cast<size_t>(u.shared), 0);
    s.cparent.resize(static_cast<size_t>(u.shared));
    std::iota(s.cparent.begin(), s.cparent.end(), 0);
    auto one_variant = [&](const Block& b) {
        for (int32_t x = 1; x < b.start[b.k]; ++x)
            if (u.col[static_cast<size_t>(b.entry[x])] != u.col[static_cast<size_t>(b.entry[0])])
                return false;
        return true;
    };
    auto piece = [&](const Block& b) {
        law.largest_block = std::max(law.largest_block, b.k);
        if (settings.cut && b.k > settings.column_max && b.k <= enumerate_max && one_variant(b))
            column_piece(u, b, law);  // as exact, and cheaper than 2^(k-1) patterns
        else if (b.k <= enumerate_max)
            exact_block(u, b, law, s);
        else if (!gaussian_block(u, b, settings, law, s))
            law.finite = false;
    };
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i + 1;
        while (j < sorted.size() && rooted[by[j]] == rooted[by[i]])
            ++j;
        const bool cut = settings.cut && static_cast<int32_t>(j - i) > enumerate_max;
        // (group, unit, entry) of the block's entries: one group, every
        // unit whole, unless the block is cut.
        s.triple.clear();
        if (cut) {
            // Columns sharing two units or more stay together; a unit that
            // links groups is cut into one piece per group.
            s.pairs.clear();
            for (size_t x = i; x < j; ++x) {
                const size_t t = static_cast<size_t>(sorted[x]);
                for (int32_t e = u.unit_start[t]; e < u.unit_start[t + 1]; ++e)
                    for (int32_t f = e + 1; f < u.unit_start[t + 1]; ++f) {
                        const auto c = static_cast<uint64_t>(u.col[static_cast<size_t>(e)]);
                        const auto d = static_cast<uint64_t>(u.col[static_cast<size_t>(f)]);
                        s.pairs.push_back(std::min(c, d) << 32 | std::max(c, d));
                    }
            }
            std::sort(s.pairs.begin(), s.pairs.end());
            for (size_t x = 1; x < s.pairs.size(); ++x)
                if (s.pairs[x] == s.pairs[x - 1]) {
                    const int32_t a = root(s.cparent, static_cast<int32_t>(s.pairs[x] >> 32));
                    const int32_t b = root(s.cparent, static_cast<int32_t>(s.pairs[x] & 0xffffffffu));
                    if (a != b)
                        s.cparent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
                }
        }
        for (size_t x = i; x < j; ++x) {
            const size_t t = static_cast<size_t>(sorted[x]);
            for (int32_t e = u.unit_start[t]; e < u.unit_start[t + 1]; ++e)
                s.triple.push_back({cut ? root(s.cparent, u.col[static_cast<size_t>(e)]) : 0,
                                    static_cast<int32_t>(t), e});
        }
        std::sort(s.triple.begin(), s.triple.end());
        // A group still too large is cut into its variants, each its own
        // group (numbered after every column).
        auto group_end = [&](size_t x) {
            size_t y = x;
            while (y < s.triple.size() && s.triple[y][0] == s.triple[x][0])
                ++y;
            return y;
        };
        bool recut = false;
        for (size_t x = 0; cut && x < s.triple.size();) {
            const size_t y = group_end(x);
            int32_t pieces = 1;
            for (size_t z = x + 1; z < y; ++z)
                pieces += s.triple[z][1] != s.triple[z - 1][1];
            if (pieces > enumerate_max) {
                recut = true;
                split_group(u, x, y, enumerate_max, s);
                bool lost = false;
                law.normal_var += cut_covariance(u, x, y, s, lost);
                law.cut_shared |= lost;
                for (size_t z = x; z < y; ++z)
                    s.triple[z][0] = u.shared + s.col_group[static_cast<size_t>(u.col[static_cast<size_t>(s.triple[z][2])])];
            }
            x = y;
        }
        if (recut)
            std::sort(s.triple.begin(), s.triple.end());
        for (size_t x = 0; x < s.triple.size();) {
            const size_t y = group_end(x);
            s.piece_start.assign(1, 0);
            s.piece_entry.clear();
            for (size_t z = x; z < y; ++z) {
                if (z > x && s.triple[z][1] != s.triple[z - 1][1])
                    s.piece_start.push_back(static_cast<int32_t>(s.piece_entry.size()));
                s.piece_entry.push_back(s.triple[z][2]);
            }
            s.piece_start.push_back(static_cast<int32_t>(s.piece_entry.size()));
            const Block b{s.piece_start.data(), s.piece_entry.data(),
                          static_cast<int32_t>(s.piece_start.size() - 1)};
            if (cut && s.triple[x][0] >= u.shared && b.k > enumerate_max)
                column_piece(u, b, law);
            else
                piece(b);
            x = y;
        }
        i = j;
    }
}
