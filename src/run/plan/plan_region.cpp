/*
 * Computes every mask x bin test of one region from one stream of random signs and writes the
 * region's result lines. A counting pass over the frequencies decides whether the region is
 * tested; if not, its text comes from the counts alone. Otherwise the region is assembled once,
 * each test becomes a list of its columns, and tests with equal lists share one computation.
 * Blocks of resamples fill per-test slices of two arrays, which the figures step turns into
 * moments and p-values and the lines step into text. PlanShared is read-only by then; PlanRegion
 * carries the state between the steps, which must run in that order.
 */
#include "run/plan/plan_region.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/counts/count_columns.h"
#include "core/omnibus/acat.h"
#include "core/omnibus/minp.h"
#include "core/exact/exact_tail.h"
#include "core/stat/region_analytic.h"
#include "run/plan/plan_bins.h"
#include "run/plan/plan_lines.h"
#include "run/plan/plan_tests.h"
#include "run/plan/subset_work.h"
#include "core/region/transmission.h"
#include "run/schedule/region_tests.h"
#include "core/stat/moments.h"
#include "core/stat/moments_lanes.h"
#include "core/stat/pvalues.h"
#include "core/stat/region_facts.h"
#include "core/stat/sparse_columns.h"
#include "core/stat/sparse_stat.h"

namespace {

// Also the stride of vc_q and burden_q: test u's resample k lies at u * np + k, so prepare, blocks
// and figures must all use this same count.
size_t perm_count(const RunConfig& cfg)
{
    return static_cast<size_t>(plan_stage_resamples(cfg));
}

// The member row of variant number (1-based) in the region's plan, or null.
const std::string* member_masks(const PlanShared& s, const PlanRegionTests& pr, int64_t number)
{
    // One shared string of '1', as long as the mask list, serves every variant, so callers index
    // masks the same way in both kinds of plan.
    if (s.plan->all_members)
        return &s.all_ones;
    // The binary search needs pr.numbers in rising order, with pr.masks parallel to it. A variant
    // that is not listed belongs to no mask and gives null.
    const auto at = std::lower_bound(pr.numbers.begin(), pr.numbers.end(), number);
    if (at == pr.numbers.end() || *at != number)
        return nullptr;
    return &pr.masks[static_cast<size_t>(at - pr.numbers.begin())];
}

std::string test_name(const PlanShared& s, const Region& g, size_t t)
{
    // Tests are numbered mask-major: with 3 bins, t = 7 is mask 7 / 3 = 2 and bin 7 % 3 = 1. Every
    // t in this code splits this way.
    const size_t nb = s.plan->bins.size();
    return g.gene + '.' + s.plan->masks[t / nb] + '.' + s.plan->bins[t % nb].name;
}

} // namespace

void plan_shared_init(PlanShared& s, const RunData& data, const RunConfig& cfg,
                      const PlanFile& plan, uint32_t stats, const RegionPlaces& places)
{
    // Only the addresses are kept, so data, cfg, plan and places must outlive s.
    s.data = &data;
    s.cfg = &cfg;
    s.plan = &plan;
    s.places = &places;
    s.stats = stats;
    s.resid = build_residual_table(build_expected_geno());
    s.centre = pheno_centre(data.pheno, data.n, cfg.centre);
    s.all_cfg = cfg;
    // The bins, not the frequency bound, say which variants a test can hold.
    if (data.in_bins.size() != static_cast<size_t>(data.nall))
        throw std::logic_error("a plan run without its bins");
    // The region-wide selection carries no minimum of its own; each test is held to
    // s.cfg->min_variants after its mask and bin are applied.
    s.all_cfg.min_variants = 0;
    s.all_ones.assign(plan.masks.size(), '1');
    s.line_cfg = cfg;
    s.line_cfg.pvalues = true;
    s.n_tests = plan.masks.size() * plan.bins.size();
    // SKAT-O mixes the variance-component and burden series, so asking for it alone still needs
    // both computed. Which lines are printed depends on s.stats, not on these two flags.
    s.need_vc = (stats & (plan_vc | plan_skato)) != 0;
    s.need_burden = (stats & (plan_burden | plan_skato)) != 0;
    init_count_context(s.counts, data, s.centre);
}

