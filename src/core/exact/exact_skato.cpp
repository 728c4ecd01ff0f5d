#include "core/exact/exact_skato.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "core/exact/exact_gray.h"

namespace {

// A double as an unsigned code of the same order (no NaN here).
uint64_t order_key(double x)
{
    const uint64_t b = std::bit_cast<uint64_t>(x);
    return (b >> 63) != 0 ? ~b : b | (uint64_t{1} << 63);
}

double key_value(uint64_t k)
{
    return std::bit_cast<double>((k >> 63) != 0 ? k & ~(uint64_t{1} << 63) : ~k);
}

// The value the clear loop searches for: Q_rho(E) as a tie counts it.
double tie_floor(double x)
{
    return x - exact_tie * x;
}

struct Mix {
    std::array<double, exact_skato_most_rho> one_minus{}, rho{};
    size_t n = 0;
    size_t size() const { return n; }
    // As the clear loop forms it.
    double at(size_t r, double vc, double burden) const
    {
        return one_minus[r] * vc + rho[r] * burden;
    }
};

// The patterns' values for every pass after the first: kept, or by the
// Gray walk again (the same values: exact sums, formed the same way).
struct Patterns {
    const ExactUnits& u;
    ExactSkatoScratch& s;
    bool kept;
    uint64_t n;

    template <class F>
    void each(F&& f) const
    {
        if (kept) {
            for (uint64_t i = 0; i < n; ++i)
                f(s.vc[i], s.burden[i]);
            return;
        }
        const ExactScale scale(u);
        exact_walk(u, s.sums, [&](uint64_t, const int64_t* sums, int64_t b) {
            f(scale.natural_vc(exact_pattern_vc(u, sums)), scale.natural_burden(b));
        });
    }
};

// The radix digits of the key, high first: 12 + 4 x 13 bits.
constexpr std::array<int, 5> digit_bits = {12, 13, 13, 13, 13};
constexpr size_t most_bins = size_t{1} << 13;

constexpr int digit_shift(int d)
{
    int used = 0;
    for (int i = 0; i <= d; ++i)
        used += digit_bits[static_cast<size_t>(i)];
    return 64 - used;
}

// One rho's radix search for the key of rank `rank` from the top (1 = the
// largest): the keys whose high bits equal prefix (under mask) hold it,
// in_set of them, rank counted among them.
struct Radix {
    enum class Step { bins, gather, done };
    Step step = Step::bins;
    int digit = 0, shift = digit_shift(0);
    uint64_t digit_mask = (uint64_t{1} << digit_bits[0]) - 1;
    uint64_t mask = 0, prefix = 0;
    uint64_t rank = 0, in_set = 0;
    size_t kept_at = 0, kept_n = 0;
    uint64_t key = 0;  // the key found
};

// Reads one digit's counts: the bin holding the rank, then the next step.
void take_bin(Radix& sel, const uint32_t* bins, size_t gather_at_most)
{
    const uint64_t n_bins = sel.digit_mask + 1;
    uint64_t above = 0;
    for (uint64_t b = n_bins; b-- > 0;) {
        if (above + bins[b] >= sel.rank) {
            sel.rank -= above;
            sel.in_set = bins[b];
            sel.prefix |= b << sel.shift;
            sel.mask |= sel.digit_mask << sel.shift;
            break;
        }
        above += bins[b];
    }
    ++sel.digit;
    if (sel.digit == static_cast<int>(digit_bits.size())) {
        sel.step = Radix::Step::done;
        sel.key = sel.prefix;
        return;
    }
    sel.shift = digit_shift(sel.digit);
    sel.digit_mask = (uint64_t{1} << digit_bits[static_cast<size_t>(sel.digit)]) - 1;
    sel.step = sel.in_set <= gather_at_most ? Radix::Step::gather : Radix::Step::bins;
}

// Each rho's key of the given rank by counts of its digits, a pass per
// digit, until few enough are left to gather and select: for any law,
// within 5 passes and bounded memory.
void radix_keys(const Patterns& all, const Mix& mix, uint64_t rank, size_t candidates,
                std::vector<uint64_t>& keys)
{
    ExactSkatoScratch& s = all.s;
    const size_t n_rho = mix.size();
    const size_t gather_at_most = candidates / n_rho;
    std::vector<Radix> sel(n_rho);
    for (Radix& v : sel) {
        v.rank = rank;
        v.in_set = all.n;
    }
    s.bins.resize(n_rho * most_bins);
    for (;;) {
        size_t kept = 0;
        bool pass = false;
        for (size_t q = 0; q < n_rho; ++q) {
            Radix& v = sel[q];
            if (v.step == Radix::Step::bins) {
                std::fill_n(&s.bins[q * most_bins], most_bins, 0u);
                pass = true;
            } else if (v.step == Radix::Step::gather) {
                v.kept_at = kept;
                v.kept_n = 0;
                kept += v.in_set;
                pass = true;
            }
        }
        if (!pass)
            break;
        s.kept.resize(std::max(s.kept.size(), kept));
        all.each([&](double q_vc, double q_b) {
            for (size_t q = 0; q < n_rho; ++q) {
                Radix& v = sel[q];
                if (v.step == Radix::Step::done)
                    continue;
                const uint64_t key = order_key(mix.at(q, q_vc, q_b));
                if ((key & v.mask) != v.prefix)
                    continue;
                if (v.step == Radix::Step::gather)
                    s.kept[v.kept_at + v.kept_n++] = key;
                else
                    ++s.bins[q * most_bins + ((key >> v.shift) & v.digit_mask)];
            }
        });
        for (size_t q = 0; q < n_rho; ++q) {
            Radix& v = sel[q];
            if (v.step == Radix::Step::bins) {
                take_bin(v, &s.bins[q * most_bins], gather_at_most);
            } else if (v.step == Radix::Step::gather) {
                const auto begin = s.kept.begin() + static_cast<std::ptrdiff_t>(v.kept_at);
                const auto nth = begin + static_cast<std::ptrdiff_t>(v.in_set - v.rank);
                std::nth_element(begin, nth, begin + static_cast<std::ptrdiff_t>(v.in_set));
                v.key = *nth;
                v.step = Radix::Step::done;
            }
        }
    }
    keys.resize(n_rho);
    for (size_t q = 0; q < n_rho; ++q)
        keys[q] = sel[q].key;
}

// A step's place in the sample: a 64-bit mix (splitmix's finaliser).
uint64_t sample_hash(uint64_t i)
{
    i ^= i >> 30;
    i *= 0xbf58476d1ce4e5b9u;
    i ^= i >> 27;
    i *= 0x94d049bb133111ebu;
    return i ^ (i >> 31);
}

// The k-th largest of v (1 = the largest), v reordered.
uint64_t kth_largest(std::vector<uint64_t>& v, size_t at, size_t n, uint64_t k)
{
    const auto begin = v.begin() + static_cast<std::ptrdiff_t>(at);
    const auto nth = begin + static_cast<std::ptrdiff_t>(n - k);
    std::nth_element(begin, nth, begin + static_cast<std::ptrdiff_t>(n));
    return *nth;
}

} // namespace

