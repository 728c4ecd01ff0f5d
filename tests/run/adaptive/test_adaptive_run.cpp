// orvane --study DIR --adaptive: the same tests.tsv bytes on any thread
// count, shard split and --plain; a strong region resampled far past the
// null ones, which stop early; a test with p_exact stopped after the first
// stage, and resampled to the end with --exact-max 0 within sampling error
// of p_exact; bad counts refused with one line.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        out.push_back(l);
    return out;
}

// The simulator's study of `trios` trios, prepared by gene.
void write_study(const ScratchDir& d, int trios, int variants, int regions, int signal)
{
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN,
        {"--trios", std::to_string(trios), "--variants", std::to_string(variants), "--regions",
         std::to_string(regions), "--signal-regions", std::to_string(signal), "--vcf", "sim"},
        d.path);
    ASSERT_EQ(sim.status, 0) << sim.err;
    const ProgramResult prep =
        run_program(ORVANE_PREPARE_BIN,
                    {"--vcf", "sim/study.vcf", "--ped", "sim/study.ped", "--out", "st", "--genes",
                     "sim/genes.bed"},
                    d.path);
    ASSERT_EQ(prep.status, 0) << prep.err;
}

ProgramResult orvane(const ScratchDir& d, std::vector<std::string> args)
{
    args.insert(args.begin(), {"--study", "st"});
    return run_program(ORVANE_BIN, args, d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
}

// The lines of tests.tsv split into fields, header first (fingerprint dropped).
std::vector<std::vector<std::string>> table_of(const std::string& tsv)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& l : lines_of(tsv))
        if (l.rfind("# ", 0) != 0)
            rows.push_back(split_on(l, '\t'));
    return rows;
}

size_t column(const std::vector<std::string>& head, const std::string& name)
{
    for (size_t k = 0; k < head.size(); ++k)
        if (head[k] == name)
            return k;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

} // namespace

// 1, 2, 7 and 15 threads, 3 and 20 shards joined, --plain: one file.
TEST(AdaptiveRun, SameBytesOnThreadsShardsAndPlain)
{
    ScratchDir d;
    write_study(d, 120, 400, 24, 2);
    const std::vector<std::string> common = {"--adaptive", "--n-perm-min", "200",
                                             "--n-perm-max", "100000", "--stop-hits", "20"};
    auto run = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> a = {"--out", out};
        a.insert(a.end(), common.begin(), common.end());
        a.insert(a.end(), extra.begin(), extra.end());
        const ProgramResult r = orvane(d, a);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    run("whole", {"--threads", "1"});
    const std::string whole = read_file(d.path + "/whole/tests.tsv");
    ASSERT_FALSE(whole.empty());
    for (const char* t : {"2", "7", "15"}) {
        run(std::string("t") + t, {"--threads", t});
        EXPECT_EQ(read_file(d.path + "/t" + t + "/tests.tsv"), whole) << t << " threads";
    }
    run("plain", {"--plain"});
    EXPECT_EQ(read_file(d.path + "/plain/tests.tsv"), whole);
    for (int parts : {3, 20}) {
        const std::string out = "parts" + std::to_string(parts);
        std::string joined;
        for (int k = 1; k <= parts; ++k) {
            run(out, {"--threads", "2", "--shard", std::to_string(k) + "/" + std::to_string(parts)});
            joined += read_file(d.path + "/" + out + "/tests.part-" + std::to_string(k) + "-of-" +
                                std::to_string(parts) + ".tsv");
        }
        EXPECT_EQ(joined, whole) << parts << " parts";
    }
    // Another seed gives other signs.
    const ProgramResult other =
        run_program(ORVANE_BIN, {"--study", "st", "--out", "seed", "--adaptive", "--n-perm-min",
                                 "200", "--n-perm-max", "100000", "--stop-hits", "20"},
                    d.path, {{"GSL_RNG_SEED", "7"}});
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(table_of(read_file(d.path + "/seed/tests.tsv")), table_of(whole));
}