// One pass over the region's variants fills the counts of all tests; prepare later checks the
// assembly against them.
void count_plan_region(const PlanShared& s, int32_t j, PlanRegionCounts& c)
{
    const RunData& data = *s.data;
    const Region& g = data.regions[static_cast<size_t>(j)];
    const PlanRegionTests& pr = s.plan->regions[static_cast<size_t>(j)];
    const size_t nb = s.plan->bins.size();
    c.n_selected.assign(s.n_tests, 0);
    c.mac.assign(s.n_tests, 0);
    c.n_union = 0;
    // The assembly's selection at the largest bound (the same four filters,
    // the same frequencies), then each test's mask and bin.
    for (int64_t v = g.start_gene; v <= g.end_gene; ++v) {
        // Variant numbers and the region's bounds are 1-based and inclusive, while the per-variant
        // arrays are 0-based.
        const size_t q = static_cast<size_t>(v - 1);
        const float pf = data.parent_freq[q];
        if (!variant_selected(data, s.all_cfg, q, pf))
            continue;
        // Counted before mask and bin, so a variant in no mask still counts. The assembly knows no
        // masks either, which is why prepare can compare its n_selected with this number.
        ++c.n_union;
        const std::string* in = member_masks(s, pr, v);
        if (!in)
            continue;
        // Without parental allele counts the minor allele count stays 0; the selection itself does
        // not depend on it.
        const long long alleles = data.parent_alleles.empty() ? 0 : data.parent_alleles[q];
        for (size_t m = 0; m < s.plan->masks.size(); ++m) {
            if ((*in)[m] != '1')
                continue;
            // No break after a match: bins may overlap, and the variant then counts in each bin
            // that holds it.
            for (size_t b = 0; b < nb; ++b)
                if (bin_holds(s.plan->bins[b], data.bin_freq[q], bin_copies(data, q))) {
                    ++c.n_selected[m * nb + b];
                    c.mac[m * nb + b] += alleles;
                }
        }
    }
    // One test reaching the minimum is enough: with min_variants 2, counts of 1, 0 and 3 make the
    // region tested, though only the third test gets resamples.
    c.tested = false;
    for (int32_t k : c.n_selected)
        c.tested = c.tested || k >= s.cfg->min_variants;
}

bool plan_test_selects(const PlanShared& s, int32_t j, size_t t, size_t q)
{
    const RunData& data = *s.data;
    const size_t nb = s.plan->bins.size();
    if (!variant_selected(data, s.all_cfg, q, data.parent_freq[q]))
        return false;
    // member_masks takes the 1-based number, hence q + 1. This condition must stay the same as the
    // ones in count_plan_region and plan_region_prepare, or the tests' members would differ
    // between them.
    const std::string* in =
        member_masks(s, s.plan->regions[static_cast<size_t>(j)], static_cast<int64_t>(q) + 1);
    return in && (*in)[t / nb] == '1' &&
           bin_holds(s.plan->bins[t % nb], data.bin_freq[q], bin_copies(data, q));
}

std::string untested_region_text(const PlanShared& s, int32_t j, const PlanRegionCounts& c)
{
    const Region& g = s.data->regions[static_cast<size_t>(j)];
    const RegionPlace place = plan_region_place(*s.places, j);
    std::string text;
    for (size_t t = 0; t < s.n_tests; ++t) {
        // tested stays false and the p-values keep their NaN defaults; only the name and the two
        // counts are filled. The same line is reused for each requested statistic.
        TestLine line;
        line.name = test_name(s, g, t);
        line.n_selected = c.n_selected[t];
        line.mac = c.mac[t];
        for (uint32_t st : {plan_vc, plan_burden, plan_skato}) {
            if (!(s.stats & st))
                continue;
            line.statistic = plan_statistic_name(st);
            text += test_line_text(g, place, line);
        }
    }
    const double none = std::numeric_limits<double>::quiet_NaN();
    return text + omnibus_line_text(g, place, false, none, none, 0, false);
}

