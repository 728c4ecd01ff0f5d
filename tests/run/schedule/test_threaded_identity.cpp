// The threaded region loop against the serial one, in process, with pieces
// of work far smaller than a real run's, so that every shape of the cutting
// (runs of whole regions, blocks of a region, the last partial batch, the
// non-finite fallback per block) meets every thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gsl/gsl_rng.h>

#include "base/io/output_file.h"
#include "core/qc/trio_state.h"
#include "core/region/region_plan.h"
#include "run/schedule/region_tests.h"
#include "run/schedule/run_threads.h"
#include "support/program_run.h"
#include "core/region/region_data.h"

namespace {

// Random trios with rare and common variants; regions of one variant, an
// empty one, skipped ones between tested ones and one much heavier than
// all others together.
HandData awkward_data(uint32_t seed, int32_t n, bool non_finite)
{
    const int32_t nall = 90;
    std::mt19937 gen(seed);
    HandData h(n, nall);
    for (int32_t t = 0; t < n; ++t)
        for (int32_t q = 0; q < nall; ++q) {
            const bool rare = q % 3 != 0;
            const int p1 = gen() % (rare ? 12 : 2) == 0 ? 1 : 0;
            const int p2 = gen() % (rare ? 15 : 2) == 0 ? 1 : 0;
            const int x = (gen() % 2 ? p1 : 0) + (gen() % 2 ? p2 : 0);
            if (gen() % 20 != 0)
                h.set(t, q, x, p1, p2);
        }
    h.d.parent_alleles.assign(static_cast<size_t>(nall), 0);
    for (int32_t t = 0; t < n; ++t)
        for (int32_t q = 0; q < nall; ++q) {
            const uint8_t s = h.d.trio_row(t)[q];
            h.d.parent_alleles[static_cast<size_t>(q)] += state_parent1(s) + state_parent2(s);
        }
    for (int32_t t = 0; t < n; ++t)
        h.d.pheno[static_cast<size_t>(t)] = static_cast<float>(gen() % 7) * 0.5f - 1.0f;
    if (non_finite)
        h.d.pheno[static_cast<size_t>(n / 2)] = INFINITY;
    h.region("ONE", 2, 2);
    h.region("COMMON", 1, 1);   // skipped: frequency above the bound
    h.region("A", 4, 12);
    h.region("EMPTY", 9, 8);    // tested only at min_variants 0
    h.region("COMMON2", 4, 4);
    h.region("HEAVY", 1, 90);
    h.region("B", 20, 23);
    h.region("ONE2", 50, 50);
    h.region("C", 60, 75);
    h.region("COMMON3", 7, 7);
    h.region("D", 80, 90);
    return h;
}

struct Output {
    bool ok = false;
    std::string err;
    std::string out;
    std::string result;
    std::string facts;   // what the loop hands the table, every bit shown
};

std::string facts_text(const std::vector<RegionFacts>& facts)
{
    std::string s;
    for (const RegionFacts& f : facts) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%d %a %a %a %a %a %a %a %a %a\n", f.n_informative_trios,
                      static_cast<double>(f.q_obs), static_cast<double>(f.cols.scaled_stat),
                      static_cast<double>(f.cols.scaled_df), f.cols.kurtosis_stat,
                      static_cast<double>(f.cols.kurtosis_df), f.p.scaled, f.p.kurtosis,
                      f.p.empirical, f.p_analytic);
        s += buf;
    }
    return s;
}

struct RngDeleter {
    void operator()(gsl_rng* r) const { gsl_rng_free(r); }
};

// threads 0: the serial loop.
Output run_loop(const HandData& h, const RunConfig& cfg, const gsl_rng_type* type,
                const PieceBounds& bounds)
{
    RegionPlan plan;
    Error err;
    EXPECT_TRUE(plan_regions(h.d, cfg, plan, err)) << err.text;
    std::unique_ptr<gsl_rng, RngDeleter> r(gsl_rng_alloc(type));
    ScratchDir dir;
    OutputFile result;
    EXPECT_TRUE(open_output(result, dir.path + "/result.txt", err));
    std::vector<float> Qstat(static_cast<size_t>(cfg.n_perm) + 1);
    Output o;
    std::vector<RegionFacts> facts;
    testing::internal::CaptureStdout();
    if (cfg.threads == 0)
        o.ok = run_region_tests(h.d, cfg, plan.tested, r.get(), Qstat.data(), result, err,
                                nullptr, &facts);
    else
        o.ok = run_region_tests_threaded(h.d, cfg, plan.tested, r.get(), result, err, nullptr,
                                         bounds, &facts);
    o.facts = facts_text(facts);
    std::fflush(stdout);
    o.out = testing::internal::GetCapturedStdout();
    o.ok = close_output(result, err) && o.ok;
    o.err = err.text;
    o.result = read_file(dir.path + "/result.txt");
    return o;
}