ExactSkato exact_skato(const ExactUnits& u, int32_t max_units, std::span<const float> rho_grid,
                       ExactSkatoScratch& s, const ExactSkatoMemory& memory)
{
    ExactSkato r;
    if (!u.finite || u.k > std::min(max_units, exact_max_limit) || rho_grid.empty() ||
        rho_grid.size() > exact_skato_most_rho)
        return r;
    // exact_vc's and exact_burden's rules, the patterns' part below.
    const bool vc_constant = u.k < 2 || u.shared == 0;
    const bool burden_constant = u.burden_units < 2;
    if (vc_constant && burden_constant) {
        r.tail.degenerate = true;
        return r;
    }
    Mix mix;
    for (float f : rho_grid) {
        const double rho = static_cast<double>(f);
        mix.one_minus[mix.n] = 1.0 - rho;
        mix.rho[mix.n++] = rho;
    }
    const size_t n_rho = mix.size();
    const Patterns all{u, s, u.k <= memory.store_units, exact_patterns(u)};
    const uint64_t n = all.n;

    // A sample of every rho's values, one pattern in stride: the bracket it
    // gives around the selected value holds a share of about 4 / sqrt(sample)
    // of the patterns (at p = 1/2). n^(2/3) balances selecting in the sample
    // against gathering the bracket; more where the bracket would not fit
    // the candidates; at most 2^16 a rho.
    uint64_t sample = uint64_t{1} << 8;
    {
        const double nd = static_cast<double>(n);
        const double want = 8.0 * static_cast<double>(n_rho) * nd /
                            static_cast<double>(std::max<size_t>(memory.candidates, 1));
        const double least = std::max(std::cbrt(nd * nd), 4.0 * want * want);
        while (sample < (uint64_t{1} << 16) && static_cast<double>(sample) < least)
            sample <<= 1;
        sample = std::min(sample, n);
    }
    const uint64_t stride = n / sample;

    // First pass (the walk): the observed n_rho, the sample, whether either
    // statistic moves at all, and the values kept when few enough.
    if (all.kept) {
        s.vc.resize(n);
        s.burden.resize(n);
    }
    // Room for a few standard deviations over the expected n / stride.
    if (stride > 1)
        sample += 8 * static_cast<uint64_t>(std::sqrt(static_cast<double>(sample))) + 8;
    s.sample.resize(n_rho * sample);
    uint64_t taken = 0;
    const ExactScale scale(u);
    // The observed pattern (the walk's first) as the walk forms it.
    const double vc_obs = exact_pattern_vc(u, u.obs_sum.data());
    int64_t b_obs = 0;
    for (int64_t v : u.burden)
        b_obs += v;
    const uint64_t burden_obs = static_cast<uint64_t>(b_obs < 0 ? -b_obs : b_obs);
    std::array<double, exact_skato_most_rho> obs_floor{};
    std::array<uint64_t, exact_skato_most_rho> at_least{};
    for (size_t q = 0; q < n_rho; ++q)
        obs_floor[q] =
            tie_floor(mix.at(q, scale.natural_vc(vc_obs), scale.natural_burden(b_obs)));
    bool vc_moves = false, burden_moves = false;
    exact_walk(u, s.sums, [&](uint64_t i, const int64_t* sums, int64_t b) {
        const double vc_fixed = exact_pattern_vc(u, sums);
        const uint64_t b_abs = static_cast<uint64_t>(b < 0 ? -b : b);
        vc_moves = vc_moves || !exact_same_value(vc_fixed, vc_obs);
        burden_moves = burden_moves || b_abs != burden_obs;
        const double q_vc = scale.natural_vc(vc_fixed);
        const double q_b = scale.natural_burden(b);
        if (all.kept) {
            s.vc[i] = q_vc;
            s.burden[i] = q_b;
        }
        for (size_t q = 0; q < n_rho; ++q)
            at_least[q] += mix.at(q, q_vc, q_b) >= obs_floor[q];
        // Gray order is no random order (every stride-th pattern fixes the
        // low units' signs): a hash of the step picks the sample.
        if ((stride == 1 || (sample_hash(i) & (stride - 1)) == 0) && taken < sample) {
            for (size_t q = 0; q < n_rho; ++q)
                s.sample[q * sample + taken] = order_key(mix.at(q, q_vc, q_b));
            ++taken;
        }
    });
    if ((vc_constant || !vc_moves) && (burden_constant || !burden_moves)) {
        r.tail.degenerate = true;
        return r;
    }
    const auto counts_end = at_least.begin() + static_cast<std::ptrdiff_t>(n_rho);
    const uint64_t c = *std::min_element(at_least.begin(), counts_end);
    r.best_rho = rho_grid[static_cast<size_t>(std::find(at_least.begin(), counts_end, c) -
                                              at_least.begin())];
    if (c == n) {  // every pattern is as extreme as the observed one
        r.tail.p = 1.0;
        return r;
    }
    const uint64_t rank = c + 1;

    // Each rho's bracket [lo, hi] from its sample, about 4 standard errors of
    // the sample's quantile either side (exact with every pattern sampled).
    std::array<uint64_t, exact_skato_most_rho> lo{}, hi{};
    std::array<double, exact_skato_most_rho> lo_value{}, hi_value{};
    const double infinity = std::numeric_limits<double>::infinity();
    for (size_t q = 0; q < n_rho; ++q) {
        const double sn = static_cast<double>(taken);
        const double j = static_cast<double>(rank) * sn / static_cast<double>(n);
        const double m = stride == 1 ? 0.0 : 4.0 * std::sqrt(j * std::max(0.0, 1.0 - j / sn)) + 4.0;
        const double lo_rank = std::ceil(j + m), hi_rank = std::floor(j - m);
        const size_t at = q * sample;
        lo[q] = lo_rank > sn ? order_key(-infinity)
                             : kth_largest(s.sample, at, taken, static_cast<uint64_t>(lo_rank));
        if (hi_rank == lo_rank)  // every pattern sampled: the key itself
            hi[q] = lo[q];
        else
            hi[q] = hi_rank < 1.0 ? order_key(infinity)
                                  : kth_largest(s.sample, at, taken, static_cast<uint64_t>(hi_rank));
        lo_value[q] = key_value(lo[q]);
        hi_value[q] = key_value(hi[q]);
    }

    // Second pass: per rho the keys above the bracket and those in it; the
    // patterns that count whatever the thresholds inside the brackets are
    // (above some hi), and those that may (in a bracket) kept for the end.
    const size_t undecided_at_most = memory.candidates / 4;
    std::array<uint64_t, exact_skato_most_rho> above{};
    s.bucket.resize(n_rho);
    for (auto& b : s.bucket)
        b.clear();
    s.undecided.clear();
    size_t gathered = 0;
    bool overflow = false, undecided_overflow = false;
    uint64_t counted = 0;
    all.each([&](double q_vc, double q_b) {
        bool yes = false, maybe = false;
        for (size_t q = 0; q < n_rho; ++q) {
            // Every Q_rho is +0 or more (no -0: sums of products of such),
            // so the values compare as their keys do.
            const double x = mix.at(q, q_vc, q_b);
            if (x > hi_value[q]) {
                ++above[q];
                if (tie_floor(x) > hi_value[q])
                    yes = true;
                else
                    maybe = true;
            } else if (!(x < lo_value[q])) {
                maybe = true;
                if (gathered < memory.candidates) {
                    s.bucket[q].push_back(order_key(x));
                    ++gathered;
                } else {
                    overflow = true;
                }
            }
        }
        if (yes) {
            ++counted;
        } else if (maybe) {
            if (s.undecided.size() < 2 * undecided_at_most) {
                s.undecided.push_back(q_vc);
                s.undecided.push_back(q_b);
            } else {
                undecided_overflow = true;
            }
        }
    });
    std::vector<uint64_t> keys(n_rho);
    bool bracketed = !overflow;
    for (size_t q = 0; q < n_rho && bracketed; ++q) {
        const uint64_t n_in = s.bucket[q].size();
        bracketed = above[q] < rank && rank <= above[q] + n_in;
        if (bracketed)
            keys[q] = kth_largest(s.bucket[q], 0, n_in, rank - above[q]);
    }
    if (!bracketed) {
        // The bracket's memory goes back before the counting's is taken.
        for (auto& b : s.bucket)
            std::vector<uint64_t>().swap(b);
        std::vector<double>().swap(s.undecided);
        radix_keys(all, mix, rank, memory.candidates, keys);
    }
    std::array<double, exact_skato_most_rho> t{};
    for (size_t q = 0; q < n_rho; ++q)
        t[q] = key_value(keys[q]);

    // A pattern counts when n_rho <= c for some rho: Q_rho's tie floor above
    // t_rho, the (c+1)-th largest Q_rho.
    auto counts = [&](double q_vc, double q_b) {
        for (size_t q = 0; q < n_rho; ++q) {
            const double x = mix.at(q, q_vc, q_b);
            if (tie_floor(x) > t[q])
                return true;
        }
        return false;
    };
    if (bracketed && !undecided_overflow) {
        for (size_t i = 0; i < s.undecided.size(); i += 2)
            counted += counts(s.undecided[i], s.undecided[i + 1]);
    } else {
        counted = 0;
        all.each([&](double q_vc, double q_b) { counted += counts(q_vc, q_b); });
    }
    r.tail.p = static_cast<double>(counted) / static_cast<double>(n);
    return r;
}

