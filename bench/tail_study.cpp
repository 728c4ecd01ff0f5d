// orvane_tail_study: the variance component's analytic forms against its
// exact sign-flip law, region by region. For random regions of k informative
// trios in two designs (a quantitative trait; affected-only, every centred
// phenotype 0.95), the statistic values at which the block saddlepoint
// (core/vctail) gives 1e-2 ... 1e-7 are set against the exact tail there:
// every sign pattern (one Gray-code pass, core/exact) for k up to 26, or R
// resamples above (counter-based signs, core/rng/counter_signs.h, and the
// carrier-list kernel, core/stat/sparse_stat.h, the resamples split over
// the threads). Prints one line per design, k, p band and form: the ratio
// approximation / exact (median, least, largest over the regions), and on
// standard error one line per region, band and form. Forms:
// skewness (three cumulants, the earlier p_analytic), kurtosis (k1, k2, k4),
// mixture (the Gaussian analogue by Davies), gauss_sp (its saddlepoint),
// gauss_sp4 (with the fourth-cumulant correction), block_sp (the blocks
// law, core/vctail/vc_law.h), block_sp4 (its Gaussian blocks corrected, when
// blocks are not cut), reported (p_analytic: block_sp, or the larger of it
// and skewness where vc_tail_guarded says so).
//
// With STAT burden: the burden statistic's tail instead, the columns being
// the saddlepoint with Daniels' term (the one reported), without it, and the
// normal tail; the points are where the reported one gives each band.
//
// Usage: orvane_tail_study [REGIONS] [K,K,...] [RESAMPLES] [THREADS] [PER_VARIANT] [STAT]
//                          [resample]
//   defaults 12 regions, k = 10,14,18,22,26,30, 10^8 resamples above 26, 8
//   threads, about 3 informative trios per variant (k / 3 variants).
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gsl/gsl_errno.h>

#include "core/analytic/analytic_pvalue.h"
#include "core/analytic/burden_saddlepoint.h"
#include "core/analytic/region_matrix.h"
#include "core/exact/exact_tail.h"
#include "core/exact/exact_units.h"
#include "core/rng/counter_signs.h"
#include "core/stat/sparse_kernels.h"
#include "core/stat/sparse_stat.h"
#include "core/vctail/vc_law.h"
#include "core/vctail/vc_saddlepoint.h"

namespace {

struct Region {
    int32_t n = 0, m = 0;
    std::vector<float> geno, weight, pheno;
    float centre = 0.0f;
};

// k trios carrying a region of rare variants (about k / per_variant of
// them, each trio one or two), residuals +-0.5 and +-1, Beta(1, 25) weights
// of frequencies 1e-4 to 1e-2.
Region make_region(int32_t k, bool affected, uint64_t seed, int32_t per_variant)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> z(0.0, 1.0);
    Region r;
    r.n = k;
    r.m = std::max(2, k / per_variant);
    r.geno.assign(static_cast<size_t>(k) * static_cast<size_t>(r.m), 0.0f);
    const float levels[] = {-1.0f, -0.5f, 0.5f, 1.0f};
    for (int32_t t = 0; t < k; ++t) {
        const int32_t c = static_cast<int32_t>(rng() % static_cast<uint64_t>(r.m));
        r.geno[static_cast<size_t>(t * r.m + c)] = levels[rng() % 4];
        if (u(rng) < 0.25)
            r.geno[static_cast<size_t>(t * r.m + (c + 1) % r.m)] = levels[rng() % 4];
        r.pheno.push_back(affected ? 1.0f : static_cast<float>(z(rng)));
    }
    for (int32_t c = 0; c < r.m; ++c) {
        const double f = std::pow(10.0, -4.0 + 2.0 * u(rng));
        r.weight.push_back(static_cast<float>(25.0 * std::pow(1.0 - f, 24.0)));
    }
    r.centre = affected ? 0.05f : 0.0f;
    return r;
}