// A planted region goes on to many resamples; null regions stop early, at
// their h-th exceedance; p = h / n_resamples there, never 0, and the
// omnibus line has its own count.
TEST(AdaptiveRun, StrongRegionsResampleFarNullOnesStopEarly)
{
    ScratchDir d;
    write_study(d, 300, 600, 20, 2);
    const ProgramResult r = orvane(d, {"--out", "o", "--adaptive", "--n-perm-max", "2000000",
                                       "--threads", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(", resampled adaptively (1000 to 2000000 resamples, each test to 100 "
                         "exceedances), in o/tests.tsv\n"),
              std::string::npos)
        << r.out;
    const auto rows = table_of(read_file(d.path + "/o/tests.tsv"));
    ASSERT_GT(rows.size(), 1u);
    const auto& head = rows[0];
    ASSERT_EQ(head.size() >= 3 ? std::vector<std::string>(head.end() - 3, head.end())
                               : std::vector<std::string>{},
              (std::vector<std::string>{"p_resampled", "n_exceed", "rel_se"}));
    const size_t c_n = column(head, "n_resamples"), c_p = column(head, "p_resampled"),
                 c_x = column(head, "n_exceed"), c_test = column(head, "p_test"),
                 c_exact = column(head, "p_exact"), c_minp = column(head, "p_minp");
    int64_t most = 0, least = INT64_MAX;
    int early = 0, omnibus = 0;
    // The region's smallest vc or burden p so far: its minimum-p is no
    // smaller (up to sampling error), as every test takes part in it.
    double least_p = 1.0;
    for (size_t k = 1; k < rows.size(); ++k) {
        const auto& f = rows[k];
        ASSERT_EQ(f.size(), head.size());
        if (f[5] != "tested" || f[c_p] == "NA")
            continue;
        const int64_t n = std::stoll(f[c_n]);
        const int64_t x = std::stoll(f[c_x]);
        const double p = std::stod(f[c_p]);
        EXPECT_GT(p, 0.0);
        if (x == 100) {
            EXPECT_NEAR(p, 100.0 / static_cast<double>(n), 1e-6 * p);
            early += n < 2000;
        } else {
            // A test with p_exact stops after the first stage.
            const int64_t cap = f[c_exact] == "NA" ? 2000000 : 1000;
            EXPECT_EQ(n, cap);
            EXPECT_NEAR(p, (1.0 + static_cast<double>(x)) / static_cast<double>(cap + 1),
                        1e-6 * p);
        }
        if (f[4] == "omnibus") {
            ++omnibus;
            EXPECT_EQ(f[c_minp], f[c_p]);
            EXPECT_GE(p, 0.5 * least_p) << f[0];
            least_p = 1.0;
        } else if (f[c_exact] == "NA") {
            EXPECT_EQ(f[c_test], f[c_p]);
        }
        if (f[4] == "vc" || f[4] == "burden")
            least_p = std::min(least_p, p);
        most = std::max(most, n);
        least = std::min(least, n);
    }
    EXPECT_EQ(omnibus, 20);
    EXPECT_GE(most, 100000);
    EXPECT_LT(least, 1000);
    EXPECT_GT(early, 20);
}

// Small regions, where p_exact is enumerated: such a test stops after the
// first stage (its p_test is p_exact), its p_resampled that stage's. With
// --exact-max 0 the same signs resample it to the end, and that p_resampled
// lies within five of its standard errors of the exact one.
TEST(AdaptiveRun, ExactTestsStopAfterTheFirstStageAndAgreeWhenResampled)
{
    ScratchDir d;
    write_study(d, 30, 300, 16, 1);
    const std::vector<std::string> common = {"--adaptive", "--stop-hits", "400", "--n-perm-max",
                                             "400000", "--threads", "2", "--min-variants", "1"};
    auto run = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> a = {"--out", out};
        a.insert(a.end(), common.begin(), common.end());
        a.insert(a.end(), extra.begin(), extra.end());
        const ProgramResult r = orvane(d, a);
        EXPECT_EQ(r.status, 0) << r.err;
        return table_of(read_file(d.path + "/" + out + "/tests.tsv"));
    };
    const auto rows = run("o", {});
    const auto all = run("all", {"--exact-max", "0"});
    ASSERT_EQ(rows.size(), all.size());
    const auto& head = rows[0];
    const size_t c_p = column(head, "p_resampled"), c_exact = column(head, "p_exact"),
                 c_x = column(head, "n_exceed"), c_test = column(head, "p_test"),
                 c_n = column(head, "n_resamples");
    int compared = 0, far = 0;
    for (size_t k = 1; k < rows.size(); ++k) {
        const auto& f = rows[k];
        const auto& g = all[k];
        if (f[4] == "omnibus" || f[c_exact] == "NA" || f[c_p] == "NA")
            continue;
        EXPECT_EQ(f[c_test], f[c_exact]);
        const int64_t n = std::stoll(f[c_n]);
        EXPECT_LE(n, 1000) << f[3] << " " << f[4];
        const int64_t x = std::stoll(f[c_x]);
        EXPECT_NEAR(std::stod(f[c_p]),
                    x == 400 ? 400.0 / static_cast<double>(n)
                             : (1.0 + static_cast<double>(x)) / 1001.0,
                    1e-6 * std::stod(f[c_p]));
        ASSERT_EQ(g[3] + g[4], f[3] + f[4]);
        EXPECT_EQ(g[c_exact], "NA");
        const double exact = std::stod(f[c_exact]), p = std::stod(g[c_p]);
        const double m = static_cast<double>(std::stoll(g[c_x]));
        const double se = exact * std::sqrt((1.0 - exact) / std::max(m, 1.0));
        EXPECT_LE(std::abs(p - exact), 5.0 * se + 1e-12) << f[3] << " " << f[4];
        far += std::stoll(g[c_n]) > 1000;
        ++compared;
    }
    EXPECT_GT(compared, 10);
    EXPECT_GT(far, 0);
}

