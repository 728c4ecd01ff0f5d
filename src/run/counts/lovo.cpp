/*
 * Recomputes p-values with single variants removed. Targets come either from a finished single
 * run's facts or from the lines of a plan run's table; both ways end in smallest, which ranks them
 * and cuts to k. write_lovo then assembles each target's region once, narrows it to the target's
 * variants, and reruns the resampling for the full set and for each set with one variant missing.
 * The Resampler starts its generator afresh for each p and skips to the target's first_draw, so
 * the compared runs share their signs and differ in the columns alone.
 */
#include "run/counts/lovo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <gsl/gsl_rng.h>

#include "core/omnibus/minp.h"
#include "core/region/assemble.h"
#include "core/region/transmission.h"
#include "core/rng/mt19937_jump.h"
#include "core/rng/signs.h"
#include "core/stat/moments.h"
#include "core/stat/resample.h"
#include "core/stat/resample_fast.h"
#include "core/stat/statistic.h"
#include "base/text/text_lines.h"
#include "core/counts/count_columns.h"
#include "run/plan/plan_region.h"
#include "run/plan/subset_work.h"

namespace {

struct RngDeleter {
    void operator()(gsl_rng* r) const { gsl_rng_free(r); }
};

// The k smallest p (NaN never), ties in file order.
std::vector<LovoTarget> smallest(std::vector<LovoTarget> all, int32_t k)
{
    // NaN has to go before the sort, since comparing with it would break the ordering
    // std::stable_sort needs. With k = 2, p values 0.03, NaN, 0.01, 0.03 leave 0.01 and the first
    // 0.03.
    std::vector<LovoTarget> kept;
    for (LovoTarget& t : all)
        if (!std::isnan(t.p))
            kept.push_back(std::move(t));
    std::stable_sort(kept.begin(), kept.end(),
                     [](const LovoTarget& a, const LovoTarget& b) { return a.p < b.p; });
    if (kept.size() > static_cast<size_t>(k))
        kept.resize(static_cast<size_t>(k));
    return kept;
}

// The p of work w on the signs from first_draw on, as the run computes it.
struct Resampler {
    // The references must outlive the Resampler. The scratch buffers and the jumper are kept
    // between calls to p, so one object serves many runs but not two threads at once.
    const RunData& data;
    const RunConfig& cfg;
    float centre;
    std::vector<float> q;
    ResampleScratch plain;
    FastScratch fast;
    Mt19937Jumper jumper;
    // Set once the jumper's tables are built, so that the set-up is done at most once and only if
    // a run needs it.
    bool jumper_ready = false;

    double p(RegionWork& w, int32_t ro, uint64_t first_draw)
    {
        const int32_t n = data.n;
        // Cleared for each run and never empty: with n_perm at 0 or less there is still one
        // element behind q.data().
        q.assign(static_cast<size_t>(std::max(cfg.n_perm, 1)), 0.0f);
        // A new GSL generator starts from the default seed, so every call begins at the same point
        // of the stream. Reusing one generator would carry on from the previous run's draws and
        // give each variant set other signs.
        std::unique_ptr<gsl_rng, RngDeleter> r(gsl_rng_alloc(gsl_rng_default));
        if (!r)
            throw std::bad_alloc();
        float q_obs = 0.0f;
        if (cfg.plain) {
            // Skips the draws of the regions before this one, so that the resampling below begins
            // at the region's own first sign.
            advance_plain(r.get(), first_draw);
            dense_residuals(w, n);
            q_obs = get_kelvo_stat_fast(w.geno.data(), data.pheno.data(), w.weight.data(), n,
                                        w.n_selected, centre, ro);
            resample_plain(w, data.pheno, n, centre, ro, cfg.n_perm, r.get(), plain, q.data());
        } else {
            SignSource signs;
            init_sign_source(signs, r.get(), gsl_rng_default_seed);
            // Jumps are set up only where there is something to skip and the source has its own
            // generator; otherwise advance_signs works without them. They have to be in place
            // before that call.
            if (first_draw > 0 && uses_own_generator(signs)) {
                if (!jumper_ready)
                    mt19937_jumper_init(jumper);
                jumper_ready = true;
                use_jumps(signs, jumper);
            }
            advance_signs(signs, first_draw);
            q_obs = resample_fast(w, data.pheno, n, centre, ro, cfg.n_perm, signs, fast,
                                  q.data());
        }
        // The p comes from the moments of the resampled statistics together with the observed one,
        // through the same test_pvalue that ranks single-run targets.
        return test_pvalue(result_columns(q_obs, compute_moments(q.data(), cfg.n_perm)));
    }
};

} // namespace

