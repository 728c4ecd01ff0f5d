#include "core/analytic/analytic_pvalue.h"

#include "core/analytic/burden_saddlepoint.h"

#include <algorithm>
#include <cmath>

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_eigen.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

void EigenWorkspaceFree::operator()(void* w) const
{
    gsl_eigen_symm_free(static_cast<gsl_eigen_symm_workspace*>(w));
}

namespace {

void entry_values(const RegionMatrix& g, const AnalyticInput& in, AnalyticScratch& s)
{
    s.a.resize(g.trio.size());
    if (in.products.size() == g.trio.size())
        std::copy(in.products.begin(), in.products.end(), s.a.begin());
    for (size_t e = 0; in.products.size() != g.trio.size() && e < g.trio.size(); ++e) {
        // The centred phenotype as the statistic forms it, in single precision.
        const float r = in.pheno[static_cast<size_t>(g.trio[e])] - in.centre;
        s.a[e] = static_cast<double>(r) * static_cast<double>(g.residual[e]);
    }
    if (s.dense.size() < in.pheno.size())
        s.dense.assign(in.pheno.size(), 0.0);
}

// The trios' burden scores b_t = sum_c w_c a_tc into s.burden (each
// carrying trio once, in order of first appearance); returns sum_t b_t^2.
double burden_scores(const RegionMatrix& g, std::span<const float> weight, AnalyticScratch& s)
{
    s.burden.clear();
    for (int32_t c = 0; c < g.m; ++c) {
        const double w = static_cast<double>(weight[static_cast<size_t>(c)]);
        for (int64_t e = g.col_start[static_cast<size_t>(c)];
             e < g.col_start[static_cast<size_t>(c) + 1]; ++e)
            s.dense[static_cast<size_t>(g.trio[static_cast<size_t>(e)])] +=
                w * s.a[static_cast<size_t>(e)];
    }
    double v = 0.0;
    // Each touched trio is read once and cleared, whatever its column count.
    for (int32_t c = 0; c < g.m; ++c)
        for (int64_t e = g.col_start[static_cast<size_t>(c)];
             e < g.col_start[static_cast<size_t>(c) + 1]; ++e) {
            double& b = s.dense[static_cast<size_t>(g.trio[static_cast<size_t>(e)])];
            if (b != 0.0)
                s.burden.push_back(b);
            v += b * b;
            b = 0.0;
        }
    return v;
}

// The eigenvalues of the m x m s.gram into s.lambda (unsorted); false when
// the matrix is not finite or the solver fails.
bool symmetric_eigenvalues(size_t m, AnalyticScratch& s)
{
    for (double v : s.gram)
        if (!std::isfinite(v))
            return false;
    if (s.eigen_size != m) {
        s.eigen.reset(gsl_eigen_symm_alloc(m));
        s.eigen_size = s.eigen ? m : 0;
        if (!s.eigen)
            return false;
    }
    gsl_matrix_view mv = gsl_matrix_view_array(s.gram.data(), m, m);
    gsl_vector_view ev = gsl_vector_view_array(s.lambda.data(), m);
    return gsl_eigen_symm(&mv.matrix, &ev.vector,
                          static_cast<gsl_eigen_symm_workspace*>(s.eigen.get())) == GSL_SUCCESS;
}

} // namespace