// Fills r in a fixed order: assembly, column lists and duplicates, observed statistics, then the
// choice between shared and separate resampling. The blocks may start only after this returns,
// since they read all of it.
void plan_region_prepare(const PlanShared& s, int32_t j, const PlanRegionCounts& c,
                         PlanRegion& r)
{
    const RunData& data = *s.data;
    const int32_t n = data.n;
    const PlanRegionTests& pr = s.plan->regions[static_cast<size_t>(j)];
    const size_t nb = s.plan->bins.size();
    const size_t np = perm_count(*s.cfg);
    r.j = j;
    assemble_region(data, s.all_cfg, s.resid, j, r.all);
    // The tested decision was taken from the counts, so a differing assembly must stop the run
    // rather than give lines that contradict it.
    if (r.all.n_selected != c.n_union)
        throw std::logic_error("a plan region's selection differs from its count");
    r.cols.resize(s.n_tests);
    r.works.resize(s.n_tests);
    // -1 marks a test whose first equal is not yet known; after the loop every entry is a valid
    // test index.
    r.first_of.assign(s.n_tests, -1);
    r.distinct.clear();
    r.own_vc.resize(s.n_tests);
    r.own_burden.resize(s.n_tests);
    r.vc_obs.assign(s.n_tests, 0.0f);
    r.burden_obs.assign(s.n_tests, 0.0f);
    // Each test gets a slice of np values, also the tests that are never resampled, so offsets
    // stay simple: with np = 1000, test 2 owns 2000 to 2999. Only slices of distinct tests are
    // filled. A statistic that is not needed takes no memory.
    r.vc_q.resize(s.need_vc ? s.n_tests * np : 0);
    r.burden_q.resize(s.need_burden ? s.n_tests * np : 0);
    for (size_t t = 0; t < s.n_tests; ++t) {
        const size_t m = t / nb, b = t % nb;
        std::vector<int32_t>& cols = r.cols[t];
        cols.clear();
        // Walking the columns upwards keeps each list sorted, so comparing two lists as vectors
        // compares the sets.
        for (int32_t col = 0; col < r.all.n_selected; ++col) {
            const size_t q = static_cast<size_t>(r.all.selected[static_cast<size_t>(col)]);
            const std::string* in = member_masks(s, pr, static_cast<int64_t>(q) + 1);
            if (in && (*in)[m] == '1' &&
                bin_holds(s.plan->bins[b], data.bin_freq[q], bin_copies(data, q)))
                cols.push_back(col);
        }
        if (static_cast<int32_t>(cols.size()) != c.n_selected[t])
            throw std::logic_error("a plan test's selection differs from its count");
        // Stops at the earliest equal list, so first_of points at a test that is its own first.
        // Lists {0,2}, {0,2}, {0,1,2} give first_of 0, 0, 2. Two empty lists are equal as well.
        for (size_t u = 0; u < t && r.first_of[t] < 0; ++u)
            if (r.cols[u] == cols)
                r.first_of[t] = static_cast<int32_t>(u);
        if (r.first_of[t] >= 0)
            continue;
        r.first_of[t] = static_cast<int32_t>(t);
        subset_work(r.all, cols, n, r.works[t]);
        // A test below the minimum keeps its first_of entry but is not resampled. Its duplicates
        // have the same size, so they are untested too.
        if (r.works[t].n_selected >= s.cfg->min_variants)
            r.distinct.push_back(static_cast<int32_t>(t));
    }
    // The variance-component statistics from the region's column sums
    // (the sums prepare_fast forms, column by column in carrier order, each
    // test folding its own columns); where a product is not finite, from
    // each test's own products, and the tests resample on their own.
    bool shared = true;
    if (s.need_vc) {
        prepare_fast(r.all, data.pheno, n, s.centre, 0, r.vc_all);
        shared = r.vc_all.lanes_ok;
    }
    if (s.need_vc && shared) {
        r.obs_sums.resize(static_cast<size_t>(r.all.n_selected));
        for (size_t col = 0; col < r.obs_sums.size(); ++col) {
            float sum = 0.0f;
            // Float addition depends on order, so the entries must be added exactly in this
            // sequence for the sum to keep its bits.
            for (uint64_t e = r.all.col_start[col]; e < r.all.col_start[col + 1]; ++e)
                sum = r.vc_all.a[e] + sum;
            r.obs_sums[col] = sum;
        }
        for (int32_t t : r.distinct) {
            const size_t u = static_cast<size_t>(t);
            float q = 0.0f;
            for (int32_t col : r.cols[u]) {
                const float w = r.all.weight[static_cast<size_t>(col)];
                const float sum = r.obs_sums[static_cast<size_t>(col)];
                // Adds (weight x column sum) squared: weight 2 and sum 3 add 4 * 3 * 3 = 36. The
                // grouping and the rising column order are part of the result, since another order
                // may round differently.
                q = ((w * w) * sum) * sum + q;
            }
            r.vc_obs[u] = q;
        }
    }
    // Burden products are per test in either mode. One test whose products cannot use the lanes
    // switches the whole region to separate resampling.
    for (int32_t t : r.distinct) {
        const size_t u = static_cast<size_t>(t);
        if (s.need_burden) {
            prepare_fast(r.works[u], data.pheno, n, s.centre, 1, r.own_burden[u]);
            r.burden_obs[u] = r.own_burden[u].q_obs;
            shared = shared && r.own_burden[u].lanes_ok;
        }
    }
    // Comes after the burden loop because that loop can clear shared too. It replaces any vc_obs
    // from the column sums, so that observed and resampled values come from the same products.
    // own_vc is filled only here and is read only when r.shared is false.
    if (s.need_vc && !shared)
        for (int32_t t : r.distinct) {
            const size_t u = static_cast<size_t>(t);
            prepare_fast(r.works[u], data.pheno, n, s.centre, 0, r.own_vc[u]);
            r.vc_obs[u] = r.own_vc[u].q_obs;
        }
    r.shared = shared;
}

