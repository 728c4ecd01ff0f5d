#include "core/exact/exact_skato.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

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

// The patterns' values for every pass after the first, by the Gray walk
// again (the same values: exact sums, formed the same way).
struct Patterns {
    const ExactUnits& u;
    ExactSkatoScratch& s;
    uint64_t n;

    template <class F>
    void each(F&& f) const
    {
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

// Each rho's bracket for one pass: the keys in [lo, hi] are gathered, or
// counted by sub-range (bins of 2^shift keys) where too many for that, or
// only counted where the bracket is one key; those above hi are counted. A
// pattern above some hi (its tie floor too) counts whatever the threshold
// inside the bracket, one below every lo never does, and any other is
// kept undecided.
constexpr size_t bracket_bins = size_t{1} << 12;

struct Brackets {
    enum class Way { gather, bins, one };
    std::array<uint64_t, exact_skato_most_rho> lo{}, hi{};
    std::array<double, exact_skato_most_rho> lo_value{}, hi_value{};
    std::array<Way, exact_skato_most_rho> way{};
    std::array<int, exact_skato_most_rho> shift{};

    void set(size_t q, uint64_t l, uint64_t h, bool many)
    {
        lo[q] = l;
        hi[q] = h;
        lo_value[q] = key_value(l);
        hi_value[q] = key_value(h);
        way[q] = l == h ? Way::one : many ? Way::bins : Way::gather;
        shift[q] = 0;
        while (((h - l) >> shift[q]) >= bracket_bins)
            ++shift[q];
    }
    bool any_bins(size_t n_rho) const
    {
        return std::any_of(way.begin(), way.begin() + static_cast<std::ptrdiff_t>(n_rho),
                           [](Way w) { return w == Way::bins; });
    }
};

// What one pass through the patterns found against its brackets.
struct Tally {
    std::array<uint64_t, exact_skato_most_rho> at_least{}, above{}, inside{};
    uint64_t counted = 0;  // patterns above some bracket
    size_t gathered = 0;
    bool overflow = false, undecided_overflow = false;
};

} // namespace

ExactSkato exact_skato(const ExactUnits& u, int32_t max_units, std::span<const float> rho_grid,
                       ExactSkatoScratch& s, const ExactSkatoSettings& memory)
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
    const Patterns all{u, s, exact_patterns(u)};
    const uint64_t n = all.n;
    const ExactScale scale(u);

    // The observed pattern (the walk's first) as the walk forms it.
    const double vc_obs = exact_pattern_vc(u, u.obs_sum.data());
    int64_t b_obs = 0;
    for (int64_t v : u.burden)
        b_obs += v;
    const uint64_t burden_obs = static_cast<uint64_t>(b_obs < 0 ? -b_obs : b_obs);
    std::array<double, exact_skato_most_rho> obs_floor{};
    for (size_t q = 0; q < n_rho; ++q)
        obs_floor[q] =
            tie_floor(mix.at(q, scale.natural_vc(vc_obs), scale.natural_burden(b_obs)));

