/*
 * Reads the list of statistics, builds the header and the closing line, and runs a plan, passing
 * it to run_plan_fast unless cfg.plain is set. The plain run takes one region at a time: it
 * assembles the region once with every candidate variant, copies each mask and bin's columns out
 * with subset_work, and computes the requested statistics of each test on the same signs. Each
 * test leaves its lines and p-values in a TestOut, and the region's omnibus line is made from all
 * of these. The generator r has to stand at the region's first draw when its tests begin, so
 * tested regions before the window still move it.
 */
#include "run/plan/plan_tests.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include "core/counts/count_columns.h"
#include "core/omnibus/acat.h"
#include "core/omnibus/minp.h"
#include "core/omnibus/skato.h"
#include "core/exact/exact_tail.h"
#include "run/plan/plan_bins.h"
#include "run/plan/plan_lines.h"
#include "run/plan/plan_region.h"
#include "run/plan/plan_run.h"
#include "run/plan/subset_work.h"
#include "core/region/assemble.h"
#include "core/region/transmission.h"
#include "core/rng/signs.h"
#include "run/schedule/region_tests.h"
#include "core/stat/moments.h"
#include "core/stat/region_analytic.h"
#include "core/stat/region_facts.h"
#include "core/stat/resample.h"
#include "core/stat/statistic.h"

namespace {

// One test's resampled statistics for one statistic type.
struct Resampled {
    float q_obs = 0.0f;
    // One value per resample. All tests of a region use the same signs, so entry k belongs to the
    // same resample in every test.
    std::vector<float> q;
};

// What one test hands to the region's omnibus, and its lines.
struct TestOut {
    std::string text;
    std::vector<double> acat;     // p_test of each tested statistic, in line order
    std::vector<ScaledTest> minp; // its vc and burden tests
    std::vector<double> perm;     // the reference loops: their resampled p-values
    bool live = false;            // a tested test that is not degenerate
};

// The reference loops' scratch.
struct TaskScratch {
    ResampleScratch plain;
    SkatoScratch sk;
    // The skato statistic of each resample at the best rho.
    std::vector<float> mix;
    std::vector<float> with_obs;
    RegionAnalytic analytic;
};

} // namespace

// On false, stats may already hold the bits of the items read before the bad one.
bool parse_statistic_list(const std::string& text, uint32_t& stats)
{
    stats = 0;
    std::string item;
    std::istringstream in(text);
    bool any = false;
    while (std::getline(in, item, ',')) {
        any = true;
        const uint32_t bit = item == "vc"       ? uint32_t{plan_vc}
                             : item == "burden" ? uint32_t{plan_burden}
                             : item == "skato"  ? uint32_t{plan_skato}
                                                : uint32_t{0};
        // An empty item, as in "vc,,burden", matches no name and is refused here along with
        // unknown and repeated ones.
        if (bit == 0 || (stats & bit))
            return false;
        stats |= bit;
    }
    // getline gives no empty item after a final comma, so "vc," would pass as "vc" without the
    // last check.
    return any && !text.empty() && text.back() != ',';
}

// The names must stand in the order in which the line writers put their fields; the count columns
// go between p_exact and p_resampled.
std::string plan_tests_header()
{
    return "region\tfirst\tlast\ttest\tstatistic\tstatus\tn_selected\tn_informative_trios\t"
           "selected_mac\tq_obs\tscaled_stat\tscaled_df\tkurtosis_stat\tkurtosis_df\tp_scaled\t"
           "p_kurtosis\tp_empirical\tp_test\trho\tp_acat\tp_minp\tchrom\tstart\tend\t"
           "p_analytic\tn_resamples\tp_exact" +
           count_columns_header() + "\tp_resampled\tn_exceed\trel_se\n";
}

std::string plan_summary_line(const PlanFile& plan, uint32_t stats, const std::string& file,
                              const RunConfig::Adaptive* adaptive)
{
    std::string s = "tests: ";
    const char* sep = "";
    // The order is fixed whatever was typed: "burden,vc" is still reported as "vc, burden".
    for (uint32_t st : {plan_vc, plan_burden, plan_skato})
        if (stats & st) {
            s += sep;
            s += plan_statistic_name(st);
            sep = ", ";
        }
    // A list of one gives "mask all", a list of two "masks a,b"; an empty list takes the plural
    // word alone.
    auto names = [](const char* one, const char* many, const std::vector<std::string>& list) {
        std::string t = list.size() == 1 ? one : many;
        for (size_t k = 0; k < list.size(); ++k)
            t += (k ? "," : " ") + list[k];
        return t;
    };
    std::vector<std::string> bins;
    for (const PlanBin& b : plan.bins)
        bins.push_back(b.name);
    const size_t n = plan.regions.size();
    return s + " of " + names("mask", "masks", plan.masks) + " x " + names("bin", "bins", bins) +
           " in " + std::to_string(n) + (n == 1 ? " region" : " regions") +
           ", and an omnibus line (p_acat, p_minp) per region" +
           (adaptive ? ", resampled adaptively (" + std::to_string(adaptive->n_min) + " to " +
                           std::to_string(adaptive->n_max) + " resamples, each test to " +
                           std::to_string(adaptive->hits) + " exceedances)"
                     : std::string()) +
           ", in " + file + "\n";
}