void plan_region_block(const PlanShared& s, PlanRegion& r, int32_t k0, int32_t k1,
                       SignSource& signs, PlanScratch& sc)
{
    const RunData& data = *s.data;
    const int32_t n = data.n;
    const size_t np = perm_count(*s.cfg);
    // An empty range returns before any draw, leaving signs where they were.
    if (k1 <= k0)
        return;
    if (!r.shared) {
        // Some product is not finite: each test resamples on its own from a
        // copy of the block's signs, as its single run would.
        SignSource end = signs;
        for (int32_t t : r.distinct) {
            const size_t u = static_cast<size_t>(t);
            for (int32_t stat_choice = 0; stat_choice < 2; ++stat_choice) {
                if (!(stat_choice == 0 ? s.need_vc : s.need_burden))
                    continue;
                // Every test and statistic starts from the same position of the stream, so all see
                // the same signs. SKAT-O relies on this: it pairs resample k of one series with
                // resample k of the other.
                SignSource copy = signs;
                std::vector<float>& q = stat_choice == 0 ? r.vc_q : r.burden_q;
                resample_fast_block(r.works[u], stat_choice == 0 ? r.own_vc[u] : r.own_burden[u],
                                    data.pheno, n, s.centre, stat_choice, k1 - k0, copy, sc.fast,
                                    q.data() + u * np + static_cast<size_t>(k0));
                end = std::move(copy);
            }
        }
        // The caller's stream moves on past this block, so the next block drawn from it continues
        // with new signs.
        signs = std::move(end);
        return;
    }
    // A row of signs per resample: one per trio, or per family.
    const int32_t units = signs_per_resample(r.all, n);
    const size_t row_words = sign_row_words(units);
    // Padding words are never written by the draws: zero once.
    if (sc.fast.rows.size() != row_words * sparse_lanes) {
        sc.fast.rows.assign(row_words * sparse_lanes, 0u);
        sc.fast.lane_words.assign(row_words * 32, 0u);
    }
    // One value per column and lane, overwritten by each batch; the tests must fold them before
    // the next batch is drawn.
    sc.sums.resize(static_cast<size_t>(r.all.n_selected) * sparse_lanes);
    const uint64_t row_bits = static_cast<uint64_t>(units);
    for (int32_t k = k0; k < k1; k += sparse_lanes) {
        // The last batch may be short: 70 resamples run as 32, 32 and 6. The kernels still compute
        // all lanes, but only the first batch values are copied out, so what the unused rows hold
        // does not matter.
        const int32_t batch = std::min(sparse_lanes, k1 - k);
        for (int32_t l = 0; l < batch; ++l)
            draw_sign_bits(signs, row_bits,
                           sc.fast.rows.data() + static_cast<size_t>(l) * row_words);
        sign_lane_words(sc.fast.rows.data(), row_words, sc.fast.lane_words.data());
        const uint32_t* lw = sc.fast.lane_words.data();
        if (s.need_vc)
            vc_column_sums_lanes(r.vc_all.a.data(), r.vc_all.slot.data(), r.all.col_start.data(),
                                 r.all.n_selected, lw, sc.sums.data());
        for (int32_t t : r.distinct) {
            const size_t u = static_cast<size_t>(t);
            // Blocks over disjoint ranges of k write disjoint elements of the two arrays, which is
            // what lets them share r across threads. The scratch and the sign source must be
            // separate for each thread.
            const size_t at = u * np + static_cast<size_t>(k);
            if (s.need_vc) {
                vc_fold_columns(sc.sums.data(), r.cols[u].data(),
                                static_cast<int32_t>(r.cols[u].size()), r.all.weight.data(),
                                sc.out);
                std::copy(sc.out, sc.out + batch, r.vc_q.data() + at);
            }
            if (s.need_burden) {
                const FastProducts& p = r.own_burden[u];
                burden_lanes_shared(p.a.data(), p.slot.data(), p.a.size(), lw, sc.out);
                std::copy(sc.out, sc.out + batch, r.burden_q.data() + at);
            }
        }
    }
}

