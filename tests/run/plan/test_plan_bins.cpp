// The frequency bins of a plan compare the parents' alternate-allele
// frequency, count / (2 x parents called): in a study of 300 trios one
// parental copy (1/1200) lands in the 0.001 bin, which the frequency of the
// weights, (count + 1)/(4n + 1) = 2/1201, would miss; a bin named singleton
// holds exactly the variants of one copy; a bin below one copy among the
// study's parents gets one warning line.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/data/run_data.h"
#include "prepare/masks/anno_files.h"
#include "run/plan/plan_bins.h"
#include "support/program_run.h"

namespace {

// Splits on tabs and keeps empty fields between two tabs, but a tab at the very end adds no field
// and an empty line gives an empty vector, so callers must check the size before indexing.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string f;
    while (std::getline(in, f, '\t'))
        out.push_back(f);
    return out;
}

// 300 trios on chr1; variant v carries copies[v] heterozygous fathers (the
// first trios), each passing the copy to his child.
std::string bins_vcf(int trios, const std::vector<int>& copies)
{
    std::string v = "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n"
                    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
                    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    // Sample columns run father, mother, child within each trio, and the genotype loop below must
    // write its three columns in the same order. The names f1, m1, o1 and so on count from 1 to
    // match bins_ped.
    for (int t = 1; t <= trios; ++t)
        for (char r : {'f', 'm', 'o'})
            v += '\t' + std::string(1, r) + std::to_string(t);
    v += '\n';
    for (size_t k = 0; k < copies.size(); ++k) {
        v += "chr1\t" + std::to_string(100 * (k + 1)) + "\tv" + std::to_string(k + 1) +
             "\tA\tG\t.\tPASS\t.\tGT";
        // Mothers are 0/0 throughout, so the parental copies of variant k are exactly copies[k],
        // as long as that is no more than trios.
        for (int t = 0; t < trios; ++t) {
            const bool het = t < copies[k];
            // The child of odd carriers keeps the copy, of even ones not.
            v += het ? "\t0/1\t0/0" : "\t0/0\t0/0";
            // Here t counts from 0: with 10 carriers the children of t = 1, 3, 5, 7 and 9 get the
            // copy. A 0/1 by 0/0 mating allows both child genotypes, so no trio becomes
            // inconsistent.
            v += het && t % 2 ? "\t0/1" : "\t0/0";
        }
        v += '\n';
    }
    return v;
}

// Three lines per trio, with parents at phenotype -9. Every third child gets 1.5 and the others
// 0.5, so the phenotype varies between children.
std::string bins_ped(int trios)
{
    std::string p;
    for (int t = 1; t <= trios; ++t) {
        const std::string s = std::to_string(t);
        p += "F" + s + " f" + s + " 0 0 1 -9\nF" + s + " m" + s + " 0 0 2 -9\nF" + s + " o" + s +
             " f" + s + " m" + s + " 1 " + (t % 3 ? "0.5" : "1.5") + "\n";
    }
    return p;
}

TEST(PlanBins, FrequencyIsCopiesOverTheKeptParentsAlleles)
{
    RunData data;
    data.nall = 4;
    data.n = 300;
    // Variant 3 has 20 trios missing and 10 inconsistent: 270 kept.
    data.complete_trios = {300, 300, 280, 0};
    data.mend_errors = {0, 0, 10, 0};
    data.parent_alleles = {1, 2, 27, 0};
    data.variant_model = {0, 2, 0, 0};
    // Four parental alleles per kept trio, so 300 trios give 1/1200. The expected value is divided
    // in double and then rounded to float, because the comparison is exact.
    EXPECT_EQ(bin_frequency(data, 0), static_cast<float>(1.0 / 1200.0));
    EXPECT_EQ(bin_frequency(data, 1), static_cast<float>(2.0 / 900.0));  // X: 3 per trio
    // 280 complete less 10 inconsistent leaves 270 trios, and 27 / (4 x 270) = 0.025.
    EXPECT_EQ(bin_frequency(data, 2), static_cast<float>(27.0 / 1080.0));
    EXPECT_EQ(bin_frequency(data, 3), 0.0f);  // no trio kept
    PlanFile plan;
    plan.bins = {{"singleton", 0.0f, true}, {"0.001", 0.001f, false}};
    set_plan_bins(data, plan);
    // One flag per variant, not a bit per bin: variant 1 fits both bins and still gets 1. Variant
    // 4 has no copy, so it is no singleton, but its frequency of 0 is within 0.001. The other two,
    // at 0.0022 and 0.025, fit neither.
    EXPECT_EQ(data.in_bins, (std::vector<uint8_t>{1, 0, 0, 1}));
    plan.bins.push_back({"0.0001", 0.0001f, false});
    // Only the added bin is named: 0.001 is above 1/1200, and the singleton bin gets no warning
    // although its bound is 0.
    const std::vector<std::string> w = empty_bin_warnings(plan, 300);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], "bin 0.0001 can hold no variant of this study: one parental copy among 300 "
                    "trios is a frequency of 0.000833, above the bin's 9.99999975e-05");
}