// Counts that make no sense, and --adaptive where it has no meaning.
TEST(AdaptiveRun, BadOptionsAreRefusedWithOneLine)
{
    ScratchDir d;
    write_study(d, 20, 60, 3, 0);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--adaptive", "--n-perm-min", "5000", "--n-perm-max", "1000"},
         "--n-perm-min 5000 is more than --n-perm-max 1000"},
        {{"--adaptive", "--stop-hits", "0"},
         "--stop-hits: '0' is not a whole number from 1 to 1000000"},
        {{"--adaptive", "--n-perm-min", "-3"},
         "--n-perm-min: '-3' is not a whole number from 1 to 10000000"},
        {{"--adaptive", "--n-perm-max=1e8"},
         "--n-perm-max: '1e8' is not a whole number from 1 to 1000000000000"},
        {{"--stop-hits", "50"},
         "--n-perm-min, --n-perm-max and --stop-hits are only used with --adaptive"},
        {{"--adaptive", "--n-perm", "1000"},
         "--n-perm: not with --adaptive (its counts are --n-perm-min and --n-perm-max)"},
        {{"--adaptive", "--statistic", "vc"},
         "--adaptive: only a plan run resamples adaptively (orvane --study DIR without a "
         "single --statistic)"},
        {{"--adaptive", "--lovo", "2"},
         "--lovo: not with --adaptive (its tests are redone on a fixed count)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> a = {"--out", "o"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        const ProgramResult r = orvane(d, a);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err, "orvane: error: " + c.err + "\n");
    }
    // The eleven-argument form has no plan.
    const ProgramResult eleven = run_program(
        ORVANE_BIN, {"--adaptive", "st/trios.orv", "st/pass.txt", "st/regions.txt",
                     "st/weights.txt", "r_", "m_", "100", "0.01", "0.05", "0", "2"},
        d.path);
    EXPECT_NE(eleven.status, 0);
    EXPECT_EQ(eleven.err, "orvane: error: --adaptive: only a plan run resamples adaptively "
                          "(orvane --study DIR without a single --statistic)\n");
}