namespace {

// region_result_line (with the p-values) from moments already taken.
std::string result_line_of(const Region& g, float q_obs, const SeriesMoments& mo, int32_t n_perm)
{
    std::string line = format_result_line(g, q_obs, mo.plain);
    const ResultColumns c = result_columns(q_obs, mo.plain);
    PValues p;
    p.scaled = chisq_upper_tail(static_cast<double>(c.scaled_stat),
                                static_cast<double>(c.scaled_df));
    p.kurtosis = chisq_upper_tail(c.kurtosis_stat, static_cast<double>(c.kurtosis_df));
    // Counting the observed value itself keeps p above zero: 4 resamples at least as large out of
    // 999 give 5 / 1000 = 0.005. Without resamples, or with a non-finite statistic, it is NaN.
    p.empirical = n_perm <= 0 || !std::isfinite(q_obs)
                      ? std::nan("")
                      : (1.0 + static_cast<double>(mo.at_least)) /
                            (1.0 + static_cast<double>(n_perm));
    append_pvalues(line, p);
    return line;
}

} // namespace

// Works in two passes over the distinct tests: the first lists every requested series so their
// moments are taken in one call, the second reads those moments back in the same order. All
// resamples must be in place before the call.
void plan_region_figures(const PlanShared& s, PlanRegion& r, PlanScratch& sc, PlanFigures& pf)
{
    const RunData& data = *s.data;
    const int32_t n = data.n;
    const int32_t n_perm = plan_stage_resamples(*s.cfg);
    const size_t np = static_cast<size_t>(n_perm);
    const Region& g = data.regions[static_cast<size_t>(r.j)];
    // Figures per distinct test: [t][0 vc, 1 burden, 2 skato].
    std::vector<std::array<StatFigures, 3>>& fig = pf.fig;
    std::vector<int32_t>& informative = pf.informative;
    std::vector<ScaledTest>& minp = pf.minp;
    fig.assign(s.n_tests, {});
    informative.assign(s.n_tests, -1);
    minp.clear();
    pf.minp_of.clear();
    // The moments of every vc and burden series of the region side by side.
    sc.series.clear();
    sc.series_obs.clear();
    // The push order, test by test with vc before burden, must match the walk of next below, or a
    // test would get another one's moments.
    for (int32_t t : r.distinct) {
        const size_t u = static_cast<size_t>(t);
        informative[u] = count_informative_trios(r.works[u], n);
        if (s.stats & plan_vc) {
            sc.series.push_back(r.vc_q.data() + u * np);
            sc.series_obs.push_back(r.vc_obs[u]);
        }
        if (s.stats & plan_burden) {
            sc.series.push_back(r.burden_q.data() + u * np);
            sc.series_obs.push_back(r.burden_obs[u]);
        }
    }
    sc.moments.resize(sc.series.size());
    moments_of_series(sc.series.data(), sc.series_obs.data(),
                      static_cast<int32_t>(sc.series.size()), n_perm, sc.moments.data());
    size_t next = 0;
    for (int32_t t : r.distinct) {
        const size_t u = static_cast<size_t>(t);
        // Taken once per test for all requested statistics, and before region_p_analytic, which is
        // handed the same sc.analytic.
        const RegionExact ex = region_exact(r.works[u], data.pheno, n, s.centre, s.cfg->exact_max,
                                            s.stats & plan_vc, s.stats & plan_burden,
                                            s.stats & plan_skato, skato_rho, sc.analytic);
        // i serves as the index into fig and as the stat_choice used in prepare: 0 for vc, 1 for
        // burden.
        for (int32_t i = 0; i < 2; ++i) {
            const uint32_t st = i == 0 ? uint32_t{plan_vc} : uint32_t{plan_burden};
            if (!(s.stats & st))
                continue;
            const SeriesMoments& mo = sc.moments[next];
            const float* q = sc.series[next];
            const float q_obs = sc.series_obs[next];
            ++next;
            StatFigures& f = fig[u][static_cast<size_t>(i)];
            f.q_obs = q_obs;
            f.result = result_fields(result_line_of(g, q_obs, mo, n_perm));
            f.p_test = test_pvalue(result_columns(q_obs, mo.plain));
            f.p_analytic = region_p_analytic(r.works[u], data.pheno, n, s.centre, i, q_obs,
                                             sc.analytic);
            f.exact = i == 0 ? ex.vc : ex.burden;
            f.constant = resamples_all_equal(q_obs, q, n_perm);
            // A degenerate test takes no part in the omnibus.
            if (!f.exact.degenerate && !f.constant) {
                // q points into r.vc_q or r.burden_q, so r must stay alive and unresized until the
                // lines are written. The p here comes from the with_obs moments, not the plain
                // ones behind p_test. minp_of gets its entry in step, naming the test and
                // statistic of each element.
                minp.push_back({q, mo.with_obs, test_pvalue(result_columns(q_obs, mo.with_obs))});
                pf.minp_of.push_back({t, i});
            }
        }
        if (s.stats & plan_skato) {
            StatFigures& f = fig[u][2];
            // Both slices are filled whenever SKAT-O is asked for, since need_vc and need_burden
            // include it.
            const float* vq = r.vc_q.data() + u * np;
            const float* bq = r.burden_q.data() + u * np;
            SkatoBest best;
            const SkatoResult sr =
                skato_fast(r.vc_obs[u], r.burden_obs[u], vq, bq, n_perm, sc.sk, best);
            // The reported statistic is the mix at the chosen rho, and the result line uses the
            // moments skato_fast returned in best. p_analytic stays NaN for this statistic.
            f.q_obs = skato_mix(r.vc_obs[u], r.burden_obs[u], sr.best_rho);
            f.result = result_fields(result_line_of(g, f.q_obs, best.moments, n_perm));
            f.p_test = sr.p;
            f.rho = static_cast<double>(sr.best_rho);
            f.exact = ex.skato.tail;
            // The mix is taken as constant only when both of its parts are; one varying part is
            // enough to keep the test.
            f.constant = resamples_all_equal(r.vc_obs[u], vq, n_perm) &&
                         resamples_all_equal(r.burden_obs[u], bq, n_perm);
        }
    }
}