TEST(PlanBins, TheSingletonBinStandsAnywhereOnceAndTheBoundsRiseAroundIt)
{
    struct Case {
        const char* text;
        const char* error;  // empty: read
    };
    // In the last case the rise is checked across the singleton: 0.005 is compared with 0.01, the
    // last numeric bound before it.
    const Case cases[] = {
        {"0.001,singleton,0.01,0.05,0.1,0.5", ""},
        {"singleton", ""},
        {"singleton,0.01,singleton", "--aaf-bins: 'singleton' given twice"},
        {"0.01,singleton,0.005", "--aaf-bins: the bounds must rise ('0.005' after '0.01')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<AafBin> bins;
        Error err;
        // An empty expected error means the parse must succeed, and the message must then stay
        // empty as well.
        EXPECT_EQ(parse_aaf_bins(c.text, bins, err), *c.error == '\0');
        EXPECT_EQ(err.text, *c.error ? std::string(c.error) : std::string());
    }
}

TEST(PlanBins, ASingletonOf300TriosLandsInTheSmallestBinAndTheSingletonBin)
{
    ScratchDir d;
    const int trios = 300;
    // 1 copy (1/1200), 2 (1/600), 10 (1/120), 30 (1/40).
    d.file("s.vcf", bins_vcf(trios, {1, 2, 10, 30}));
    d.file("s.ped", bins_ped(trios));
    d.file("anno.txt", "v1 G lof\nv2 G lof\nv3 G lof\nv4 G lof\n");
    d.file("sets.txt", "G chr1 100 v1,v2,v3,v4\n");
    d.file("masks.txt", "M lof\n");
    const ProgramResult p = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", "s.vcf", "--ped", "s.ped", "--anno-file", "anno.txt", "--set-list", "sets.txt",
         "--mask-def", "masks.txt", "--aaf-bins", "0.0001,0.001,singleton,0.01", "--out", "s"},
        d.path);
    // The second program reads the study directory s written here, so a failure has to end the
    // test.
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_NE(read_file(d.path + "/s/tests.txt").find("bin singleton singleton\n"),
              std::string::npos);
    EXPECT_NE(p.out.find("    mask M: 1 category\n    bin 0.0001: parental allele frequency at "
                         "most 9.99999975e-05\n    bin 0.001: parental allele frequency at most "
                         "0.00100000005\n    bin singleton: exactly one parental copy\n"),
              std::string::npos)
        << p.out;
    const ProgramResult r = run_program(
        ORVANE_BIN, {"--study", "s", "--out", "o", "--n-perm", "20", "--min-variants", "1"},
        d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole error stream is compared, so a second warning, for instance for the singleton bin,
    // would fail the test.
    EXPECT_EQ(r.err, "orvane: warning: bin 0.0001 can hold no variant of this study: one "
                     "parental copy among 300 trios is a frequency of 0.000833, above the "
                     "bin's 9.99999975e-05\n");
    std::map<std::string, std::string> selected;  // test -> n_selected of its vc line
    // The lambda runs once, and the vector it returns lives until the loop ends.
    for (const std::string& line : [&] {
             std::vector<std::string> v;
             std::istringstream in(read_file(d.path + "/o/tests.tsv"));
             for (std::string l; std::getline(in, l);)
                 v.push_back(l);
             return v;
         }()) {
        const std::vector<std::string> f = fields(line);
        // The size check above protects index 6, and the test on field 4 drops lines of other
        // kinds. A repeated test name would overwrite the earlier entry.
        if (f.size() > 6 && f[4] == "vc")
            selected[f[3]] = f[6];
    }
    // Numeric bins are cumulative: 0.01 takes 1/1200, 2/1200 and 10/1200 (0.00833) but not 30/1200
    // (0.025), hence 3. The 0.0001 bin must still have its line, with 0 selected, and a test
    // beyond these four would break the equality.
    EXPECT_EQ(selected, (std::map<std::string, std::string>{{"G.M.0.0001", "0"},
                                                            {"G.M.0.001", "1"},
                                                            {"G.M.singleton", "1"},
                                                            {"G.M.0.01", "3"}}));
}

} // namespace
