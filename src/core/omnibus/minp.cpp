#include "core/omnibus/minp.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "core/stat/pvalues.h"

namespace {

// Min ignoring NaN; NaN when every value is.
double min_defined(double a, double b)
{
    if (std::isnan(a))
        return b;
    if (std::isnan(b))
        return a;
    return b < a ? b : a;
}

// Degrees of freedom from a statistic all but constant (rounding noise
// for variance): the chi-square tail fails (NaN) near their centre.
constexpr float huge_df = 1e6f;

// Half the width of the ordered window around the stand-in's guess: the
// doubling steps from the guess stay inside it up to 15 places off.
constexpr long window = 16;

// Wilson and Hilferty's normal form of the chi-square tail on the columns
// test_pvalue reads: cheap, monotone in the statistic and close to the
// exact tail; it only tells the exact search where to start.
double approx_pvalue(const ResultColumns& c)
{
    const bool kurt = std::isfinite(c.kurtosis_stat) && std::isfinite(c.kurtosis_df) &&
                      c.kurtosis_df > 0.0f;
    const double x = kurt ? c.kurtosis_stat : static_cast<double>(c.scaled_stat);
    const double k = static_cast<double>(kurt ? c.kurtosis_df : c.scaled_df);
    if (!(k > 0.0) || std::isnan(x))
        return std::numeric_limits<double>::quiet_NaN();
    if (x <= 0.0)
        return 1.0;
    const double v = 2.0 / (9.0 * k);
    const double z = (std::cbrt(x / k) - (1.0 - v)) / std::sqrt(v);
    return 0.5 * std::erfc(z / std::sqrt(2.0));
}

// How many of the defined statistics (values, any order) the stand-in puts
// in the top run of p at most obs: its boundary by bisection over the
// statistic between their extremes, then a count.
size_t approx_run_end(const ScaledTest& t, const std::vector<float>& values, double obs)
{
    if (values.empty())
        return 0;
    const auto [lo_it, hi_it] = std::minmax_element(values.begin(), values.end());
    float lo = *lo_it, hi = *hi_it;  // approx p above obs at lo .. at most obs at hi
    if (approx_pvalue(result_columns(hi, t.m)) > obs)
        return 0;
    for (int step = 0; step < 40 && lo < hi; ++step) {
        const float mid = lo + (hi - lo) * 0.5f;
        if (mid <= lo || mid >= hi)
            break;
        if (approx_pvalue(result_columns(mid, t.m)) <= obs)
            hi = mid;
        else
            lo = mid;
    }
    return static_cast<size_t>(std::count_if(values.begin(), values.end(),
                                             [&](float v) { return v >= hi; }));
}


// The loop's verdicts on one test's resamples into hit, by the ordered
// window around the stand-in's guess (see p_minp_scaled).
void window_hits(const ScaledTest& t, size_t n, double obs, std::vector<float>& sorted,
                 std::vector<uint8_t>& hit)
{
    // The defined statistics, largest first (a NaN statistic has a NaN p).
    sorted.clear();
    for (size_t k = 0; k < n; ++k)
        if (!std::isnan(t.q[k]))
            sorted.push_back(t.q[k]);
    const long m = static_cast<long>(sorted.size());
    // The run's end, searched first where the cheap stand-in puts it,
    // then by doubling steps and halving with the exact tails; the tails
    // alone decide, so the count is the same wherever the search starts.
    const long g = static_cast<long>(approx_run_end(t, sorted, obs));
    // Only a window around the guess is put in order (largest first);
    // a probe outside it orders the rest.
    const long w_lo = std::max(0L, g - window), w_hi = std::min(m, g + window);
    bool all_sorted = false;
    auto sort_all = [&] {
        if (!all_sorted)
            std::sort(sorted.begin(), sorted.end(), std::greater<float>());
        all_sorted = true;
    };
    if (w_lo < w_hi) {
        std::nth_element(sorted.begin(), sorted.begin() + w_lo, sorted.end(),
                         std::greater<float>());
        std::nth_element(sorted.begin() + w_lo, sorted.begin() + (w_hi - 1), sorted.end(),
                         std::greater<float>());
        std::sort(sorted.begin() + w_lo, sorted.begin() + w_hi, std::greater<float>());
    }
    long known_in = -1, known_out = m;  // last hit, first miss
    // Where the tail routine gives up it does so in patches, which a
    // search can step over: a df this large goes resample by resample.
    const ResultColumns dfs = result_columns(0.0f, t.m);
    bool fallback = dfs.scaled_df > huge_df || dfs.kurtosis_df > huge_df;
    // 1 when sorted[i]'s p is at most obs, 0 when above, -1 when NaN.
    auto mark = [&](long i) {
        if (i < w_lo || i >= w_hi)
            sort_all();
        const double p = test_pvalue(result_columns(sorted[static_cast<size_t>(i)], t.m));
        const int r = std::isnan(p) ? -1 : p <= obs ? 1 : 0;
        if (r < 0)
            fallback = true;
        else if (r == 1)
            known_in = i;
        else
            known_out = i;
        return r;
    };
    if (fallback) {
        // settled below, resample by resample
    } else if (g < known_out && mark(g) == 1) {
        for (long step = 1; !fallback && g + step < known_out; step *= 2)
            if (mark(g + step) != 1)
                break;
    } else if (!fallback) {
        known_out = g;
        for (long step = 1; !fallback && g - step > known_in; step *= 2)
            if (mark(g - step) != 0)
                break;
    }
    while (!fallback && known_out - known_in > 1)
        mark(known_in + (known_out - known_in) / 2);
    if (fallback) {
        // A tail that cannot be vouched for breaks the run: this test's
        // every resample is taken as the loop takes it, a NaN p left out.
        // A resample counts in the loop when any of its tests' p is at
        // most obs, so the tests can be settled one by one. Equal
        // statistics have equal p: one tail per distinct statistic, its
        // verdict kept in place of the statistic (0 or 1).
        sort_all();
        const auto end = std::unique(sorted.begin(), sorted.end(),
                                     [](float a, float b) { return a == b; });
        std::vector<float> verdict(static_cast<size_t>(end - sorted.begin()));
        for (size_t i = 0; i < verdict.size(); ++i)
            verdict[i] = test_pvalue(result_columns(sorted[i], t.m)) <= obs ? 1.0f : 0.0f;
        for (size_t k = 0; k < n; ++k) {
            const float q = t.q[k];
            if (std::isnan(q))
                continue;
            const auto at = std::lower_bound(sorted.begin(), end, q, std::greater<float>());
            if (verdict[static_cast<size_t>(at - sorted.begin())] != 0.0f)
                hit[k] = 1;
        }
        return;
    }
    // Equal statistics have equal p: the run cannot end inside a tie, so
    // it is every statistic at least its last one.
    if (known_in >= 0) {
        const float last = sorted[static_cast<size_t>(known_in)];
        for (size_t k = 0; k < n; ++k)
            if (t.q[k] >= last)
                hit[k] = 1;
    }
}

// 1 when the exact p of x is at most obs, 0 when above, -1 when NaN.
int exact_side(const ScaledTest& t, float x, double obs)
{
    const double p = test_pvalue(result_columns(x, t.m));
    return std::isnan(p) ? -1 : p <= obs ? 1 : 0;
}

// The loop's verdicts on one test's resamples into hit without ordering
// them: the exact tails first bracket the boundary of p <= obs between two
// close values of the statistic, x_lo (p above obs) and x_hi (p at most
// obs), starting where the stand-in puts it; one pass then marks every
// statistic at least x_hi and keeps the few between the two, which are
// settled by bisection over them sorted. As the window search, this takes
// p to fall as the statistic rises. False, with hit unchanged, where it
// cannot vouch for the answer (a NaN tail on the way, a huge df, a bracket
// not found): the window search then decides.
bool band_hits(const ScaledTest& t, size_t n, double obs, std::vector<float>& band,
               std::vector<uint8_t>& hit)
{
    const ResultColumns dfs = result_columns(0.0f, t.m);
    if (!(dfs.scaled_df <= huge_df) || dfs.kurtosis_df > huge_df || !(t.m.perm_var > 0.0f) ||
        !std::isfinite(t.m.perm_mean))
        return false;
    // The stand-in's boundary: upwards from the mean by doubling steps of
    // the standard deviation, then halving.
    const float sd = std::sqrt(t.m.perm_var);
    float lo = t.m.perm_mean, hi = t.m.perm_mean + sd;
    for (int i = 0; i < 64 && !(approx_pvalue(result_columns(hi, t.m)) <= obs); ++i) {
        lo = hi;
        hi = t.m.perm_mean + (hi - t.m.perm_mean) * 2.0f;
        if (!std::isfinite(hi))
            return false;
    }
    if (approx_pvalue(result_columns(lo, t.m)) <= obs)
        lo = 0.0f;
    // To a part in 256: the secant steps below take it from there.
    for (int step = 0; step < 40 && hi - lo > hi * (1.0f / 256.0f); ++step) {
        const float mid = lo + (hi - lo) * 0.5f;
        if (mid <= lo || mid >= hi)
            break;
        (approx_pvalue(result_columns(mid, t.m)) <= obs ? hi : lo) = mid;
    }
    // Two secant steps on the exact log p, from the stand-in's guess along
    // the stand-in's slope, put the boundary within a sliver; where they
    // cannot (a tail of 0 or NaN, no slope), the guess stays as it was.
    // Either way only the bracket below decides.
    float centre = hi;
    float w = std::max(hi * (1.0f / 256.0f), sd * (1.0f / 256.0f));
    {
        const double target = std::log(obs);
        const float x0 = hi;
        const double l0 = std::log(test_pvalue(result_columns(x0, t.m)));
        const float dx = std::max(x0 * (1.0f / 1024.0f), sd * (1.0f / 1024.0f));
        const double slope =
            (std::log(approx_pvalue(result_columns(x0 + dx, t.m))) -
             std::log(approx_pvalue(result_columns(x0, t.m)))) /
            static_cast<double>(dx);
        if (std::isfinite(l0) && std::isfinite(slope) && slope < 0.0 && std::isfinite(target)) {
            const float x1 = static_cast<float>(static_cast<double>(x0) + (target - l0) / slope);
            const double l1 = std::log(test_pvalue(result_columns(x1, t.m)));
            if (std::isfinite(x1) && x1 > 0.0f && std::isfinite(l1) && l1 != l0) {
                const float x2 = static_cast<float>(
                    static_cast<double>(x1) +
                    (target - l1) * static_cast<double>(x1 - x0) / (l1 - l0));
                if (std::isfinite(x2) && x2 > 0.0f && std::fabs(x2 - x0) < 0.5f * x0) {
                    centre = x2;
                    w = std::max(x2 * (1.0f / 8192.0f), sd * (1.0f / 8192.0f));
                }
            }
        }
    }
    // An exact bracket around it, widened until it holds.
    float x_lo = centre - w, x_hi = centre + w;
    int s_lo = exact_side(t, x_lo, obs), s_hi = exact_side(t, x_hi, obs);
    for (int i = 0; i < 24 && (s_lo != 0 || s_hi != 1); ++i) {
        if (s_lo < 0 || s_hi < 0)
            return false;
        w *= 4.0f;
        if (s_lo != 0) {
            x_lo = x_lo - w;
            s_lo = exact_side(t, x_lo, obs);
        }
        if (s_hi != 1) {
            x_hi = x_hi + w;
            if (!std::isfinite(x_hi))
                return false;
            s_hi = exact_side(t, x_hi, obs);
        }
    }
    if (s_lo != 0 || s_hi != 1)
        return false;
    // Narrowed to a sliver, so that few statistics fall inside.
    for (int step = 0; step < 16 && x_hi - x_lo > std::fabs(x_hi) * (1.0f / 4096.0f); ++step) {
        const float mid = x_lo + (x_hi - x_lo) * 0.5f;
        if (mid <= x_lo || mid >= x_hi)
            break;
        const int side = exact_side(t, mid, obs);
        if (side < 0)
            return false;
        (side == 1 ? x_hi : x_lo) = mid;
    }
    // At least x_hi is in; the statistics between the two (a NaN is
    // neither) are settled first, when there are any. Branch-free passes.
    const float* q = t.q;
    size_t between = 0;
    for (size_t k = 0; k < n; ++k)
        between += static_cast<size_t>((q[k] > x_lo) & (q[k] < x_hi));
    float last_in = x_hi;  // the smallest statistic whose p is at most obs
    if (between > 0) {
        band.clear();
        for (size_t k = 0; k < n; ++k)
            if (q[k] > x_lo && q[k] < x_hi)
                band.push_back(q[k]);
        std::sort(band.begin(), band.end(), std::greater<float>());
        // band[0 .. a) in, band[b ..) out.
        long a = 0, b = static_cast<long>(band.size());
        while (a < b) {
            const long mid = a + (b - a) / 2;
            const int side = exact_side(t, band[static_cast<size_t>(mid)], obs);
            if (side < 0)
                return false;
            if (side == 1)
                a = mid + 1;
            else
                b = mid;
        }
        if (a > 0)
            last_in = band[static_cast<size_t>(a - 1)];
    }
    uint8_t* h = hit.data();
    for (size_t k = 0; k < n; ++k)
        h[k] |= static_cast<uint8_t>(q[k] >= last_in);
    return true;
}

} // namespace

