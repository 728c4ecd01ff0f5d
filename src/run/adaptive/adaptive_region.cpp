#include "run/adaptive/adaptive_region.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/cpu/cpu.h"
#include "core/omnibus/minp.h"
#include "core/omnibus/skato.h"
#include "core/stat/moments.h"
#include "core/stat/moments_lanes.h"
#include "core/stat/resample.h"
#include "core/stat/sparse_columns.h"
#include "core/stat/sparse_stat.h"
#include "run/plan/plan_tests.h"

namespace {

// A float's place in the order of the finite floats (-0 and +0 at 0).
int64_t float_key(float v)
{
    uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return (b & 0x80000000u) ? -static_cast<int64_t>(b & 0x7fffffffu) : static_cast<int64_t>(b);
}

float key_float(int64_t k)
{
    const uint32_t b = k < 0 ? static_cast<uint32_t>(-k) | 0x80000000u : static_cast<uint32_t>(k);
    float v = 0.0f;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// The rows of signs of resamples first .. first + batch - 1, one padded row
// of row_words each, as the sparse lanes read them.
void draw_rows(const CounterSignKey& key, int64_t first, int32_t batch, uint32_t units,
               size_t row_words, uint32_t* rows)
{
    const SimdLevel level = simd_level();
    if (row_words == counter_sign_row_words(units)) {
        counter_sign_rows(level, key, static_cast<uint64_t>(first), static_cast<uint32_t>(batch),
                          units, rows);
        return;
    }
    for (int32_t l = 0; l < batch; ++l)
        counter_sign_rows(level, key, static_cast<uint64_t>(first + l), 1, units,
                          rows + static_cast<size_t>(l) * row_words);
}

size_t lane_row(int32_t test, int32_t stat)
{
    return (static_cast<size_t>(test) * 2 + static_cast<size_t>(stat)) * sparse_lanes;
}

void count_batch(const AdaptiveRegion& a, int64_t hits, const float* lanes, int64_t k,
                 int32_t batch, BlockCounts& bc)
{
    for (size_t ci = 0; ci < a.counters.size(); ++ci) {
        const AdaptiveCounter& c = a.counters[ci];
        if (c.done)
            continue;
        uint32_t m = 0;
        switch (c.kind) {
        case AdaptiveCounter::Kind::stat: {
            const float* q = lanes + lane_row(c.test, c.stat);
            for (int32_t l = 0; l < batch; ++l)
                m |= static_cast<uint32_t>(q[l] >= c.obs) << l;
            break;
        }
        case AdaptiveCounter::Kind::skato: {
            const float* v = lanes + lane_row(c.test, 0);
            const float* b = lanes + lane_row(c.test, 1);
            for (int32_t l = 0; l < batch; ++l)
                for (size_t i = 0; i < skato_rho.size(); ++i)
                    if (skato_mix(v[l], b[l], skato_rho[i]) >= c.rho_at[i]) {
                        m |= uint32_t{1} << l;
                        break;
                    }
            break;
        }
        case AdaptiveCounter::Kind::minp:
            for (size_t p = 0; p < c.lanes.size(); ++p) {
                const float* q = lanes + static_cast<size_t>(c.lanes[p]) * sparse_lanes;
                for (int32_t l = 0; l < batch; ++l)
                    m |= static_cast<uint32_t>(q[l] >= c.at[p]) << l;
            }
            break;
        }
        if (m == 0)
            continue;
        bc.count[ci] += std::popcount(m);
        std::vector<int64_t>& f = bc.first[ci];
        const size_t need = static_cast<size_t>(hits - c.exceed);
        while (m != 0 && f.size() < need) {
            f.push_back(k + std::countr_zero(m));
            m &= m - 1;
        }
    }
}

void reset_counts(BlockCounts& bc, size_t counters)
{
    bc.count.assign(counters, 0);
    bc.first.resize(counters);
    for (std::vector<int64_t>& f : bc.first)
        f.clear();
}

} // namespace

float p_threshold(const Moments& m, double p, float q_obs)
{
    const float inf = std::numeric_limits<float>::infinity();
    if (std::isnan(p))
        return inf;
    const auto hit = [&](int64_t k) {
        return test_pvalue(result_columns(key_float(k), m)) <= p;
    };
    int64_t lo = float_key(-std::numeric_limits<float>::max());
    int64_t hi = 0;
    // The observed statistic that has the observed minimum reaches it: the
    // threshold is at most that statistic. Else the first of mean + 2^k
    // standard deviations that does: far out the tail is undefined (NaN),
    // so the search starts from where it is not.
    if (std::isfinite(q_obs) && hit(float_key(q_obs))) {
        hi = float_key(q_obs);
    } else {
        const float sd = std::sqrt(m.perm_var);
        bool found = false;
        for (int k = 0; k <= 64 && !found && std::isfinite(sd); ++k) {
            const float q = m.perm_mean + std::ldexp(sd, k);
            if (!std::isfinite(q))
                break;
            found = hit(float_key(q));
            hi = float_key(q);
        }
        if (!found)
            return inf;
    }
    if (hit(lo))
        return -inf;
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (hit(mid))
            hi = mid;
        else
            lo = mid;
    }
    return key_float(hi);
}

