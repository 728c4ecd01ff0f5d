// Whole runs with transmission counts: each test's T and U are the sums of
// its variants' lines in variants.tsv, its score squared is its burden
// statistic, X variants have maternal transmissions only, and both files
// keep their bytes on every thread count, the reference loops and joined
// shards.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

using Row = std::map<std::string, std::string>;

std::vector<Row> tsv_rows(const std::string& text)
{
    std::vector<std::string> l = split_on(text, '\n');
    std::vector<Row> rows;
    // A study run's table and tests.tsv begin with the run fingerprint line.
    if (!l.empty() && l[0].rfind("# orvane run ", 0) == 0)
        l.erase(l.begin());
    if (l.empty())
        return rows;
    const std::vector<std::string> head = split_on(l[0], '\t');
    for (size_t i = 1; i < l.size(); ++i) {
        if (l[i].empty())
            continue;
        const std::vector<std::string> f = split_on(l[i], '\t');
        EXPECT_EQ(f.size(), head.size()) << l[i];
        Row r;
        for (size_t k = 0; k < head.size() && k < f.size(); ++k)
            r[head[k]] = f[k];
        rows.push_back(r);
    }
    return rows;
}

ProgramResult orvane(const ScratchDir& d, std::vector<std::string> args)
{
    return run_program(ORVANE_BIN, args, d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
}

// A case-control study with X variants and two signal regions, prepared as
// a plan of one mask and one bin (plan/) and as a plain region study (one/).
void make_studies(const ScratchDir& d)
{
    const ProgramResult s = run_program(
        ORVANE_SIMULATE_BIN,
        {"--vcf", "--design", "case-control", "--trios", "150", "--variants", "300", "--regions",
         "12", "--x-variants", "60", "--seed", "4", "--maf-max", "0.2", "--signal-regions", "2",
         "sim"},
        d.path);
    ASSERT_EQ(s.status, 0) << s.err;
    // Every variant of a gene in its set, all of category lof.
    const ProgramResult a = shell(
        "awk 'BEGIN{OFS=\" \"} NR==FNR{c[NR]=$1; lo[NR]=$2; hi[NR]=$3; g[NR]=$4; n=NR; next} "
        "/^#/{next} {for(i=1;i<=n;i++) if($1==c[i] && $2>lo[i] && $2<=hi[i]) {print $3, g[i], "
        "\"lof\" > \"anno.txt\"; ids[i]=ids[i] (ids[i]==\"\" ? \"\" : \",\") $3}} "
        "END{for(i=1;i<=n;i++) print g[i], c[i], lo[i], ids[i] > \"sets.txt\"}' "
        "sim/genes.bed sim/study.vcf && echo 'M lof' > masks.txt",
        d.path);
    ASSERT_EQ(a.status, 0) << a.err;
    const std::vector<std::string> common = {"--vcf", "sim/study.vcf", "--ped", "sim/study.ped"};
    auto prepare = [&](std::vector<std::string> extra) {
        extra.insert(extra.end(), common.begin(), common.end());
        const ProgramResult p = run_program(ORVANE_PREPARE_BIN, extra, d.path);
        ASSERT_EQ(p.status, 0) << p.err;
    };
    prepare({"--anno-file", "anno.txt", "--set-list", "sets.txt", "--mask-def", "masks.txt",
             "--aaf-bins", "0.2", "--out", "plan"});
    prepare({"--genes", "sim/genes.bed", "--out", "one"});
}

// The runs of one study and form: the whole run on 1 and 4 threads, the
// reference loops, and three shards joined; the files named must be the
// same in all. Returns the whole run's folder.
std::string run_everywhere(const ScratchDir& d, const std::string& study,
                           const std::vector<std::string>& args,
                           const std::vector<std::string>& files,
                           const std::vector<std::string>& part_names)
{
    auto with = [&](std::vector<std::string> a) {
        a.insert(a.end(), args.begin(), args.end());
        return a;
    };
    const std::string whole = study + "_t1";
    for (const auto& [out, extra] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {whole, {"--threads", "1"}}, {study + "_t4", {"--threads", "4"}},
             {study + "_plain", {"--plain"}}}) {
        std::vector<std::string> a = {"--study", study, "--out", out};
        a.insert(a.end(), extra.begin(), extra.end());
        const ProgramResult r = orvane(d, with(a));
        EXPECT_EQ(r.status, 0) << r.err;
    }
    for (int k = 1; k <= 3; ++k) {
        const ProgramResult r = orvane(
            d, with({"--study", study, "--out", study + "_shards", "--shard",
                     std::to_string(k) + "/3", "--threads", "2"}));
        EXPECT_EQ(r.status, 0) << r.err;
    }
    for (size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(files[f]);
        const std::string want = read_file(d.path + "/" + whole + "/" + files[f]);
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(read_file(d.path + "/" + study + "_t4/" + files[f]), want);
        EXPECT_EQ(read_file(d.path + "/" + study + "_plain/" + files[f]), want);
        std::string joined;
        for (int k = 1; k <= 3; ++k)
            joined += read_file(d.path + "/" + study + "_shards/" + part_names[f] + ".part-" +
                                std::to_string(k) + "-of-3" +
                                files[f].substr(files[f].rfind('.')));
        EXPECT_EQ(joined, want);
    }
    return d.path + "/" + whole;
}