double test_pvalue(const ResultColumns& c)
{
    const double k = chisq_upper_tail(c.kurtosis_stat, static_cast<double>(c.kurtosis_df));
    if (!std::isnan(k))
        return k;
    return chisq_upper_tail(static_cast<double>(c.scaled_stat), static_cast<double>(c.scaled_df));
}

void resampled_pvalues(const float* Qstat_p, int32_t n_perm, const Moments& m, double* p)
{
    for (int32_t k = 0; k < n_perm; ++k)
        p[k] = test_pvalue(result_columns(Qstat_p[k], m));
}

Moments calibration_moments(float q_obs, const float* Qstat_p, int32_t n_perm,
                            std::vector<float>& scratch)
{
    const size_t n = n_perm > 0 ? static_cast<size_t>(n_perm) : 0;
    scratch.resize(n + 1);
    scratch[0] = q_obs;
    std::copy(Qstat_p, Qstat_p + n, scratch.begin() + 1);
    return compute_moments(scratch.data(), static_cast<int32_t>(n + 1));
}

double p_minp(std::span<const double> p_obs, const double* p_perm, int32_t n_perm)
{
    double obs = std::numeric_limits<double>::quiet_NaN();
    for (double v : p_obs)
        obs = min_defined(obs, v);
    if (n_perm <= 0 || std::isnan(obs))
        return std::numeric_limits<double>::quiet_NaN();
    const size_t n = static_cast<size_t>(n_perm);
    long at_most = 0;
    for (size_t k = 0; k < n; ++k) {
        double m = std::numeric_limits<double>::quiet_NaN();
        for (size_t t = 0; t < p_obs.size(); ++t)
            m = min_defined(m, p_perm[t * n + k]);
        at_most += m <= obs;
    }
    return static_cast<double>(1 + at_most) / static_cast<double>(n_perm + 1);
}

double p_minp_scaled(std::span<const ScaledTest> tests, int32_t n_perm,
                     std::vector<float>& sorted, std::vector<uint8_t>& hit)
{
    double obs = std::numeric_limits<double>::quiet_NaN();
    for (const ScaledTest& t : tests)
        obs = min_defined(obs, t.p_obs);
    if (n_perm <= 0 || std::isnan(obs))
        return std::numeric_limits<double>::quiet_NaN();
    const size_t n = static_cast<size_t>(n_perm);
    hit.assign(n, 0);
    for (const ScaledTest& t : tests)
        if (!band_hits(t, n, obs, sorted, hit))
            window_hits(t, n, obs, sorted, hit);
    long at_most = 0;
    for (uint8_t h : hit)
        at_most += h;
    return static_cast<double>(1 + at_most) / static_cast<double>(n_perm + 1);
}