    // A sample of the patterns, formed afresh before the walk (at places a
    // hash of the draw picks; the Gray order is no random order): each
    // rho's values and how many reach the observed one. The bracket it
    // gives around the selected value holds a share of about 4 / sqrt(sample)
    // of the patterns (at p = 1/2): n^(2/3) balances selecting in the
    // sample against gathering the bracket; more where the bracket would
    // not fit the candidates; at most 2^16; every pattern when n is no more.
    uint64_t sample = uint64_t{1} << 8;
    {
        const double nd = static_cast<double>(n);
        const double want = 8.0 * static_cast<double>(n_rho) * nd /
                            static_cast<double>(std::max<size_t>(memory.candidates, 1));
        const double least = std::max(std::cbrt(nd * nd), 4.0 * want * want);
        while (sample < (uint64_t{1} << 16) && static_cast<double>(sample) < least)
            sample <<= 1;
        if (memory.sample > 0)
            sample = memory.sample;
        sample = std::min(sample, n);
    }
    const bool every = sample == n;
    s.sample.resize(n_rho * sample);
    std::array<uint64_t, exact_skato_most_rho> sample_at_least{};
    for (uint64_t j = 0; j < sample; ++j) {
        const uint64_t i = every ? j : sample_hash(j) & (n - 1);
        const int64_t b = exact_pattern_sums(u, i ^ (i >> 1), s.sums);
        const double q_vc = scale.natural_vc(exact_pattern_vc(u, s.sums.data()));
        const double q_b = scale.natural_burden(b);
        for (size_t q = 0; q < n_rho; ++q) {
            const double x = mix.at(q, q_vc, q_b);
            sample_at_least[q] += x >= obs_floor[q];
            s.sample[q * sample + j] = order_key(x);
        }
    }
    // Rank C + 1 in the sample, C = min_rho n_rho(observed) estimated too
    // (exact when every pattern is sampled).
    const uint64_t c_sampled = *std::min_element(
        sample_at_least.begin(), sample_at_least.begin() + static_cast<std::ptrdiff_t>(n_rho));
    const double sn = static_cast<double>(sample), per = sn / static_cast<double>(n);
    auto spread = [&](double j) {
        return 4.0 * std::sqrt(std::max(j, 1.0) * std::max(0.0, 1.0 - j / sn)) + 4.0;
    };
    // Rho q's bracket from the sample at sample rank j (1 = the largest), m
    // ranks either side; counted by bins where the sample says it holds
    // more than a rho's share of the candidates.
    const size_t per_rho = memory.candidates / n_rho;
    const double infinity = std::numeric_limits<double>::infinity();
    auto sample_bracket = [&](size_t q, double j, double m, Brackets& b) {
        const double lo_rank = std::max(1.0, std::ceil(j + m)), hi_rank = std::floor(j - m);
        const size_t at = q * sample;
        const uint64_t lo = lo_rank > sn ? order_key(-infinity)
                                         : kth_largest(s.sample, at, sample,
                                                       static_cast<uint64_t>(lo_rank));
        // (every pattern sampled: the key itself)
        const uint64_t hi = hi_rank == lo_rank ? lo
                            : hi_rank < 1.0
                                ? order_key(infinity)
                                : kth_largest(s.sample, at, sample, static_cast<uint64_t>(hi_rank));
        const double held = (std::min(lo_rank, sn + 1.0) - std::max(hi_rank, 0.0)) / per;
        b.set(q, lo, hi, held > 0.5 * static_cast<double>(per_rho));
    };
    Brackets b;
    for (size_t q = 0; q < n_rho; ++q) {
        if (memory.guess) {
            const double j = static_cast<double>(c_sampled) + per;
            sample_bracket(q, j, every ? 0.0 : 1.5 * spread(j) + 4.0, b);
        } else {  // nothing gathered, nothing settled
            const uint64_t top = order_key(infinity);
            b.set(q, top, top, false);
        }
    }

    // One pass against brackets b: counts as Tally says, the undecided
    // patterns' values kept (unless some bracket is counted by bins: that
    // pass settles no rho, another follows).
    const size_t undecided_at_most = memory.candidates / 4;
    bool keep_undecided = true;
    auto start = [&](Tally& t) {
        t = Tally{};
        s.bucket.resize(n_rho);
        for (auto& v : s.bucket)
            v.clear();
        s.undecided.clear();
        keep_undecided = !b.any_bins(n_rho);
        t.undecided_overflow = !keep_undecided;
        if (!keep_undecided)
            s.bins.assign(n_rho * bracket_bins, 0);
    };
    auto classify = [&](double q_vc, double q_b, Tally& t, auto observed) {
        bool yes = false, maybe = false;
        for (size_t q = 0; q < n_rho; ++q) {
            // Every Q_rho is +0 or more (no -0: sums of products of such),
            // so the values compare as their keys do.
            const double x = mix.at(q, q_vc, q_b);
            if constexpr (decltype(observed)::value)
                t.at_least[q] += x >= obs_floor[q];
            if (x > b.hi_value[q]) {
                ++t.above[q];
                if (tie_floor(x) > b.hi_value[q])
                    yes = true;
                else
                    maybe = true;
            } else if (!(x < b.lo_value[q])) {
                maybe = true;
                ++t.inside[q];
                const uint64_t key = order_key(x);
                if (b.way[q] == Brackets::Way::one) {
                } else if (b.way[q] == Brackets::Way::bins) {
                    ++s.bins[q * bracket_bins + ((key - b.lo[q]) >> b.shift[q])];
                } else if (t.gathered < memory.candidates) {
                    s.bucket[q].push_back(key);
                    ++t.gathered;
                } else {
                    t.overflow = true;
                }
            }
        }
        if (yes) {
            ++t.counted;
        } else if (maybe && keep_undecided) {
            if (s.undecided.size() < 2 * undecided_at_most) {
                s.undecided.push_back(q_vc);
                s.undecided.push_back(q_b);
            } else {
                t.undecided_overflow = true;
            }
        }
    };