void adaptive_batch(const PlanShared& s, const PlanRegion& r, const CounterSignKey& key,
                    int64_t first, int32_t batch, AdaptiveScratch& sc,
                    const std::vector<uint8_t>& needed)
{
    const auto wanted = [&](int32_t t, int32_t stat) {
        return (stat == 0 ? s.need_vc : s.need_burden) &&
               (needed.empty() || needed[static_cast<size_t>(t) * 2 + static_cast<size_t>(stat)]);
    };
    const RunData& data = *s.data;
    const int32_t n = data.n;
    const uint32_t units = static_cast<uint32_t>(signs_per_resample(r.all, n));
    sc.lanes.resize(s.n_tests * 2 * sparse_lanes);
    if (s.cfg->plain) {
        // The reference: each resample's signs read from its row, one per
        // unit, each trio flipped by its unit's, and the statistic of each
        // test on the flipped dense matrix.
        const size_t row_words = counter_sign_row_words(units);
        sc.rows.resize(row_words * sparse_lanes);
        counter_sign_rows_plain(key, static_cast<uint64_t>(first), static_cast<uint32_t>(batch),
                                units, sc.rows.data());
        ResampleScratch& rs = sc.plan.fast.plain;
        rs.flip_sign.resize(static_cast<size_t>(n));
        for (int32_t l = 0; l < batch; ++l) {
            const uint32_t* row = sc.rows.data() + static_cast<size_t>(l) * row_words;
            for (int32_t t = 0; t < n; ++t) {
                const uint32_t unit = sign_of_trio(r.all, static_cast<uint32_t>(t));
                rs.flip_sign[static_cast<size_t>(t)] = ((row[unit / 32] >> (unit % 32)) & 1u) ? -1 : 1;
            }
            for (int32_t t : r.distinct)
                for (int32_t stat = 0; stat < 2; ++stat)
                    if (wanted(t, stat))
                        sc.lanes[lane_row(t, stat) + static_cast<size_t>(l)] = flipped_statistic(
                            r.works[static_cast<size_t>(t)], data.pheno, n, s.centre, stat, rs);
        }
        return;
    }
    if (!r.shared) {
        // Some product is not finite: each test on its own, from the rows
        // packed into one stream (units signs per resample).
        const size_t row_words = counter_sign_row_words(units);
        sc.rows.resize(row_words * sparse_lanes);
        draw_rows(key, first, batch, units, row_words, sc.rows.data());
        sc.packed.assign((static_cast<size_t>(units) * sparse_lanes + 31) / 32 + 1, 0u);
        for (int32_t l = 0; l < batch; ++l)
            for (uint32_t t = 0; t < units; ++t) {
                const uint32_t bit =
                    (sc.rows[static_cast<size_t>(l) * row_words + t / 32] >> (t % 32)) & 1u;
                const size_t at = static_cast<size_t>(l) * units + t;
                sc.packed[at / 32] |= bit << (at % 32);
            }
        for (int32_t t : r.distinct) {
            const size_t u = static_cast<size_t>(t);
            for (int32_t stat = 0; stat < 2; ++stat) {
                if (!wanted(t, stat))
                    continue;
                SignSource src;
                feed_sign_bits(src, sc.packed.data());
                resample_fast_block(r.works[u], stat == 0 ? r.own_vc[u] : r.own_burden[u],
                                    data.pheno, n, s.centre, stat, batch, src, sc.plan.fast,
                                    sc.lanes.data() + lane_row(t, stat));
            }
        }
        return;
    }
    const size_t row_words = sign_row_words(static_cast<int32_t>(units));
    // (The other paths size rows for their own use.)
    if (sc.rows.size() != row_words * sparse_lanes || sc.lane_words.size() != row_words * 32) {
        sc.rows.assign(row_words * sparse_lanes, 0u);
        sc.lane_words.assign(row_words * 32, 0u);
    }
    draw_rows(key, first, batch, units, row_words, sc.rows.data());
    sign_lane_words(sc.rows.data(), row_words, sc.lane_words.data());
    const uint32_t* lw = sc.lane_words.data();
    std::vector<float>& sums = sc.plan.sums;
    sums.resize(static_cast<size_t>(r.all.n_selected) * sparse_lanes);
    bool any_vc = false;
    for (int32_t t : r.distinct)
        any_vc = any_vc || wanted(t, 0);
    if (any_vc)
        vc_column_sums_lanes(r.vc_all.a.data(), r.vc_all.slot.data(), r.all.col_start.data(),
                             r.all.n_selected, lw, sums.data());
    for (int32_t t : r.distinct) {
        const size_t u = static_cast<size_t>(t);
        if (wanted(t, 0))
            vc_fold_columns(sums.data(), r.cols[u].data(), static_cast<int32_t>(r.cols[u].size()),
                            r.all.weight.data(), sc.lanes.data() + lane_row(t, 0));
        if (wanted(t, 1)) {
            const FastProducts& p = r.own_burden[u];
            burden_lanes_shared(p.a.data(), p.slot.data(), p.a.size(), lw,
                                sc.lanes.data() + lane_row(t, 1));
        }
    }
}