std::vector<LovoTarget> single_run_targets(const RunData& data, const RunConfig& cfg,
                                           const RegionPlan& plan,
                                           const std::vector<RegionFacts>& facts,
                                           const std::vector<float>& freq, int32_t k)
{
    std::vector<LovoTarget> all;
    // facts[i] belongs to plan.tested[i], so the two must stay in step; the loop ends at the
    // shorter of them.
    for (size_t i = 0; i < plan.tested.size() && i < facts.size(); ++i) {
        const PlannedRegion& p = plan.tested[i];
        const Region& g = data.regions[static_cast<size_t>(p.region)];
        LovoTarget t;
        t.region = p.region;
        t.test = g.gene;
        t.ro = cfg.ro;
        t.first_draw = p.first_draw;
        t.p = test_pvalue(facts[i].cols);
        // The span is 1-based and includes both ends, while the stored variants are 0-based:
        // start_gene 5 and end_gene 7 look at variants 4, 5 and 6. Going upwards keeps the list
        // rising.
        for (int32_t v = g.start_gene; v <= g.end_gene; ++v)
            if (variant_selected(data, cfg, static_cast<size_t>(v - 1),
                                 freq[static_cast<size_t>(v - 1)]))
                t.variants.push_back(v - 1);
        all.push_back(std::move(t));
    }
    return smallest(std::move(all), k);
}

bool plan_targets(const RunData& data, const RunConfig& cfg, const PlanFile& plan,
                  uint32_t stats, const std::string& tests_path, int32_t k,
                  std::vector<LovoTarget>& out, Error& err)
{
    PlanShared s;
    plan_shared_init(s, data, cfg, plan, stats, RegionPlaces{});
    const size_t nb = plan.bins.size();
    // Each region's first draw: tested regions draw a sign per trio (or
    // family) and resample, in order.
    std::vector<uint64_t> first(static_cast<size_t>(data.n_regions), 0);
    // The number of draws used by the tested regions passed so far. Untested regions are given the
    // current value but do not move it on.
    uint64_t at = 0;
    PlanRegionCounts c;
    // Multiplied in 64 bits, as the product can pass the 32-bit range. With 1000 sign units and
    // 10000 resamples a region takes 10000000 draws, so the third tested region starts at
    // 20000000. A negative n_perm counts as 0 instead of wrapping round.
    const uint64_t per_region = static_cast<uint64_t>(data.sign_units()) *
                                static_cast<uint64_t>(std::max(cfg.n_perm, 0));
    for (int32_t j = 0; j < data.n_regions; ++j) {
        first[static_cast<size_t>(j)] = at;
        count_plan_region(s, j, c);
        if (c.tested)
            at += per_region;
    }
    TextLines in;
    if (!open_lines(in, tests_path, err))
        return false;
    std::vector<std::string> head;
    // A name that is not in the header gives head.size(), which the check on the largest index
    // below turns into an error.
    auto col = [&](const char* name) {
        return static_cast<size_t>(std::find(head.begin(), head.end(), name) - head.begin());
    };
    size_t c_region = 0, c_test = 0, c_stat = 0, c_status = 0, c_p = 0;
    std::vector<LovoTarget> all;
    // Region by region, in line order; a test's name tells its mask and bin.
    int32_t j = 0;
    while (next_line(in, err)) {
        const std::vector<std::string_view>& f = in.fields;
        // The run's fingerprint line comes before the header.
        if (f.empty() || f[0].front() == '#')
            continue;
        if (head.empty()) {
            head.assign(f.begin(), f.end());
            c_region = col("region"), c_test = col("test"), c_stat = col("statistic"),
            c_status = col("status"), c_p = col("p_test");
            if (std::max({c_region, c_test, c_stat, c_status, c_p}) >= head.size()) {
                set_error(err, cfg.plan_out, in.line, "--lovo: not the header of tests.tsv");
                close_lines(in);
                return false;
            }
            continue;
        }
        // Keeps complete lines of tested vc and burden results; lines of other statistics have no
        // target here.
        if (f.size() != head.size() || f[c_status] != "tested" ||
            (f[c_stat] != "vc" && f[c_stat] != "burden"))
            continue;
        // j only moves forward, so the lines must follow the region order of data. A name not
        // found from here on runs j to the end and stops the reading, with the targets gathered so
        // far kept.
        while (j < data.n_regions && data.regions[static_cast<size_t>(j)].gene != f[c_region])
            ++j;
        if (j >= data.n_regions)
            break;
        const Region& g = data.regions[static_cast<size_t>(j)];
        size_t t = 0;
        // Tests are numbered mask by mask with the bins inside: with 3 bins, t = 4 is mask 1, bin
        // 1. The number found here is what plan_test_selects takes below.
        for (; t < s.n_tests; ++t)
            if (g.gene + '.' + plan.masks[t / nb] + '.' + plan.bins[t % nb].name == f[c_test])
                break;
        if (t == s.n_tests)
            continue;
        LovoTarget target;
        target.region = j;
        target.test.assign(f[c_test]);
        target.ro = f[c_stat] == "vc" ? 0 : 1;
        target.first_draw = first[static_cast<size_t>(j)];
        // NA becomes NaN, which smallest drops, so a line without a p never becomes a target.
        target.p = f[c_p] == "NA" ? std::nan("") : std::stod(std::string(f[c_p]));
        for (int32_t v = g.start_gene; v <= g.end_gene; ++v)
            if (plan_test_selects(s, j, t, static_cast<size_t>(v - 1)))
                target.variants.push_back(v - 1);
        all.push_back(std::move(target));
    }
    close_lines(in);
    // The loop also ends when a read fails, so the error is looked at before the partial list is
    // used.
    if (err.failed())
        return false;
    out = smallest(std::move(all), k);
    return true;
}