ExactSkato exact_skato_plain(const ExactUnits& u, int32_t max_units,
                             std::span<const float> rho_grid, ExactSkatoScratch& s)
{
    ExactSkato r;
    if (!u.finite || u.k > std::min(max_units, exact_max_limit) || rho_grid.empty())
        return r;
    const ExactTail vc = exact_vc(u, max_units);
    const ExactTail burden = exact_burden(u, max_units);
    if (vc.degenerate && burden.degenerate) {
        r.tail.degenerate = true;
        return r;
    }
    exact_pattern_values(u, s.vc, s.burden);
    const size_t patterns = s.vc.size();
    s.min_p.assign(patterns, 2.0);
    s.mix.resize(patterns);
    double obs_min = 2.0;
    for (float rho_f : rho_grid) {
        const double rho = static_cast<double>(rho_f);
        for (size_t i = 0; i < patterns; ++i)
            s.mix[i] = (1.0 - rho) * s.vc[i] + rho * s.burden[i];
        s.sorted = s.mix;
        std::sort(s.sorted.begin(), s.sorted.end());
        for (size_t i = 0; i < patterns; ++i) {
            const double x = s.mix[i];
            const auto at = std::lower_bound(s.sorted.begin(), s.sorted.end(), x - exact_tie * x);
            // A count over a power of two: exact, so equal p-values compare equal.
            const double p =
                static_cast<double>(s.sorted.end() - at) / static_cast<double>(patterns);
            s.min_p[i] = std::min(s.min_p[i], p);
        }
        if (s.min_p[0] < obs_min) {
            obs_min = s.min_p[0];
            r.best_rho = rho_f;
        }
    }
    uint64_t at_most = 0;
    for (double p : s.min_p)
        at_most += p <= obs_min;
    r.tail.p = static_cast<double>(at_most) / static_cast<double>(patterns);
    return r;
}