void adaptive_store_block(const PlanShared& s, PlanRegion& r, const CounterSignKey& key,
                          int64_t k0, int64_t k1, AdaptiveScratch& sc)
{
    const size_t np = static_cast<size_t>(plan_stage_resamples(*s.cfg));
    for (int64_t k = k0; k < k1; k += sparse_lanes) {
        const int32_t batch = static_cast<int32_t>(std::min<int64_t>(sparse_lanes, k1 - k));
        adaptive_batch(s, r, key, k, batch, sc);
        for (int32_t t : r.distinct) {
            const size_t at = static_cast<size_t>(t) * np + static_cast<size_t>(k);
            if (s.need_vc)
                std::copy_n(sc.lanes.data() + lane_row(t, 0), batch, r.vc_q.data() + at);
            if (s.need_burden)
                std::copy_n(sc.lanes.data() + lane_row(t, 1), batch, r.burden_q.data() + at);
        }
    }
}

void adaptive_first_stage_done(const PlanShared& s, AdaptiveRegion& a, AdaptiveScratch& sc)
{
    const RunConfig::Adaptive& ad = s.cfg->adaptive;
    const int32_t np = plan_stage_resamples(*s.cfg);
    PlanRegion& r = a.r;
    plan_region_figures(s, r, sc.plan, a.figures);
    PlanFigures& pf = a.figures;
    // A test that is not counted (degenerate, or no observed value) keeps
    // its first stage's count and no resampled p.
    SequentialP none;
    none.n_resamples = np;
    for (auto& f : pf.fig)
        for (StatFigures& st : f)
            st.seq = none;
    pf.minp_seq = none;
    a.counters.clear();
    const auto live = [](const StatFigures& f) { return !f.exact.degenerate && !f.constant; };
    // A test with an enumerated p has p_test = p_exact: resampling it further
    // would only sharpen the p_resampled shown beside it, at up to
    // --n-perm-max resamples for a tiny significant region. It stops after
    // the first stage, its p_resampled that stage's (--exact-max 0 resamples
    // every test to the end). The minimum-p stops there too when every test
    // of the region has p_exact (the omnibus ACAT then rests on exact p's).
    const auto exact = [](const StatFigures& f) { return !std::isnan(f.exact.p); };
    const auto cap = [&](bool is_exact) { return is_exact ? int64_t{np} : ad.n_max; };
    bool all_exact = true;
    for (int32_t t : r.distinct) {
        const size_t u = static_cast<size_t>(t);
        for (int32_t i = 0; i < 2; ++i) {
            const StatFigures& f = pf.fig[u][static_cast<size_t>(i)];
            if (!(s.stats & (i == 0 ? plan_vc : plan_burden)) || !live(f) ||
                !std::isfinite(f.q_obs))
                continue;
            AdaptiveCounter c;
            c.kind = AdaptiveCounter::Kind::stat;
            c.test = t;
            c.stat = i;
            c.obs = f.q_obs;
            c.n_max = cap(exact(f));
            all_exact = all_exact && exact(f);
            a.counters.push_back(std::move(c));
        }
        if ((s.stats & plan_skato) && live(pf.fig[u][2])) {
            std::array<float, 8> q_rho{};
            std::array<Moments, 8> cal{};
            for (size_t i = 0; i < skato_rho.size(); ++i)
                q_rho[i] = skato_mix(r.vc_obs[u], r.burden_obs[u], skato_rho[i]);
            mixed_moments_with_obs(r.vc_q.data() + u * static_cast<size_t>(np),
                                   r.burden_q.data() + u * static_cast<size_t>(np), np,
                                   skato_rho.data(), q_rho.data(), cal.data());
            double min_p = std::numeric_limits<double>::quiet_NaN();
            for (size_t i = 0; i < skato_rho.size(); ++i) {
                const double p = test_pvalue(result_columns(q_rho[i], cal[i]));
                if (!std::isnan(p) && (std::isnan(min_p) || p < min_p))
                    min_p = p;
            }
            all_exact = all_exact && exact(pf.fig[u][2]);
            if (!std::isnan(min_p)) {
                AdaptiveCounter c;
                c.kind = AdaptiveCounter::Kind::skato;
                c.test = t;
                c.n_max = cap(exact(pf.fig[u][2]));
                for (size_t i = 0; i < skato_rho.size(); ++i)
                    c.rho_at[i] = p_threshold(cal[i], min_p, q_rho[i]);
                a.counters.push_back(std::move(c));
            }
        }
    }
    double min_p = std::numeric_limits<double>::quiet_NaN();
    for (const ScaledTest& st : pf.minp)
        if (!std::isnan(st.p_obs) && (std::isnan(min_p) || st.p_obs < min_p))
            min_p = st.p_obs;
    if (!std::isnan(min_p)) {
        AdaptiveCounter c;
        c.kind = AdaptiveCounter::Kind::minp;
        c.n_max = cap(all_exact);
        for (size_t k = 0; k < pf.minp.size(); ++k) {
            c.lanes.push_back(pf.minp_of[k][0] * 2 + pf.minp_of[k][1]);
            const StatFigures& f = pf.fig[static_cast<size_t>(pf.minp_of[k][0])]
                                         [static_cast<size_t>(pf.minp_of[k][1])];
            c.at.push_back(p_threshold(pf.minp[k].m, min_p, f.q_obs));
        }
        a.counters.push_back(std::move(c));
    }
    // The first stage's counts from its stored resamples.
    a.stage_begin = 0;
    a.stage_end = np;
    reset_counts(a.stage, a.counters.size());
    sc.lanes.resize(s.n_tests * 2 * sparse_lanes);
    for (int64_t k = 0; k < np; k += sparse_lanes) {
        const int32_t batch = static_cast<int32_t>(std::min<int64_t>(sparse_lanes, np - k));
        for (int32_t t : r.distinct) {
            const size_t at = static_cast<size_t>(t) * static_cast<size_t>(np) +
                              static_cast<size_t>(k);
            if (s.need_vc)
                std::copy_n(r.vc_q.data() + at, batch, sc.lanes.data() + lane_row(t, 0));
            if (s.need_burden)
                std::copy_n(r.burden_q.data() + at, batch, sc.lanes.data() + lane_row(t, 1));
        }
        count_batch(a, ad.hits, sc.lanes.data(), k, batch, a.stage);
    }
    adaptive_stage_done(s, a);
}