// Writes lines for every test, duplicates included, reading the figures through first_of. Collects
// the p-values for the omnibus line on the way.
std::string plan_region_lines(const PlanShared& s, PlanRegion& r, PlanScratch& sc,
                              const PlanFigures& pf)
{
    const RunData& data = *s.data;
    const int32_t n_perm = s.cfg->n_perm;
    const Region& g = data.regions[static_cast<size_t>(r.j)];
    const std::vector<std::array<StatFigures, 3>>& fig = pf.fig;
    const std::vector<int32_t>& informative = pf.informative;
    const bool adaptive = s.cfg->adaptive.on;
    const RegionPlace place = plan_region_place(*s.places, r.j);
    std::string text;
    std::vector<double> acat_p;
    bool any = false, live = false;
    for (size_t t = 0; t < s.n_tests; ++t) {
        // Equal columns mean equal size, so when t is tested its first one is in r.distinct and
        // has figures.
        const size_t u = static_cast<size_t>(r.first_of[t]);
        TestLine line;
        line.name = test_name(s, g, t);
        line.n_selected = static_cast<int32_t>(r.cols[t].size());
        for (int32_t col : r.cols[t])
            line.mac += data.parent_alleles.empty()
                            ? 0
                            : data.parent_alleles[static_cast<size_t>(
                                  r.all.selected[static_cast<size_t>(col)])];
        line.tested = line.n_selected >= s.cfg->min_variants;
        any = any || line.tested;
        if (line.tested) {
            line.informative = informative[u];
            line.counts = count_columns_text(
                count_work_test(s.counts, s.resid, r.all, &r.cols[t], sc.counts), s.counts.binary);
        }
        for (int32_t i = 0; i < 3; ++i) {
            // Relies on the bits of plan_vc, plan_burden and plan_skato being 1, 2 and 4, in the
            // order of fig's second index.
            const uint32_t st = uint32_t{1} << i;
            if (!(s.stats & st))
                continue;
            line.statistic = plan_statistic_name(st);
            if (line.tested) {
                const StatFigures& f = fig[u][static_cast<size_t>(i)];
                // The line is reused across statistics, so these fields are written each time, NaN
                // included; otherwise the rho or p_analytic of one statistic would show up in the
                // next one's line.
                line.result = f.result;
                line.q_obs = f.q_obs;
                line.p_test = f.p_test;
                line.rho = f.rho;
                line.p_analytic = f.p_analytic;
                line.n_resamples = n_perm;
                set_exact_tail(line, f.exact, f.constant);
                // f.seq is not set by plan_region_figures, which resets it; an adaptive run has to
                // fill it between the two steps. Either branch may change p_test, so both come
                // before it is collected below.
                if (adaptive)
                    set_adaptive_p(line, f.seq);
                else if (st == plan_burden)
                    set_burden_saddlepoint(line);
                if (!line.degenerate) {
                    // Tests with the same columns each add their p here, and SKAT-O adds its own,
                    // whereas pf.minp holds only distinct vc and burden tests.
                    acat_p.push_back(line.p_test);
                    live = true;
                }
            }
            text += test_line_text(g, place, line);
        }
    }
    const double none = std::numeric_limits<double>::quiet_NaN();
    const double acat = live ? p_acat(acat_p) : none;
    if (adaptive) {
        // The sequential minimum-p is passed on only if some test is not degenerate and it has a
        // value; otherwise the line gets NaN and a null pointer.
        const bool minp_live = live && !std::isnan(pf.minp_seq.p);
        return text + omnibus_line_text(g, place, any, acat, minp_live ? pf.minp_seq.p : none,
                                        pf.minp_seq.n_resamples, any && !live,
                                        minp_live ? &pf.minp_seq : nullptr);
    }
    // pf.minp can be empty while live is true, for example when only SKAT-O was asked for; the
    // minimum-p is then NaN although acat has a value.
    const double mp =
        !live || pf.minp.empty() ? none : p_minp_scaled(pf.minp, n_perm, sc.order, sc.hit);
    // any && !live means that tests were run but every one was degenerate, which the omnibus line
    // reports as its own status.
    return text + omnibus_line_text(g, place, any, acat, mp, n_perm, any && !live);
}

// Runs both steps back to back, leaving no place to fill in sequential p-values; an adaptive run
// needs the two steps called separately.
std::string plan_region_text(const PlanShared& s, PlanRegion& r, PlanScratch& sc)
{
    PlanFigures pf;
    plan_region_figures(s, r, sc, pf);
    return plan_region_lines(s, r, sc, pf);
}