bool write_lovo(OutputFile& out, const RunData& data, const RunConfig& cfg,
                const std::vector<LovoTarget>& targets, const VariantTable* variants,
                Error& err)
{
    // A study run's fingerprint comes before the header (run/fingerprint).
    std::string text =
        cfg.fingerprint_line + "region\ttest\tstatistic\tvariant\tid\tp_full\tp\tchange\n";
    const ResidualTable resid = build_residual_table(build_expected_geno());
    Resampler rs{data, cfg, pheno_centre(data.pheno, data.n, cfg.centre), {}, {}, {}, {}, false};
    // The region once with every candidate; each run takes its columns.
    RunConfig all_cfg = cfg;
    // The widest cutoff and no minimum count, so that variants chosen under a test's own frequency
    // bin are among the assembled columns, and small regions are not turned away.
    all_cfg.maf_cutoff = 1.0f;
    all_cfg.min_variants = 0;
    RegionWork all, w;
    std::vector<int32_t> cols, without;
    for (const LovoTarget& t : targets) {
        assemble_region(data, all_cfg, resid, t.region, all);
        cols.clear();
        // Turns variant indices into column positions; the binary search relies on all.selected
        // rising. With selected 3, 5, 9 and variants 5, 9 the columns are 1 and 2. A variant that
        // was not assembled is passed over.
        for (int32_t q : t.variants) {
            const auto at = std::lower_bound(all.selected.begin(), all.selected.end(), q);
            if (at != all.selected.end() && *at == q)
                cols.push_back(static_cast<int32_t>(at - all.selected.begin()));
        }
        subset_work(all, cols, data.n, w);
        const double p_full = rs.p(w, t.ro, t.first_draw);
        const Region& g = data.regions[static_cast<size_t>(t.region)];
        // One more resampling run per column, so a target with 20 columns costs 21 runs with the
        // full one. Each subset is cut from the untouched region in all, not from the previous w.
        for (size_t i = 0; i < cols.size(); ++i) {
            without = cols;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
            subset_work(all, without, data.n, w);
            const double p = rs.p(w, t.ro, t.first_draw);
            // Back from a column to the 0-based variant; the table lookup and the printed number
            // take it 1-based, hence q + 1.
            const size_t q = static_cast<size_t>(all.selected[static_cast<size_t>(cols[i])]);
            const std::string id =
                variants && has_variant(*variants, static_cast<int32_t>(q + 1)) &&
                        !variants->id[q].empty()
                    ? variants->id[q]
                    : std::string("NA");
            text += g.gene + '\t' + t.test + '\t' + (t.ro == 0 ? "vc" : "burden") + '\t' +
                    std::to_string(q + 1) + '\t' + id + '\t' + count_number(p_full, "%.6e") +
                    '\t' + count_number(p, "%.6e") + '\t' + count_number(p - p_full, "%.6e") +
                    '\n';
        }
    }
    return write_output_bytes(out, text.data(), text.size(), err);
}