void adaptive_count_block(const PlanShared& s, const AdaptiveRegion& a,
                          const CounterSignKey& key, int64_t k0, int64_t k1, AdaptiveScratch& sc)
{
    reset_counts(sc.counts, a.counters.size());
    for (int64_t k = k0; k < k1; k += sparse_lanes) {
        const int32_t batch = static_cast<int32_t>(std::min<int64_t>(sparse_lanes, k1 - k));
        adaptive_batch(s, a.r, key, k, batch, sc, a.needed);
        count_batch(a, s.cfg->adaptive.hits, sc.lanes.data(), k, batch, sc.counts);
    }
}

void adaptive_merge(AdaptiveRegion& a, const BlockCounts& block, int64_t hits)
{
    std::vector<int64_t> merged;
    for (size_t ci = 0; ci < a.counters.size(); ++ci) {
        a.stage.count[ci] += block.count[ci];
        const std::vector<int64_t>& b = block.first[ci];
        if (b.empty())
            continue;
        std::vector<int64_t>& f = a.stage.first[ci];
        merged.clear();
        std::merge(f.begin(), f.end(), b.begin(), b.end(), std::back_inserter(merged));
        // Each block keeps its first `need` places, so the stage's first
        // `need` are among them.
        const size_t need = static_cast<size_t>(hits - a.counters[ci].exceed);
        merged.resize(std::min(merged.size(), need));
        f.swap(merged);
    }
}