std::span<const double> region_eigenvalues(const RegionMatrix& g, std::span<const float> weight,
                                           const AnalyticInput& in, AnalyticScratch& s)
{
    entry_values(g, in, s);
    if (g.m == 0)
        return {};
    if (s.index.size() < in.pheno.size())
        s.index.assign(in.pheno.size(), -1);
    s.carriers.clear();
    for (int32_t t : g.trio)
        if (s.index[static_cast<size_t>(t)] < 0) {
            s.index[static_cast<size_t>(t)] = static_cast<int32_t>(s.carriers.size());
            s.carriers.push_back(t);
        }
    const size_t k = s.carriers.size();
    const bool by_trios = k < static_cast<size_t>(g.m);
    const size_t m = by_trios ? k : static_cast<size_t>(g.m);
    s.gram.assign(m * m, 0.0);
    s.lambda.assign(m, 0.0);
    if (by_trios) {
        // A W^2 A' over the carrying trios: each column adds w_c^2 a_tc a_uc
        // for every pair of its entries.
        for (int32_t c = 0; c < g.m; ++c) {
            const double w = static_cast<double>(weight[static_cast<size_t>(c)]);
            const int64_t b = g.col_start[static_cast<size_t>(c)];
            const int64_t e_end = g.col_start[static_cast<size_t>(c) + 1];
            auto row_of = [&](int64_t e) {
                return static_cast<size_t>(
                    s.index[static_cast<size_t>(g.trio[static_cast<size_t>(e)])]);
            };
            for (int64_t e = b; e < e_end; ++e) {
                const size_t i = row_of(e);
                const double x = w * w * s.a[static_cast<size_t>(e)];
                for (int64_t f = b; f < e_end; ++f)
                    s.gram[i * m + row_of(f)] += x * s.a[static_cast<size_t>(f)];
            }
        }
    }
    for (int32_t t : s.carriers)
        s.index[static_cast<size_t>(t)] = -1;
    if (m == 0)
        return {};  // no carrier: nothing moves
    // Column c scattered into the per-trio vector, dotted with every later
    // column's entries: the cost is m times the carriers, never n x m.
    for (size_t c = 0; !by_trios && c < m; ++c) {
        const int64_t b = g.col_start[c], e_end = g.col_start[c + 1];
        for (int64_t e = b; e < e_end; ++e)
            s.dense[static_cast<size_t>(g.trio[static_cast<size_t>(e)])] =
                s.a[static_cast<size_t>(e)];
        const double wc = static_cast<double>(weight[c]);
        for (size_t d = c; d < m; ++d) {
            double sum = 0.0;
            for (int64_t e = g.col_start[d]; e < g.col_start[d + 1]; ++e)
                sum += s.dense[static_cast<size_t>(g.trio[static_cast<size_t>(e)])] *
                       s.a[static_cast<size_t>(e)];
            const double v = wc * static_cast<double>(weight[d]) * sum;
            s.gram[c * m + d] = v;
            s.gram[d * m + c] = v;
        }
        for (int64_t e = b; e < e_end; ++e)
            s.dense[static_cast<size_t>(g.trio[static_cast<size_t>(e)])] = 0.0;
    }
    if (!symmetric_eigenvalues(m, s))
        s.lambda.assign(m, std::nan(""));
    std::sort(s.lambda.begin(), s.lambda.end());
    return s.lambda;
}

SignFlipForm sign_flip_form(const RegionMatrix& g, std::span<const float> weight,
                            const AnalyticInput& in, AnalyticScratch& s)
{
    SignFlipForm f;
    entry_values(g, in, s);
    if (g.m == 0)
        return f;
    if (s.index.size() < in.pheno.size())
        s.index.assign(in.pheno.size(), -1);
    // K_tt = sum_c w_c^2 a_tc^2 per trio; the informative trios are those
    // with K_tt > 0, the rest never move Q.
    auto col = [&](int32_t c) {
        return std::pair<int64_t, int64_t>(g.col_start[static_cast<size_t>(c)],
                                           g.col_start[static_cast<size_t>(c) + 1]);
    };
    auto trio_of = [&](int64_t e) { return static_cast<size_t>(g.trio[static_cast<size_t>(e)]); };
    bool finite = true;
    for (int32_t c = 0; c < g.m; ++c) {
        const double w = static_cast<double>(weight[static_cast<size_t>(c)]);
        const auto [b, e_end] = col(c);
        for (int64_t e = b; e < e_end; ++e) {
            const double x = w * s.a[static_cast<size_t>(e)];
            finite &= std::isfinite(x);
            s.dense[trio_of(e)] += x * x;
        }
    }
    s.carriers.clear();
    for (int32_t c = 0; c < g.m; ++c) {
        const auto [b, e_end] = col(c);
        for (int64_t e = b; e < e_end; ++e) {
            const size_t t = trio_of(e);
            if (s.index[t] >= 0 || !(s.dense[t] > 0.0))
                continue;
            s.index[t] = static_cast<int32_t>(s.carriers.size());
            s.carriers.push_back(static_cast<int32_t>(t));
            f.trace += s.dense[t];
            f.diag_square += s.dense[t] * s.dense[t];
        }
    }
    for (int32_t c = 0; c < g.m; ++c) {
        const auto [b, e_end] = col(c);
        for (int64_t e = b; e < e_end; ++e)
            s.dense[trio_of(e)] = 0.0;
    }
    if (!finite) {
        for (int32_t t : s.carriers)
            s.index[static_cast<size_t>(t)] = -1;
        f.trace = std::nan("");
        return f;
    }
    const size_t k = s.carriers.size();
    f.informative = static_cast<int64_t>(k);
    if (k <= static_cast<size_t>(std::max(in.exact_trio_limit, g.m))) {
        // K - diag K over the informative trios: each column adds
        // w_c^2 a_tc a_uc for every pair of its entries in distinct trios.
        s.gram.assign(k * k, 0.0);
        s.lambda.assign(k, 0.0);
        for (int32_t c = 0; c < g.m; ++c) {
            const double w = static_cast<double>(weight[static_cast<size_t>(c)]);
            const auto [b, e_end] = col(c);
            for (int64_t e = b; e < e_end; ++e) {
                const int32_t i = s.index[trio_of(e)];
                if (i < 0)
                    continue;
                const double x = w * w * s.a[static_cast<size_t>(e)];
                for (int64_t h = b; h < e_end; ++h) {
                    const int32_t j = s.index[trio_of(h)];
                    if (j >= 0 && j != i)
                        s.gram[static_cast<size_t>(i) * k + static_cast<size_t>(j)] +=
                            x * s.a[static_cast<size_t>(h)];
                }
            }
        }
        for (int32_t t : s.carriers)
            s.index[static_cast<size_t>(t)] = -1;
        // The sign-flip fourth cumulant needs the matrix itself: the rows'
        // sums of squares and the fourth powers, before the solver
        // overwrites it.
        for (size_t i = 0; i < k; ++i) {
            double d = 0.0;
            for (size_t j = 0; j < k; ++j) {
                const double v = s.gram[i * k + j] * s.gram[i * k + j];
                d += v;
                f.quartic += v * v;
            }
            f.row_square += d * d;
        }
        f.exact = true;
        f.scale = 1.0;
        if (k > 0 && !symmetric_eigenvalues(k, s))
            s.lambda.assign(k, std::nan(""));
        std::sort(s.lambda.begin(), s.lambda.end());
        f.weight = s.lambda;
        return f;
    }
    for (int32_t t : s.carriers)
        s.index[static_cast<size_t>(t)] = -1;
    // Many informative trios, few variants: the m x m mixture, its
    // deviation from the mean scaled so that its variance is the sign-flip
    // one, 2 (tr K^2 - sum K_tt^2), instead of 2 tr K^2.
    f.weight = region_eigenvalues(g, weight, in, s);
    double tr_k2 = 0.0;
    for (double l : f.weight)
        tr_k2 += l * l;
    f.scale = tr_k2 > f.diag_square ? std::sqrt(tr_k2 / (tr_k2 - f.diag_square)) : 1.0;
    return f;
}