    // The walk: whether either statistic moves at all, the observed n_rho,
    // the pass against the first brackets.
    Tally t;
    start(t);
    bool vc_moves = false, burden_moves = false;
    exact_walk(u, s.sums, [&](uint64_t, const int64_t* sums, int64_t bs) {
        const double vc_fixed = exact_pattern_vc(u, sums);
        const uint64_t b_abs = static_cast<uint64_t>(bs < 0 ? -bs : bs);
        vc_moves = vc_moves || !exact_same_value(vc_fixed, vc_obs);
        burden_moves = burden_moves || b_abs != burden_obs;
        classify(scale.natural_vc(vc_fixed), scale.natural_burden(bs), t, std::true_type{});
    });
    if ((vc_constant || !vc_moves) && (burden_constant || !burden_moves)) {
        r.tail.degenerate = true;
        return r;
    }
    const auto counts_end = t.at_least.begin() + static_cast<std::ptrdiff_t>(n_rho);
    const uint64_t c = *std::min_element(t.at_least.begin(), counts_end);
    r.best_rho = rho_grid[static_cast<size_t>(std::find(t.at_least.begin(), counts_end, c) -
                                              t.at_least.begin())];
    if (c == n) {  // every pattern is as extreme as the observed one
        r.tail.p = 1.0;
        return r;
    }
    const uint64_t rank = c + 1;

    // After each pass, each rho's key where its bracket gathered it, else
    // the next bracket: the bin that holds the rank where the bracket was
    // counted by bins, else one from the sample around the rank now known.
    // A few passes at most; then the counting of the bits.
    std::array<uint64_t, exact_skato_most_rho> keys{};
    bool settled = false;
    for (int pass = 1;; ++pass) {
        settled = true;
        Brackets next;
        for (size_t q = 0; q < n_rho; ++q) {
            const bool holds = t.above[q] < rank && rank <= t.above[q] + t.inside[q];
            const Brackets::Way way = b.way[q];
            if (holds && (way == Brackets::Way::one ||
                          (way == Brackets::Way::gather && !t.overflow))) {
                keys[q] = way == Brackets::Way::one
                              ? b.lo[q]
                              : kth_largest(s.bucket[q], 0, s.bucket[q].size(), rank - t.above[q]);
                next.set(q, keys[q], keys[q], false);
                continue;
            }
            settled = false;
            if (holds && way == Brackets::Way::bins) {
                const uint32_t* bins = &s.bins[q * bracket_bins];
                uint64_t above = t.above[q];
                for (size_t i = bracket_bins; i-- > 0;) {
                    if (above + bins[i] >= rank) {
                        const uint64_t lo = b.lo[q] + (uint64_t{i} << b.shift[q]);
                        const uint64_t width = (uint64_t{1} << b.shift[q]) - 1;
                        const uint64_t hi = b.hi[q] - lo <= width ? b.hi[q] : lo + width;
                        next.set(q, lo, hi, bins[i] > per_rho);
                        break;
                    }
                    above += bins[i];
                }
            } else {
                const double j = static_cast<double>(rank) * per;
                sample_bracket(q, j, every ? 0.0 : spread(j) * pass, next);
            }
        }
        if (settled || pass == 4)
            break;
        b = next;
        start(t);
        all.each([&](double q_vc, double q_b) { classify(q_vc, q_b, t, std::false_type{}); });
    }
    if (!settled) {
        // The brackets' memory goes back before the counting's is taken.
        for (auto& v : s.bucket)
            std::vector<uint64_t>().swap(v);
        std::vector<double>().swap(s.undecided);
        std::vector<uint64_t> found;
        radix_keys(all, mix, rank, memory.candidates, found);
        std::copy(found.begin(), found.end(), keys.begin());
    }

    // A pattern counts when n_rho <= c for some rho: Q_rho's tie floor above
    // t_rho, the (c+1)-th largest Q_rho.
    std::array<double, exact_skato_most_rho> th{};
    for (size_t q = 0; q < n_rho; ++q)
        th[q] = key_value(keys[q]);
    auto counts = [&](double q_vc, double q_b) {
        for (size_t q = 0; q < n_rho; ++q) {
            const double x = mix.at(q, q_vc, q_b);
            if (tie_floor(x) > th[q])
                return true;
        }
        return false;
    };
    uint64_t counted = 0;
    if (settled && !t.undecided_overflow) {
        counted = t.counted;
        for (size_t i = 0; i < s.undecided.size(); i += 2)
            counted += counts(s.undecided[i], s.undecided[i + 1]);
    } else {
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