bool run_test_plan(const RunData& data, const RunConfig& cfg, const PlanFile& plan,
                   uint32_t stats, const PlanWindow& window, const RegionPlaces& places,
                   gsl_rng* r, OutputFile& out, Error& err)
{
    if (!cfg.plain)
        return run_plan_fast(data, cfg, plan, stats, window, places, r, out, err);
    // The reference loops: every test draws its signs from the run's
    // generator, restored to the region's start before each.
    if (!plan_matches_regions(plan, data, cfg.region_path, err))
        return false;
    const ResidualTable resid = build_residual_table(build_expected_geno());
    const float centre = pheno_centre(data.pheno, data.n, cfg.centre);
    CountContext count_ctx;
    init_count_context(count_ctx, data, centre);
    TestCountScratch count_scratch;
    const int32_t n = data.n;
    const int32_t n_perm = cfg.n_perm;
    // A negative count becomes 0 before it is used as an array size.
    const size_t np = n_perm > 0 ? static_cast<size_t>(n_perm) : 0;
    // The whole region once, at the largest bound, with every candidate.
    RunConfig all_cfg = cfg;
    // The minimum applies to each test's own columns, not to the region as a whole, so the
    // assembly must not apply it.
    all_cfg.min_variants = 0;
    RunConfig line_cfg = cfg;
    // Each line carries the p-value fields, whether or not the run's own settings ask for them.
    line_cfg.pvalues = true;

    // The clone supplies a generator of the same type, which gsl_rng_memcpy requires; its state is
    // overwritten at each tested region. The pointer frees it on every return path.
    std::unique_ptr<gsl_rng, decltype(&gsl_rng_free)> saved(gsl_rng_clone(r), &gsl_rng_free);
    RegionWork all;
    TaskScratch ts;
    const size_t n_tests = plan.masks.size() * plan.bins.size();
    // These arrays have one entry per mask and bin, and are reused from region to region to keep
    // their memory.
    std::vector<RegionWork> works(n_tests);
    std::vector<std::vector<int32_t>> cols(n_tests);
    std::vector<Resampled> vc(n_tests), burden(n_tests);
    std::vector<TestOut> outs(n_tests);
    std::vector<double> minp_obs, minp_perm, acat_p;
    // skato mixes the other two statistics, so asking for it alone still resamples both, though
    // they then get no lines.
    const bool need_vc = stats & (plan_vc | plan_skato);
    const bool need_burden = stats & (plan_burden | plan_skato);

    // Each region's counts say whether it draws its signs.
    PlanShared counting;
    plan_shared_init(counting, data, cfg, plan, stats, places);
    PlanRegionCounts counts;
    std::string text = window.header ? cfg.fingerprint_line + plan_tests_header() : std::string();
    if (!write_output_bytes(out, text.data(), text.size(), err))
        return false;
    for (int32_t j = 0; j < data.n_regions; ++j) {
        const Region& g = data.regions[static_cast<size_t>(j)];
        const RegionPlace place = plan_region_place(places, j);
        const PlanRegionTests& pr = plan.regions[static_cast<size_t>(j)];
        // A region none of whose tests is tested is not assembled: a shard
        // keeps only the columns of the regions it can test.
        count_plan_region(counting, j, counts);
        if (j < window.lo || j >= window.hi) {
            // Passes over the draws the region would have used, the same number run_plan_fast
            // counts for it, so a window's regions get the signs they have in a whole run.
            if (counts.tested)
                advance_plain(r, static_cast<uint64_t>(data.sign_units()) * np);
            continue;
        }
        if (!counts.tested) {
            text = untested_region_text(counting, j, counts);
            if (!write_output_bytes(out, text.data(), text.size(), err))
                return false;
            continue;
        }
        assemble_region(data, all_cfg, resid, j, all);
        bool any = false;
        for (size_t m = 0; m < plan.masks.size(); ++m)
            for (size_t b = 0; b < plan.bins.size(); ++b) {
                // Bins vary fastest: with 3 bins, mask 1 and bin 2 make test 5. The lines come out
                // in this order.
                const size_t t = m * plan.bins.size() + b;
                cols[t].clear();
                for (int32_t c = 0; c < all.n_selected; ++c) {
                    // c is a column of the assembled region and q the variant's index in the data;
                    // the bins need q, subset_work needs c.
                    const size_t q = static_cast<size_t>(all.selected[static_cast<size_t>(c)]);
                    if (!bin_holds(plan.bins[b], data.bin_freq[q], bin_copies(data, q)))
                        continue;
                    // Here each variant of the region belongs to each mask, so the plan's numbers
                    // are not looked up.
                    if (plan.all_members) {
                        cols[t].push_back(c);
                        continue;
                    }
                    // The plan numbers variants from 1, so q = 6 is looked up as 7. The binary
                    // search needs pr.numbers in rising order.
                    const int64_t number = static_cast<int64_t>(q) + 1;
                    const auto at = std::lower_bound(pr.numbers.begin(), pr.numbers.end(), number);
                    if (at == pr.numbers.end() || *at != number)
                        continue;
                    const std::string& in = pr.masks[static_cast<size_t>(at - pr.numbers.begin())];
                    // The entry has one character per mask, in the order of plan.masks. As c
                    // rises, cols[t] comes out in rising order, as subset_work expects.
                    if (in[m] == '1')
                        cols[t].push_back(c);
                }
                subset_work(all, cols[t], n, works[t]);
                any = any || works[t].n_selected >= cfg.min_variants;
            }
        // One set of signs for every test of the region, drawn only when
        // one of them is tested (as a single run draws for a tested region).
        if (any)
            gsl_rng_memcpy(saved.get(), r);
        // Every test of the region on the same signs, in test order.
        auto run_test = [&](size_t t) {
            TestOut& o = outs[t];
            // Clears what the previous region left, which would otherwise enter this region's
            // omnibus.
            o = TestOut{};
            RegionWork& w = works[t];
            auto resample = [&](int32_t stat_choice, Resampled& res) {
                res.q.resize(np);
                // Every resampling starts again from the region's first draw, so all tests share
                // their signs. It also means r ends one region's draws further on, however many
                // tests ran, which is where the next tested region starts.
                gsl_rng_memcpy(r, saved.get());
                res.q_obs = get_kelvo_stat_fast(w.geno.data(), data.pheno.data(), w.weight.data(),
                                                n, w.n_selected, centre, stat_choice);
                resample_plain(w, data.pheno, n, centre, stat_choice, n_perm, r, ts.plain,
                               res.q.data());
            };
            // The inverse of the numbering above: with 3 bins, t = 5 gives mask 1 and bin 2.
            const size_t m = t / plan.bins.size(), b = t % plan.bins.size();
            TestLine line;
            line.name = g.gene + '.' + plan.masks[m] + '.' + plan.bins[b].name;
            line.n_selected = w.n_selected;
            // Without parental allele counts the sum stays 0.
            for (int32_t q : w.selected)
                line.mac += data.parent_alleles.empty()
                                ? 0
                                : data.parent_alleles[static_cast<size_t>(q)];
            line.tested = w.n_selected >= cfg.min_variants;
            RegionExact ex;
            if (line.tested) {
                line.informative = count_informative_trios(w, n);
                line.counts = count_columns_text(
                    count_work_test(count_ctx, resid, all, &cols[t], count_scratch),
                    count_ctx.binary);
                // Both arrays must be filled before the loop over statistics, because its skato
                // pass reads the vc and burden values of this test.
                if (need_vc)
                    resample(0, vc[t]);
                if (need_burden)
                    resample(1, burden[t]);
                ex = region_exact(w, data.pheno, n, centre, cfg.exact_max, stats & plan_vc,
                                  stats & plan_burden, stats & plan_skato, skato_rho, ts.analytic);
            }
            for (uint32_t st : {plan_vc, plan_burden, plan_skato}) {
                if (!(stats & st))
                    continue;
                line.statistic = st == plan_vc ? "vc" : st == plan_burden ? "burden" : "skato";
                // One line object serves all statistics of the test, so the fields of the previous
                // one are cleared; the name, the counts and the tested flag carry over. Fields not
                // set below are thus NaN, such as p_analytic for skato.
                line.result.clear();
                line.n_resamples = n_perm;
                line.p_analytic = std::numeric_limits<double>::quiet_NaN();
                line.p_test = std::numeric_limits<double>::quiet_NaN();
                line.rho = std::numeric_limits<double>::quiet_NaN();
                line.p_exact = std::numeric_limits<double>::quiet_NaN();
                line.degenerate = false;
                if (line.tested && st != plan_skato) {
                    const Resampled& res = st == plan_vc ? vc[t] : burden[t];
                    line.q_obs = res.q_obs;
                    line.result =
                        result_fields(region_result_line(g, line_cfg, res.q_obs, res.q.data()));
                    // These moments serve the test's own p-value; the omnibus uses cal, computed
                    // below.
                    const Moments mo = compute_moments(res.q.data(), n_perm);
                    line.p_test = test_pvalue(result_columns(res.q_obs, mo));
                    // Has to come before line.degenerate is read, since the flag was reset above.
                    // The last argument says that no resample differs from the observed value.
                    set_exact_tail(line, st == plan_vc ? ex.vc : ex.burden,
                                   resamples_all_equal(res.q_obs, res.q.data(), n_perm));
                    const Moments cal =
                        calibration_moments(res.q_obs, res.q.data(), n_perm, ts.with_obs);
                    line.p_analytic = region_p_analytic(w, data.pheno, n, centre,
                                                        st == plan_vc ? 0 : 1, res.q_obs,
                                                        ts.analytic);
                    if (st == plan_burden)
                        set_burden_saddlepoint(line);
                    // A degenerate test takes no part in the omnibus.
                    if (!line.degenerate) {
                        // The observed and the resampled p-values are both computed with cal, so
                        // that the omnibus compares values on one scale.
                        o.minp.push_back(
                            {res.q.data(), cal, test_pvalue(result_columns(res.q_obs, cal))});
                        // Adds a block of np values per statistic: with 1000 resamples the second
                        // one fills entries 1000 to 1999. The address is taken after the resize,
                        // which may move the array.
                        o.perm.resize(o.perm.size() + np);
                        resampled_pvalues(res.q.data(), n_perm, cal,
                                          o.perm.data() + o.perm.size() - np);
                    }
                } else if (line.tested) {
                    const SkatoResult sr = skato(vc[t].q_obs, burden[t].q_obs, vc[t].q.data(),
                                                 burden[t].q.data(), n_perm, ts.sk, true);
                    ts.mix.resize(np);
                    // The best rho is chosen once from the whole test and then applied to each
                    // resample, so the result fields describe that single rho.
                    for (size_t k = 0; k < np; ++k)
                        ts.mix[k] = skato_mix(vc[t].q[k], burden[t].q[k], sr.best_rho);
                    line.q_obs = skato_mix(vc[t].q_obs, burden[t].q_obs, sr.best_rho);
                    line.result =
                        result_fields(region_result_line(g, line_cfg, line.q_obs, ts.mix.data()));
                    // Unlike those fields, sr.p allows for the choice among the rhos.
                    line.p_test = sr.p;
                    line.rho = static_cast<double>(sr.best_rho);
                    set_exact_tail(line, ex.skato.tail,
                                   resamples_all_equal(vc[t].q_obs, vc[t].q.data(), n_perm) &&
                                       resamples_all_equal(burden[t].q_obs, burden[t].q.data(),
                                                           n_perm));
                }
                // skato enters acat here but never o.minp, which is filled from vc and burden
                // alone.
                if (line.tested && !line.degenerate) {
                    o.acat.push_back(line.p_test);
                    o.live = true;
                }
                // An untested test still gets a line for each requested statistic.
                o.text += test_line_text(g, place, line);
            }
        };
        for (size_t t = 0; t < n_tests; ++t)
            run_test(t);
        minp_obs.clear();
        minp_perm.clear();
        acat_p.clear();
        text.clear();
        bool live = false;
        for (const TestOut& o : outs) {
            live = live || o.live;
            text += o.text;
            acat_p.insert(acat_p.end(), o.acat.begin(), o.acat.end());
            // Observed values and resampled blocks are appended in the same test order, so the
            // k-th observed value belongs to the k-th block of n_perm values. p_minp receives no
            // other link between them.
            for (const ScaledTest& st : o.minp)
                minp_obs.push_back(st.p_obs);
            minp_perm.insert(minp_perm.end(), o.perm.begin(), o.perm.end());
        }
        const double none = std::numeric_limits<double>::quiet_NaN();
        const double acat = live ? p_acat(acat_p) : none;
        // When only skato was asked for, minp_obs is empty, so the region has a p_acat but no
        // p_minp.
        const double minp =
            !live || minp_obs.empty() ? none : p_minp(minp_obs, minp_perm.data(), n_perm);
        // The last argument marks a region that was tested but whose tests are all degenerate.
        text += omnibus_line_text(g, place, any, acat, minp, n_perm, any && !live);
        if (any && (std::printf("Processing %s\n", g.gene.c_str()) < 0 || std::fflush(stdout) != 0)) {
            set_error(err, "standard output", 0, "write failed");
            return false;
        }
        if (!write_output_bytes(out, text.data(), text.size(), err))
            return false;
    }
    return true;
}