bool adaptive_determined(const AdaptiveRegion& a, int64_t hits)
{
    for (size_t ci = 0; ci < a.counters.size(); ++ci) {
        const AdaptiveCounter& c = a.counters[ci];
        if (!c.done && a.stage.first[ci].size() < static_cast<size_t>(hits - c.exceed))
            return false;
    }
    return true;
}

bool adaptive_stage_done(const PlanShared& s, AdaptiveRegion& a)
{
    const RunConfig::Adaptive& ad = s.cfg->adaptive;
    bool running = false;
    for (size_t ci = 0; ci < a.counters.size(); ++ci) {
        AdaptiveCounter& c = a.counters[ci];
        if (c.done)
            continue;
        const int64_t total = c.exceed + a.stage.count[ci];
        if (total >= ad.hits) {
            const size_t need = static_cast<size_t>(ad.hits - c.exceed);
            c.stop_at = a.stage.first[ci][need - 1] + 1;
            c.exceed = ad.hits;
            c.done = true;
        } else {
            c.exceed = total;
            c.done = a.stage_end >= c.n_max;
        }
        running = running || !c.done;
    }
    a.stage_begin = a.stage_end;
    int64_t most = a.stage_end;
    for (const AdaptiveCounter& c : a.counters)
        if (!c.done)
            most = std::max(most, c.n_max);
    a.stage_end = running ? std::min(a.stage_end * 2, most) : a.stage_end;
    reset_counts(a.stage, a.counters.size());
    // The statistics the running counters read; the others are not formed.
    a.needed.assign(s.n_tests * 2, 0);
    for (const AdaptiveCounter& c : a.counters) {
        if (c.done)
            continue;
        switch (c.kind) {
        case AdaptiveCounter::Kind::stat:
            a.needed[static_cast<size_t>(c.test) * 2 + static_cast<size_t>(c.stat)] = 1;
            break;
        case AdaptiveCounter::Kind::skato:
            a.needed[static_cast<size_t>(c.test) * 2] = 1;
            a.needed[static_cast<size_t>(c.test) * 2 + 1] = 1;
            break;
        case AdaptiveCounter::Kind::minp:
            for (int32_t row : c.lanes)
                a.needed[static_cast<size_t>(row)] = 1;
            break;
        }
    }
    return running;
}

std::string adaptive_region_text(const PlanShared& s, AdaptiveRegion& a, AdaptiveScratch& sc)
{
    const RunConfig::Adaptive& ad = s.cfg->adaptive;
    for (const AdaptiveCounter& c : a.counters) {
        const SequentialP seq = sequential_p(ad.hits, c.exceed, c.stop_at, c.n_max);
        switch (c.kind) {
        case AdaptiveCounter::Kind::stat:
            a.figures.fig[static_cast<size_t>(c.test)][static_cast<size_t>(c.stat)].seq = seq;
            break;
        case AdaptiveCounter::Kind::skato:
            a.figures.fig[static_cast<size_t>(c.test)][2].seq = seq;
            break;
        case AdaptiveCounter::Kind::minp:
            a.figures.minp_seq = seq;
            break;
        }
    }
    return plan_region_lines(s, a.r, sc.plan, a.figures);
}
