// The region loops when a resample flips families: the same bytes on the
// serial, threaded and reference loops and for every generator type; a
// study whose families are single trios run through the family machinery
// gives the trio run's bytes; the observed statistic does not depend on the
// unit, and a region draws one sign per family and resample.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gsl/gsl_rng.h>

#include "core/family/family_data.h"
#include "base/io/output_file.h"
#include "core/region/parent_freq.h"
#include "core/region/region_plan.h"
#include "run/schedule/region_tests.h"
#include "run/schedule/run_threads.h"
#include "support/program_run.h"

namespace {

struct RngDeleter {
    void operator()(gsl_rng* r) const { gsl_rng_free(r); }
};

// What two runs are compared by: the bytes of the result file, and one line of text per region
// from the facts.
struct Output {
    std::string result, facts;
};

// threads 0: the serial loop (the reference loops with cfg.plain).
Output run_loop(const HandData& h, const RunConfig& cfg, const gsl_rng_type* type)
{
    // Small bounds for the threaded loop alone; the serial one never sees them. At 150 resamples
    // and ro 0, a region of 14 families needs 2100 draws, already more than the 2000 set here.
    PieceBounds tiny;
    tiny.min_cost = 1;
    tiny.max_cost = 20000;
    tiny.max_feed_draws = 2000;
    RegionPlan plan;
    Error err;
    EXPECT_TRUE(plan_regions(h.d, cfg, plan, err)) << err.text;
    // A new generator for each run starts from GSL's default seed, so runs of one type read the
    // same stream and their bytes can be compared.
    std::unique_ptr<gsl_rng, RngDeleter> r(gsl_rng_alloc(type));
    ScratchDir dir;
    OutputFile result;
    EXPECT_TRUE(open_output(result, dir.path + "/result.txt", err));
    std::vector<float> Qstat(static_cast<size_t>(cfg.n_perm) + 1);
    std::vector<RegionFacts> facts;
    // Whatever the loops print is captured and dropped, to keep it out of the test's own output.
    testing::internal::CaptureStdout();
    const bool ok =
        cfg.threads == 0
            ? run_region_tests(h.d, cfg, plan.tested, r.get(), Qstat.data(), result, err,
                               nullptr, &facts)
            : run_region_tests_threaded(h.d, cfg, plan.tested, r.get(), result, err, nullptr,
                                        tiny, &facts);
    testing::internal::GetCapturedStdout();
    // Closing comes first in the condition so that it happens even when the run failed, and it
    // must come before the file is read back, or buffered bytes could be missing.
    EXPECT_TRUE(close_output(result, err) && ok) << err.text;
    Output o;
    o.result = read_file(dir.path + "/result.txt");
    for (const RegionFacts& f : facts) {
        char buf[200];
        // The %a form writes a floating-point value in hexadecimal without rounding, so equal text
        // means equal numbers to the last bit.
        std::snprintf(buf, sizeof buf, "%d %a %a\n", f.n_informative_trios,
                      static_cast<double>(f.q_obs), f.p_analytic);
        o.facts += buf;
    }
    return o;
}

// Takes its data by value, so the caller's copy stays without regions. ALL spans the 60 variants
// and overlaps the others, so the same variants are tested in more than one region.
HandData with_regions(HandData h)
{
    h.region("A", 1, 12);
    h.region("COMMON", 3, 3);  // skipped: frequency above the bound
    h.region("B", 13, 30);
    h.region("ALL", 1, 60);
    h.region("C", 40, 44);
    return h;
}

RunConfig config(int32_t ro, int32_t n_perm)
{
    RunConfig cfg = region_config(0.15f, 0.5f, 1);
    cfg.ro = ro;
    cfg.n_perm = n_perm;
    cfg.pvalues = true;
    cfg.table_path = "table.txt";  // the facts in full, p_analytic among them
    return cfg;
}

// 14 families with 30 trios in all, five of them single trios, so a sign per family and a sign per
// trio need different numbers of draws.
const std::vector<int32_t> sizes = {3, 1, 4, 2, 2, 1, 3, 1, 1, 4, 2, 3, 1, 2};

TEST(FamilyLoops, SiblingsGiveTheSameBytesOnEveryPathAndGenerator)
{
    const HandData fam = with_regions(family_data(3, sizes, 60));
    // The same seed gives the same genotypes and phenotypes; only the family fields are emptied,
    // which makes the trio the unit of flipping and of the parental count.
    HandData trio = with_regions(family_data(3, sizes, 60));
    trio.d.family.clear();
    trio.d.family_parent_alleles.clear();
    for (const gsl_rng_type* type : {gsl_rng_mt19937, gsl_rng_taus2})
        for (int32_t ro : {0, 1}) {
            SCOPED_TRACE(std::string(type->name) + " ro " + std::to_string(ro));
            RunConfig cfg = config(ro, 150);
            cfg.threads = 0;
            const Output serial = run_loop(fam, cfg, type);
            // Without this, two empty results would compare as equal.
            ASSERT_NE(serial.result.find("ALL"), std::string::npos);
            for (int32_t threads : {2, 7}) {
                cfg.threads = threads;
                const Output t = run_loop(fam, cfg, type);
                EXPECT_EQ(t.result, serial.result) << threads;
                EXPECT_EQ(t.facts, serial.facts) << threads;
            }
            // The reference loops are reached with threads 0 and plain set, so the thread count
            // left by the loop above has to be reset.
            cfg.threads = 0;
            cfg.plain = true;
            const Output plain = run_loop(fam, cfg, type);
            EXPECT_EQ(plain.result, serial.result);
            EXPECT_EQ(plain.facts, serial.facts);
            cfg.plain = false;
            // Per-trio flips of the same trios: other resamples.
            EXPECT_NE(run_loop(trio, cfg, type).result, serial.result);
        }
}

TEST(FamilyLoops, FamiliesOfOneTrioGiveTheTrioRunsBytes)
{
    // With identity set, family t is trio t and both parental counts agree. The frequency rule
    // then has the same denominator either way, 4 x 30 + 1 = 121, and each resample needs 30 signs
    // in both runs.
    const HandData one = with_regions(family_data(5, sizes, 60, true));
    HandData trio = with_regions(family_data(5, sizes, 60, true));
    trio.d.family.clear();
    trio.d.family_parent_alleles.clear();
    // If the family path were not taken, the comparisons below would hold one trio run against
    // another and prove nothing.
    ASSERT_TRUE(one.d.by_family());
    for (int32_t ro : {0, 1})
        for (int32_t threads : {0, 3}) {
            SCOPED_TRACE("ro " + std::to_string(ro) + " threads " + std::to_string(threads));
            RunConfig cfg = config(ro, 70);
            cfg.threads = threads;
            const Output t = run_loop(trio, cfg, gsl_rng_mt19937);
            const Output f = run_loop(one, cfg, gsl_rng_mt19937);
            EXPECT_EQ(f.result, t.result);
            EXPECT_EQ(f.facts, t.facts);
            cfg.plain = true;
            cfg.threads = 0;
            EXPECT_EQ(run_loop(one, cfg, gsl_rng_mt19937).result, t.result);
        }
}

TEST(FamilyLoops, ARegionDrawsASignPerFamilyAndTheObservedStatisticStays)
{
    HandData fam = with_regions(family_data(9, sizes, 60));
    RunConfig cfg = config(0, 40);
    RegionPlan plan;
    Error err;
    ASSERT_TRUE(plan_regions(fam.d, cfg, plan, err));
    // 14 families times 40 resamples make 560 draws; counted by trio it would be 1200.
    EXPECT_EQ(plan.draws_per_region, static_cast<uint64_t>(sizes.size()) * 40u);
    // The second tested region starts in the stream where the first one's draws end, at 560.
    EXPECT_EQ(plan.tested[1].first_draw, plan.draws_per_region);
    // With the trio rule's frequencies, the same variants and the same
    // observed statistic whichever the unit (only the resamples differ).
    std::vector<uint32_t> family = fam.d.family;
    // The family list has to be empty while the frequencies are computed, or the family rule would
    // be used. They then stay in parent_freq for both runs, and the list is put back only for the
    // second.
    fam.d.family.clear();
    fam.d.parent_freq = parental_frequencies(fam.d);
    const Output t = run_loop(fam, cfg, gsl_rng_mt19937);
    fam.d.family = family;
    const Output f = run_loop(fam, cfg, gsl_rng_mt19937);
    // Cuts each facts line at its last space, which removes p_analytic and keeps the trio count
    // and the observed statistic. The analytic p is left out because its law depends on the unit
    // that is flipped.
    auto q_obs = [](const std::string& facts) {
        std::string out;
        size_t at = 0;
        while (at < facts.size()) {
            const size_t end = facts.find('\n', at);
            const std::string line = facts.substr(at, end - at);
            out += line.substr(0, line.rfind(' ')) + "\n";
            at = end + 1;
        }
        return out;
    };
    EXPECT_EQ(q_obs(f.facts), q_obs(t.facts));
    EXPECT_NE(f.result, t.result);
}

} // namespace