// Per region: the sums of its variants' counts in variants.tsv.
std::map<std::string, std::map<std::string, long>> sums_by_region(const std::vector<Row>& v)
{
    std::map<std::string, std::map<std::string, long>> sums;
    for (const Row& r : v) {
        if (r.at("regions") == "NA")
            continue;
        for (const std::string& g : split_on(r.at("regions"), ','))
            for (const char* c : {"T", "U", "T_affected", "U_affected", "T_unaffected",
                                  "U_unaffected", "n_carriers"})
                sums[g][c] += std::stol(r.at(c));
    }
    return sums;
}

void expect_sums(const Row& test, const std::map<std::string, long>& sum)
{
    for (const char* c : {"T", "U", "T_affected", "U_affected", "T_unaffected", "U_unaffected"})
        EXPECT_EQ(std::stol(test.at(c)), sum.at(c)) << c;
    EXPECT_LE(std::stol(test.at("n_carrier_trios")), sum.at("n_carriers"));
    EXPECT_GT(std::stol(test.at("n_carrier_trios")), 0);
}

// X outside the PARs: the mother's transmissions only, all of known origin.
void expect_x_maternal(const std::vector<Row>& v)
{
    int x = 0;
    for (const Row& r : v) {
        if (r.at("chrom") != "chrX")
            continue;
        ++x;
        EXPECT_EQ(r.at("T_paternal"), "0");
        EXPECT_EQ(r.at("U_paternal"), "0");
        EXPECT_EQ(r.at("T"), r.at("T_maternal"));
        EXPECT_EQ(r.at("U"), r.at("U_maternal"));
    }
    EXPECT_GT(x, 10);
}

} // namespace

// The plan of tests.txt, and the study form's default plan of a region study.
class CountRuns : public testing::TestWithParam<const char*> {};

TEST_P(CountRuns, PlanTestsAreTheSumsOfTheirVariantsOnEveryRunShape)
{
    ScratchDir d;
    make_studies(d);
    const bool own = std::string(GetParam()) == "plan";
    const std::vector<std::string> args =
        own ? std::vector<std::string>{"--n-perm", "50", "--statistic", "vc,burden",
                                       "--variant-table"}
            : std::vector<std::string>{"--n-perm", "50", "--maf", "0.2", "--variant-table"};
    const std::string out =
        run_everywhere(d, GetParam(), args, {"tests.tsv", "variants.tsv"}, {"tests", "variants"});
    const std::vector<Row> variants = tsv_rows(read_file(out + "/variants.tsv"));
    const std::vector<Row> tests = tsv_rows(read_file(out + "/tests.tsv"));
    expect_x_maternal(variants);
    const auto sums = sums_by_region(variants);
    int burden = 0;
    for (const Row& t : tests) {
        if (t.at("status") != "tested" || t.at("statistic") == "omnibus")
            continue;
        SCOPED_TRACE(t.at("test") + " " + t.at("statistic"));
        expect_sums(t, sums.at(t.at("region")));
        if (t.at("statistic") != "burden")
            continue;
        ++burden;
        // The burden statistic is the score squared, to the float.
        const float score = std::stof(t.at("score"));
        EXPECT_EQ(score * score, std::stof(t.at("q_obs")));
    }
    EXPECT_GT(burden, 5);
}

INSTANTIATE_TEST_SUITE_P(Plans, CountRuns, testing::Values("plan", "one"));

TEST(CountRunsSingle, RegionTableIsTheSumsOfItsVariantsOnEveryRunShape)
{
    ScratchDir d;
    make_studies(d);
    const std::string out = run_everywhere(
        d, "one", {"--n-perm", "50", "--statistic", "burden", "--maf", "0.2", "--variant-table"},
        {"table.txt", "variants.tsv"}, {"table", "variants"});
    const std::vector<Row> variants = tsv_rows(read_file(out + "/variants.tsv"));
    const std::vector<Row> table = tsv_rows(read_file(out + "/table.txt"));
    const auto sums = sums_by_region(variants);
    int tested = 0;
    for (const Row& t : table) {
        if (t.at("status") != "tested") {
            EXPECT_EQ(t.at("T"), "NA");
            continue;
        }
        ++tested;
        SCOPED_TRACE(t.at("region"));
        expect_sums(t, sums.at(t.at("region")));
        const float score = std::stof(t.at("score"));
        EXPECT_EQ(score * score, std::stof(t.at("q_obs")));
    }
    EXPECT_GT(tested, 5);
}