double form_p(const RegionMatrix& a, const Region& r, SignFlipShape shape, double q,
              AnalyticScratch& s)
{
    AnalyticInput in{r.pheno, r.centre, 0};
    in.shape = shape;
    return analytic_pvalue(a, r.weight, in, static_cast<float>(q), s).p;
}

// The q at which the law's saddlepoint tail gives p (bisection).
double law_q_at(const VcLaw& law, double p)
{
    const VcCgf k = vc_law_cgf(law, 0.0, false);
    double lo = k.k1, hi = k.k1 + std::sqrt(k.k2);
    while (vc_saddlepoint_tail(law, hi) > p && hi < 1e300)
        hi = lo + 2.0 * (hi - lo);
    for (int it = 0; it < 100; ++it) {
        const double mid = 0.5 * (lo + hi);
        (vc_saddlepoint_tail(law, mid) > p ? lo : hi) = mid;
    }
    return hi;
}

// Resampled counts of Q >= q[i] over n resamples of the region's r.n trios:
// counter-based signs (region key id), the carrier-list kernel, 32
// resamples a batch, the batches dealt out to the threads.
void resampled_counts(const RegionMatrix& a, const Region& r, std::span<double> q,
                      uint64_t n, uint32_t id, int threads, std::vector<uint64_t>& at_least)
{
    std::vector<float> prod(a.trio.size());
    std::vector<uint32_t> slot(a.trio.size());
    for (size_t e = 0; e < a.trio.size(); ++e) {
        const float rt = r.pheno[static_cast<size_t>(a.trio[e])] - r.centre;
        prod[e] = rt * a.residual[e];
        slot[e] = lane_slot(static_cast<uint32_t>(a.trio[e]));
    }
    std::vector<uint64_t> col(a.col_start.begin(), a.col_start.end());
    const SimdLevel level = best_simd_level();
    const SparseKernels& kern = sparse_kernels_at(level);
    const uint64_t batches = (n + 31) / 32;
    std::vector<std::vector<uint64_t>> counts(static_cast<size_t>(threads),
                                              std::vector<uint64_t>(q.size(), 0));
    std::vector<std::vector<double>> lowest(static_cast<size_t>(threads),
                                            std::vector<double>(q.size(), HUGE_VAL));
    auto work = [&](int t) {
        const uint32_t n_signs = static_cast<uint32_t>(r.n);
        const size_t gen_words = counter_sign_row_words(n_signs);
        const size_t row_words = sign_row_words(r.n);
        std::vector<uint32_t> gen(gen_words * 32), rows(row_words * 32, 0u), lw(row_words * 32);
        float out[32];
        const CounterSignKey key{0x5eedull, id};
        std::vector<uint64_t>& c = counts[static_cast<size_t>(t)];
        std::vector<double>& least = lowest[static_cast<size_t>(t)];
        for (uint64_t b = static_cast<uint64_t>(t); b < batches; b += static_cast<uint64_t>(threads)) {
            counter_sign_rows(level, key, b * 32, 32, n_signs, gen.data());
            for (size_t l = 0; l < 32; ++l)
                std::copy(gen.begin() + static_cast<std::ptrdiff_t>(l * gen_words),
                          gen.begin() + static_cast<std::ptrdiff_t>((l + 1) * gen_words),
                          rows.begin() + static_cast<std::ptrdiff_t>(l * row_words));
            kern.sign_lane_words(rows.data(), row_words, lw.data());
            kern.vc(prod.data(), slot.data(), col.data(), r.weight.data(), a.m, lw.data(), out);
            for (int l = 0; l < 32; ++l)
                for (size_t j = 0; j < q.size(); ++j) {
                    const double v = static_cast<double>(out[l]);
                    if (v >= q[j]) {
                        ++c[j];
                        least[j] = std::min(least[j], v);
                    }
                }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work, t);
    for (auto& t : pool)
        t.join();
    at_least.assign(q.size(), 0);
    for (const auto& c : counts)
        for (size_t j = 0; j < q.size(); ++j)
            at_least[j] += c[j];
    // Each point moved up to the least resampled value at or above it: the
    // same count, at a value the statistic takes (as an observed one is).
    for (size_t j = 0; j < q.size(); ++j) {
        double v = HUGE_VAL;
        for (const auto& l : lowest)
            v = std::min(v, l[j]);
        if (std::isfinite(v))
            q[j] = v;
    }
}

// The same over every sign pattern: each point moved up to the least
// pattern value at or above it (ties as the enumeration counts them), then
// the patterns at or above it counted.
void exact_counts(const ExactUnits& u, std::span<double> q, std::vector<uint64_t>& at_least)
{
    std::vector<double> t(q.size()), least(q.size(), HUGE_VAL);
    for (size_t i = 0; i < q.size(); ++i)
        t[i] = std::ldexp(q[i], 2 * u.vc_exponent);
    std::vector<int64_t> s(u.obs_sum);
    const uint64_t patterns = uint64_t{1} << (u.k - 1);
    for (uint64_t i = 0; i < patterns; ++i) {
        if (i > 0) {
            const int32_t unit = std::countr_zero(i) + 1;
            const bool neg = (((i ^ (i >> 1)) >> (unit - 1)) & 1u) != 0;
            for (int32_t e = u.unit_start[static_cast<size_t>(unit)];
                 e < u.unit_start[static_cast<size_t>(unit) + 1]; ++e) {
                const int64_t twice = 2 * u.value[static_cast<size_t>(e)];
                s[static_cast<size_t>(u.col[static_cast<size_t>(e)])] += neg ? -twice : twice;
            }
        }
        const double v = exact_pattern_vc(u, s.data());
        for (size_t j = 0; j < t.size(); ++j)
            if (exact_at_least(v, t[j]))
                least[j] = std::min(least[j], v);
    }
    for (size_t j = 0; j < q.size(); ++j)
        if (std::isfinite(least[j]))
            q[j] = std::ldexp(least[j], -2 * u.vc_exponent);
    at_least.assign(q.size(), 0);
    exact_vc_tail_counts(u, q, at_least);
}

// The trios' burden scores on the natural scale.
std::vector<double> burden_scores(const ExactUnits& u)
{
    std::vector<double> b;
    for (int64_t v : u.burden)
        if (v != 0)
            b.push_back(std::ldexp(static_cast<double>(v), -u.burden_exponent));
    return b;
}

double burden_form(const std::vector<double>& b, int f, double q)
{
    if (f == 2) {
        double v = 0;
        for (double x : b)
            v += x * x;
        return std::erfc(std::sqrt(q / (2.0 * v)));
    }
    return burden_saddlepoint_tail(b, q, f == 0).p;
}

// The B^2 at which the reported saddlepoint gives p (bisection on |B|).
double burden_q_at(const std::vector<double>& b, double p)
{
    double top = 0;
    for (double x : b)
        top += std::fabs(x);
    double lo = 0, hi = top;
    for (int it = 0; it < 100; ++it) {
        const double mid = 0.5 * (lo + hi);
        (burden_form(b, 0, mid * mid) > p ? lo : hi) = mid;
    }
    return hi * hi;
}

// Patterns (or resamples) with B^2 >= q[i], ties counted.
void burden_counts(const ExactUnits& u, std::span<const double> q, bool exact, uint64_t n,
                   uint64_t seed, std::vector<uint64_t>& at_least)
{
    std::vector<uint64_t> x(q.size());
    for (size_t i = 0; i < q.size(); ++i)
        x[i] = static_cast<uint64_t>(std::ceil(std::ldexp(std::sqrt(q[i]), u.burden_exponent)));
    at_least.assign(q.size(), 0);
    auto tally = [&](int64_t b) {
        const uint64_t a = static_cast<uint64_t>(b < 0 ? -b : b);
        for (size_t j = 0; j < x.size(); ++j)
            at_least[j] += a >= x[j];
    };
    if (exact) {
        int64_t b = 0;
        for (int64_t v : u.burden)
            b += v;
        const uint64_t patterns = uint64_t{1} << (u.k - 1);
        tally(b);
        for (uint64_t i = 1; i < patterns; ++i) {
            const int t = std::countr_zero(i) + 1;
            const bool neg = ((i ^ (i >> 1)) >> (t - 1)) & 1u;
            b += neg ? -2 * u.burden[static_cast<size_t>(t)] : 2 * u.burden[static_cast<size_t>(t)];
            tally(b);
        }
        return;
    }
    std::mt19937_64 rng(seed);
    for (uint64_t k = 0; k < n; ++k) {
        int64_t b = 0;
        uint64_t bits = 0;
        for (int32_t t = 0; t < u.k; ++t) {
            if (t % 64 == 0)
                bits = rng();
            b += ((bits >> (t % 64)) & 1u) ? -u.burden[static_cast<size_t>(t)]
                                            : u.burden[static_cast<size_t>(t)];
        }
        tally(b);
    }
}

struct Cell {
    std::vector<double> ratio[3];  // skewness, kurtosis, mixture
    size_t zero = 0;               // regions whose exact tail was 0 there
};

constexpr int vc_forms = 8;
const char* const vc_form_name[vc_forms] = {"skewness", "kurtosis",  "mixture",   "gauss_sp",
                                            "gauss_sp4", "block_sp", "block_sp4", "reported"};

// The variance component's study at one design and k: per region, the
// exact or resampled tail at the block saddlepoint's band points, and every
// form there.
void vc_study(int design, int32_t k, int regions, double resamples, int threads,
              int32_t per_variant, bool force_resampling, const std::vector<double>& bands)
{
    const bool exact = k <= 26 && !force_resampling;
    const uint64_t n_resamples = (static_cast<uint64_t>(resamples) + 31) / 32 * 32;
    const double total_resampled = static_cast<double>(n_resamples);
    // found[i][band] = {exact, form 0 .. 7}
    std::vector<std::vector<std::array<double, vc_forms + 1>>> found(static_cast<size_t>(regions));
    // Per region: the share of Q's variance the block law gave back as a
    // normal term (the squares of variants cut apart that share trios).
    std::vector<double> lost(static_cast<size_t>(regions), 0.0);
    auto one = [&](int i, int inner_threads) {
        AnalyticScratch s;
        VcLawScratch ls;
        VcLaw block_law, gauss_law;
        const Region r = make_region(k, design == 1,
                                     1000003ull * static_cast<uint64_t>(k) +
                                         7919ull * static_cast<uint64_t>(i) +
                                         static_cast<uint64_t>(design) +
                                         104729ull * static_cast<uint64_t>(per_variant),
                                     per_variant);
        RegionMatrix a;
        region_matrix_from_dense(r.geno.data(), r.n, r.m, a);
        ExactUnits u;
        std::vector<int32_t> index;
        exact_units(a, r.weight, r.pheno, r.centre, {}, u, index);
        vc_law(u, VcLawSettings{}, block_law, ls);
        lost[static_cast<size_t>(i)] = block_law.normal_var / vc_law_cgf(block_law, 0.0, false).k2;
        VcLawSettings gs;
        gs.enumerate_max = 0;
        gs.cut = false;
        vc_law(u, gs, gauss_law, ls);
        std::vector<double> q;
        for (double p : bands)
            q.push_back(law_q_at(block_law, p));
        std::vector<uint64_t> at(bands.size());
        // Points at or beyond Q's largest value have no tail to compare.
        std::vector<bool> beyond(q.size());
        for (size_t j = 0; j < q.size(); ++j)
            beyond[j] = !(vc_saddlepoint_tail(block_law, q[j]) < 1.0) ||
                        vc_saddlepoint_tail(block_law, q[j] * (1.0 + 1e-9)) == 0.0;
        if (exact)
            exact_counts(u, q, at);
        else
            resampled_counts(a, r, q, n_resamples, static_cast<uint32_t>(i), inner_threads, at);
        const double total = exact ? std::ldexp(1.0, u.k - 1) : total_resampled;
        const SignFlipShape shapes[3] = {SignFlipShape::skewness, SignFlipShape::kurtosis,
                                         SignFlipShape::mixture};
        for (size_t bi = 0; bi < bands.size(); ++bi) {
            std::array<double, vc_forms + 1> v{};
            v[0] = beyond[bi] ? 0.0 : static_cast<double>(at[bi]) / total;
            for (int f = 0; f < 3; ++f)
                v[static_cast<size_t>(f) + 1] = form_p(a, r, shapes[f], q[bi], s);
            const double g = vc_saddlepoint_tail(gauss_law, q[bi]);
            const double g4 = vc_saddlepoint_tail(gauss_law, q[bi], {true, false});
            const double b = vc_saddlepoint_tail(block_law, q[bi]);
            const double b4 = vc_saddlepoint_tail(block_law, q[bi], {true, false});
            v[4] = g;
            v[5] = std::isfinite(g4) ? g4 : g;
            v[6] = b;
            v[7] = std::isfinite(b4) ? b4 : b;
            // As p_analytic takes it (core/stat/region_analytic.cpp).
            v[8] = vc_tail_guarded(block_law) ? std::max(b, v[1]) : b;
            found[static_cast<size_t>(i)].push_back(v);
        }
    };
    if (exact) {
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int i; (i = next++) < regions;)
                    one(i, 1);
            });
        for (auto& t : pool)
            t.join();
    } else {
        for (int i = 0; i < regions; ++i)
            one(i, threads);
    }
    for (size_t b = 0; b < bands.size(); ++b) {
        std::vector<double> ratio[vc_forms];
        for (int i = 0; i < regions; ++i) {
            const auto& v = found[static_cast<size_t>(i)][b];
            // Resampling: at least 20 hits for a ratio.
            if (!(v[0] > 0) || (!exact && v[0] * total_resampled < 20))
                continue;
            for (int f = 0; f < vc_forms; ++f)
                ratio[f].push_back(v[static_cast<size_t>(f) + 1] / v[0]);
        }
        if (ratio[0].empty())
            continue;
        // Every region's ratios on standard error, for pooling over k.
        for (int i = 0; i < regions; ++i) {
            const auto& v = found[static_cast<size_t>(i)][b];
            if (!(v[0] > 0) || (!exact && v[0] * total_resampled < 20))
                continue;
            for (int f = 0; f < vc_forms; ++f)
                std::fprintf(stderr, "%s\t%d\t%d\t%.0e\t%d\t%s\t%.6g\t%.4g\n",
                             design ? "affected" : "quantitative", k, per_variant, bands[b], i,
                             vc_form_name[f], v[static_cast<size_t>(f) + 1] / v[0],
                             lost[static_cast<size_t>(i)]);
        }
        for (int f = 0; f < vc_forms; ++f) {
            auto& r = ratio[f];
            std::sort(r.begin(), r.end());
            std::printf("%s\t%d\t%d\t%.0e\t%zu\t%s\t%s\t%.3f\t%.3f\t%.3f\n",
                        design ? "affected" : "quantitative", k, per_variant, bands[b], r.size(),
                        exact ? "exact" : "resampled", vc_form_name[f], r[r.size() / 2], r.front(),
                        r.back());
        }
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    gsl_set_error_handler_off();
    const int regions = argc > 1 ? std::atoi(argv[1]) : 12;
    std::vector<int32_t> ks = {10, 14, 18, 22, 26, 30};
    if (argc > 2) {
        ks.clear();
        std::stringstream ss(argv[2]);
        std::string item;
        while (std::getline(ss, item, ','))
            ks.push_back(std::atoi(item.c_str()));
    }
    const double resamples = argc > 3 ? std::atof(argv[3]) : 1e8;
    const int threads = argc > 4 ? std::atoi(argv[4]) : 8;
    const int32_t per_variant = argc > 5 ? std::max(1, std::atoi(argv[5])) : 3;
    const bool burden = argc > 6 && std::string(argv[6]) == "burden";
    // "resample" as the seventh argument resamples at every k (a check of
    // the enumeration against resampling on the same regions).
    const bool force_resampling = argc > 7 && std::string(argv[7]) == "resample";
    const std::vector<double> bands = {1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};
    if (!burden) {
        std::printf("design\tk\tper_variant\tp_band\tregions\tmethod\tform\tmedian\tlo\thi\n");
        for (int design = 0; design < 2; ++design)
            for (int32_t k : ks)
                vc_study(design, k, regions, resamples, threads, per_variant, force_resampling,
                         bands);
        return 0;
    }
    std::printf("design\tk\tp_band\tregions\tmethod\tsp2_median\tsp2_lo\tsp2_hi\t"
                "sp1_median\tsp1_lo\tsp1_hi\tnormal_median\tnormal_lo\tnormal_hi\n");
    for (int design = 0; design < 2; ++design)
        for (int32_t k : ks) {
            std::vector<Cell> cells(bands.size());
            std::vector<std::vector<std::array<double, 4>>> found(static_cast<size_t>(regions));
            std::atomic<int> next{0};
            const bool exact = k <= 31 && !force_resampling;
            auto work = [&] {
                for (int i; (i = next++) < regions;) {
                    const Region r = make_region(k, design == 1, 1000003ull * static_cast<uint64_t>(k) + 7919ull * static_cast<uint64_t>(i) + static_cast<uint64_t>(design), per_variant);
                    RegionMatrix a;
                    region_matrix_from_dense(r.geno.data(), r.n, r.m, a);
                    ExactUnits u;
                    std::vector<int32_t> index;
                    exact_units(a, r.weight, r.pheno, r.centre, {}, u, index);
                    std::vector<double> q;
                    const std::vector<double> b = burden_scores(u);
                    for (double p : bands)
                        q.push_back(burden_q_at(b, p));
                    std::vector<uint64_t> at(bands.size());
                    double total = exact ? std::ldexp(1.0, u.k - 1) : resamples;
                    burden_counts(u, q, exact, static_cast<uint64_t>(resamples),
                                  static_cast<uint64_t>(i) + 1, at);
                    for (size_t bi = 0; bi < bands.size(); ++bi) {
                        std::array<double, 4> v{};
                        v[0] = static_cast<double>(at[bi]) / total;
                        for (int f = 0; f < 3; ++f)
                            v[static_cast<size_t>(f) + 1] = burden_form(b, f, q[bi]);
                        found[static_cast<size_t>(i)].push_back(v);
                    }
                }
            };
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t)
                pool.emplace_back(work);
            for (auto& t : pool)
                t.join();
            for (size_t b = 0; b < bands.size(); ++b) {
                Cell& c = cells[b];
                for (int i = 0; i < regions; ++i) {
                    const auto& v = found[static_cast<size_t>(i)][b];
                    // Resampling: at least 20 hits for a ratio.
                    if (!(v[0] > 0) || (!exact && v[0] * resamples < 20)) {
                        ++c.zero;
                        continue;
                    }
                    for (int f = 0; f < 3; ++f)
                        c.ratio[f].push_back(v[static_cast<size_t>(f) + 1] / v[0]);
                }
                if (c.ratio[0].empty())
                    continue;
                std::printf("%s\t%d\t%.0e\t%zu\t%s", design ? "affected" : "quantitative", k,
                            bands[b], c.ratio[0].size(), exact ? "exact" : "resampled");
                for (auto& r : c.ratio) {
                    std::sort(r.begin(), r.end());
                    std::printf("\t%.3f\t%.3f\t%.3f", r[r.size() / 2], r.front(), r.back());
                }
                std::printf("\n");
                std::fflush(stdout);
            }
        }
    return 0;
}