TEST(ThreadedLoop, SameBytesAsTheSerialLoopForEveryThreadCount)
{
    const gsl_rng_type* types[] = {gsl_rng_mt19937, gsl_rng_ranlxd2, gsl_rng_taus2,
                                   gsl_rng_gfsr4};
    PieceBounds tiny;
    tiny.min_cost = 1;
    tiny.max_cost = 200000;
    tiny.max_feed_draws = 3000;
    const struct {
        int32_t n;
        int32_t n_perm;
        int32_t min_variants;
        bool non_finite;
    } shapes[] = {
        {37, 77, 1, false},  // n_perm not a multiple of the batch
        {37, 300, 0, true},  // non-finite products, the empty region tested
        {64, 0, 1, false},   // no resamples
        {5, 1, 1, false},    // one resample
        {41, 1000, 2, false},
    };
    for (const auto& shape : shapes) {
        HandData h = awkward_data(static_cast<uint32_t>(shape.n + shape.n_perm), shape.n,
                                  shape.non_finite);
        for (const gsl_rng_type* type : types)
            for (int32_t ro : {0, 1}) {
                RunConfig cfg = region_config(0.1f, 0.5f, shape.min_variants);
                cfg.n_perm = shape.n_perm;
                cfg.ro = ro;
                cfg.pvalues = ro == 1;  // the extra columns come from the resamples too
                // A run with a table gets the facts in full, one without only what
                // its closing count needs.
                if (ro == 1)
                    cfg.table_path = "table.txt";
                cfg.threads = 0;
                SCOPED_TRACE(std::string(type->name) + " ro " + std::to_string(ro) + " n " +
                             std::to_string(shape.n) + " n_perm " + std::to_string(shape.n_perm));
                const Output serial = run_loop(h, cfg, type, tiny);
                ASSERT_TRUE(serial.ok) << serial.err;
                ASSERT_NE(serial.result.find("HEAVY"), std::string::npos);
                ASSERT_EQ(std::count(serial.facts.begin(), serial.facts.end(), '\n'),
                          std::count(serial.result.begin(), serial.result.end(), '\n'));
                ASSERT_TRUE(shape.min_variants == 0 ||
                            serial.result.find("COMMON") == std::string::npos);
                if (shape.n_perm >= 77) {
                    // The case proves little unless the regions are cut up.
                    CutSettings cut;
                    cut.n = shape.n;
                    cut.n_perm = shape.n_perm;
                    cut.ro = ro;
                    cut.threads = 7;
                    cut.min_cost = tiny.min_cost;
                    cut.max_cost = tiny.max_cost;
                    RegionPlan plan;
                    Error err;
                    plan_regions(h.d, cfg, plan, err);
                    const WorkList w = cut_work(plan.tested, cut);
                    ASSERT_GE(w.split_parts.size(), 1u);
                    ASSERT_GE(w.items.size(), 8u);
                }
                for (int32_t threads : {2, 3, 7, 16}) {
                    cfg.threads = threads;
                    const Output t = run_loop(h, cfg, type, tiny);
                    EXPECT_TRUE(t.ok) << t.err;
                    EXPECT_EQ(t.out, serial.out) << threads << " threads";
                    EXPECT_EQ(t.result, serial.result) << threads << " threads";
                    EXPECT_EQ(t.facts, serial.facts) << threads << " threads";
                }
                // The run's own bounds: one piece or a few.
                cfg.threads = 3;
                const Output d = run_loop(h, cfg, type, PieceBounds{});
                EXPECT_EQ(d.result, serial.result);
            }
    }
}

TEST(ThreadedLoop, FailedResultWriteStopsEveryThread)
{
    // The result file on a full device: the buffered lines fail at the
    // latest when flushed, and the loop still returns with every thread gone.
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    HandData h = awkward_data(3, 41, false);
    RunConfig cfg = region_config(0.1f, 0.5f, 1);
    cfg.n_perm = 500;
    cfg.threads = 7;
    PieceBounds tiny;
    tiny.min_cost = 1;
    tiny.max_cost = 100000;
    std::unique_ptr<gsl_rng, RngDeleter> r(gsl_rng_alloc(gsl_rng_mt19937));
    RegionPlan plan;
    Error err;
    ASSERT_TRUE(plan_regions(h.d, cfg, plan, err));
    OutputFile result;
    ASSERT_TRUE(open_output(result, "/dev/full", err));
    std::setvbuf(result.f, nullptr, _IONBF, 0);  // every line is a write
    testing::internal::CaptureStdout();
    const bool ok = run_region_tests_threaded(h.d, cfg, plan.tested, r.get(), result, err,
                                              nullptr, tiny);
    const std::string out = testing::internal::GetCapturedStdout();
    close_output(result, err);
    EXPECT_FALSE(ok);
    EXPECT_EQ(err.text, "/dev/full: write failed: No space left on device");
    EXPECT_EQ(out, "Processing ONE\n");
}

} // namespace