MixturePValue analytic_pvalue(const RegionMatrix& g, std::span<const float> weight,
                              const AnalyticInput& in, float q_obs, AnalyticScratch& s)
{
    MixturePValue none;
    none.p = std::nan("");
    none.bound = std::nan("");
    if (g.m == 0 || !std::isfinite(q_obs) || (in.ro != 0 && in.ro != 1))
        return none;
    const double q = static_cast<double>(q_obs);
    if (in.ro == 1) {
        entry_values(g, in, s);
        const double v = burden_scores(g, weight, s);
        if (!std::isfinite(v) || !(v > 0.0))
            return none;
        const BurdenTail t = burden_saddlepoint_tail(s.burden, q);
        MixturePValue r;
        r.p = t.p;
        r.bound = std::nan("");
        r.method = t.saddlepoint ? TailMethod::saddlepoint : TailMethod::exact;
        return r;
    }
    const SignFlipForm f = sign_flip_form(g, weight, in, s);
    if (f.informative == 0 || !std::isfinite(f.trace))
        return none;
    double sum = 0.0, size = 0.0;
    for (double l : f.weight) {
        if (!std::isfinite(l))
            return none;
        sum += l;
        size = std::max(size, std::fabs(l));
    }
    if (!(size > 1e-12 * f.trace)) {
        // No variant is shared by two informative trios: Q = tr K whatever
        // the signs, and no value of it is unusual.
        MixturePValue r;
        r.p = 1.0;
        r.bound = 0.0;
        r.method = TailMethod::exact;
        return r;
    }
    if (f.exact && in.shape != SignFlipShape::mixture) {
        double k2 = 0.0, k3 = 0.0, k4 = 0.0;
        for (double l : f.weight) {
            k2 += 2.0 * l * l;
            k3 += 8.0 * l * l * l;
            k4 += 48.0 * (l * l) * (l * l);
        }
        k4 += 32.0 * f.quartic - 96.0 * f.row_square;
        const double z = (q - f.trace) / std::sqrt(k2);
        MixturePValue r;
        r.bound = std::nan("");
        r.method = in.shape == SignFlipShape::skewness ? TailMethod::skewness
                                                        : TailMethod::kurtosis;
        // 12 / d for either match: the chi-square's excess kurtosis, or
        // 1.5 times its squared skewness.
        const double excess = in.shape == SignFlipShape::skewness
                             ? (k3 > 0.0 ? 1.5 * k3 * k3 / (k2 * k2 * k2) : 0.0)
                             : k4 / (k2 * k2);
        // Beyond 1e7 degrees of freedom the chi-square is the normal (its
        // skewness below 1e-3), and the incomplete gamma is not asked.
        r.p = 0.5 * std::erfc(z / std::sqrt(2.0));
        if (excess > 12e-7) {
            const double d = 12.0 / excess;
            const double p = gsl_cdf_chisq_Q(std::max(d + z * std::sqrt(2.0 * d), 0.0), d);
            if (std::isfinite(p))
                r.p = p;
        }
        return r;
    }
    // Q - tr K, scaled, against sum_j l_j (X_j - 1).
    return mixture_upper_tail(f.weight, (q - f.trace) * f.scale + sum);
}
