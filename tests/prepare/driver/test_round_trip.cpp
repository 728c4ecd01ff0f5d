// From the simulator's study files, made into BCF, bgzipped VCF and a PLINK
// set by the real tools with the sample columns shuffled and unrelated
// samples added, orvane-prepare must give back the simulator's own inputs:
// orvane then writes the same result file and Mendelian report.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

// These names are the prefixes run_orvane passes, "res_" and "men_", followed by its arguments
// 0.05, 0.05 and 0, the first two printed with six decimals. Change the arguments there and both
// names must follow.
const char* const result_name = "res_0.050000_0.050000_0.txt";
const char* const report_name = "men_0.050000_0.050000_0.txt";

struct OrvaneOut {
    std::string result, report;
};

// Runs orvane on one set of inputs and reads back both files it wrote under dir. A second run in
// the same dir uses the same file names, so the texts are returned as strings rather than paths.
OrvaneOut run_orvane(const std::string& dir, const std::string& ped, const std::string& pass,
                     const std::string& regions, const std::string& weights)
{
    // The seed is fixed so that two runs on equal inputs draw the same random numbers; without it
    // the results could not be compared byte for byte.
    const ProgramResult r =
        run_program(ORVANE_BIN,
                    {ped, pass, regions, weights, dir + "/res_", dir + "/men_", "40", "0.05",
                     "0.05", "0", "1"},
                    dir, {{"GSL_RNG_SEED", "3"}, {"GSL_RNG_TYPE", ""}});
    // EXPECT, not ASSERT: a gtest ASSERT returns without a value, which a function returning
    // OrvaneOut cannot do.
    EXPECT_EQ(r.status, 0) << r.err;
    return {read_file(dir + "/" + result_name), read_file(dir + "/" + report_name)};
}

// The VCF header's sample names in a fixed shuffled order.
std::vector<std::string> shuffled_samples(const std::string& vcf)
{
    std::istringstream in(read_file(vcf));
    std::string line;
    while (std::getline(in, line) && line.rfind("#CHROM", 0) != 0) {
    }
    std::istringstream cols(line);
    std::vector<std::string> names;
    for (std::string c; std::getline(cols, c, '\t');)
        names.push_back(c);
    // A VCF header has nine fixed columns, CHROM to FORMAT, before the first sample name.
    names.erase(names.begin(), names.begin() + 9);
    // A fixed permutation: stride through the list.
    std::vector<std::string> out;
    const size_t n = names.size();
    size_t stride = 7;
    // The walk reaches each name once only if the stride shares no factor with n. For the 275
    // samples of this test 275 % 7 is 2, so the stride stays 7 and the order begins 3, 10, 17.
    while (n % stride == 0)
        ++stride;
    for (size_t i = 0, k = 3 % n; i < n; ++i, k = (k + stride) % n)
        out.push_back(names[k]);
    return out;
}

TEST(StudyRoundTrip, EveryFormatGivesTheSimulatorsInputsBack)
{
    // A missing tool fails the test here, before any work, rather than as an obscure shell error
    // later.
    for (const char* t : {"bcftools", "plink1.9"})
        ASSERT_FALSE(find_tool(t).empty()) << t << " not found on PATH (tools/setup installs it)";
    ScratchDir tmp;
    const std::string sim = tmp.path + "/sim";
    const ProgramResult s = run_program(
        ORVANE_SIMULATE_BIN,
        {"--vcf", "--unrelated", "5", "--trios", "90", "--variants", "500", "--regions", "30",
         "--seed", "11", "--missing-rate", "0.01", "--common-rate", "0.2", sim},
        tmp.path);
    ASSERT_EQ(s.status, 0) << s.err;

    std::string order;
    const std::vector<std::string> samples = shuffled_samples(sim + "/study.vcf");
    // Three members for each of 90 trios plus 5 unrelated samples, 275 names in all.
    ASSERT_EQ(samples.size(), 3u * 90 + 5);
    for (const std::string& n : samples)
        order += n + "\n";
    write_file(sim + "/order.txt", order);
    // The -S option writes the columns in the order of order.txt, and the PLINK set inherits it
    // from study.vcf.gz. Without --keep-allele-order plink1.9 may swap the alleles by frequency;
    // --double-id uses the whole sample name as both family and individual ID, underscore
    // included.
    const ProgramResult made = shell(
        "bcftools view -S order.txt -Ob -o study.bcf study.vcf && "
        "bcftools view -S order.txt -Oz -o study.vcf.gz study.vcf && "
        "plink1.9 --vcf study.vcf.gz --keep-allele-order --double-id --make-bed --out set "
        ">plink.log 2>&1",
        sim);
    ASSERT_EQ(made.status, 0) << made.err << read_file(sim + "/plink.log");
    // A name with an underscore must come through plink1.9 whole, or the PED file's IDs would
    // match no sample.
    ASSERT_NE(read_file(sim + "/set.fam").find("FAM1_3"), std::string::npos);

    // The baseline: orvane on the simulator's own files, which prepare never touched.
    const OrvaneOut expected = run_orvane(sim, sim + "/pedigree.txt", sim + "/pass.txt",
                                          sim + "/regions.txt", sim + "/weights.txt");
    // Two empty results would compare equal further down, so an empty baseline has to stop the
    // test.
    ASSERT_FALSE(expected.result.empty());
    // A PLINK set has no FILTER column: every variant passes.
    std::string all_pass;
    // One line for each variant; the 500 is the --variants value given to the simulator above.
    for (size_t q = 0; q < 500; ++q)
        all_pass += "1\n";
    write_file(sim + "/all_pass.txt", all_pass);
    const OrvaneOut expected_plink = run_orvane(sim, sim + "/pedigree.txt", sim + "/all_pass.txt",
                                                sim + "/regions.txt", sim + "/weights.txt");

    struct Case {
        const char* name;
        std::vector<std::string> input;
        // Selects the all-pass baseline, expects the note on the "chr" prefix, and drops the
        // comparison of pass.txt.
        bool plink;
    };
    const Case cases[] = {
        {"vcf", {"--vcf", "study.vcf"}, false},
        {"bcf", {"--vcf", "study.bcf"}, false},
        {"vcf_gz", {"--vcf", "study.vcf.gz", "--threads", "2"}, false},
        {"plink", {"--bfile", "set"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = sim + "/out_" + c.name;
        std::vector<std::string> args = c.input;
        args.insert(args.end(),
                    {"--ped", "study.ped", "--genes", "genes.bed", "--mask", "mask.txt"});
        // A copy, because args is used again below for the run without --text.
        std::vector<std::string> text_args = args;
        text_args.insert(text_args.end(), {"--text", "--out", out});
        const ProgramResult p = run_program(ORVANE_PREPARE_BIN, text_args, sim);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(p.out, read_file(out + "/summary.txt"));
        // The 270 samples used and the 5 ignored add up to the 275 columns.
        EXPECT_NE(p.out.find("trios kept: 90 (270 genotype samples used)"), std::string::npos)
            << p.out;
        EXPECT_NE(p.out.find("genotype samples outside the kept trios, ignored: 5"),
                  std::string::npos);
        EXPECT_NE(p.out.find("mask.txt: "), std::string::npos);
        EXPECT_NE(p.out.find(", 0 matching no variant"), std::string::npos) << p.out;
        // The PLINK set spells chromosomes "1", the gene file "chr1".
        EXPECT_EQ(p.out.find("leading \"chr\" ignored") != std::string::npos, c.plink) << p.out;
        // The sample columns were shuffled, so equal bytes here show that the order of the trios
        // does not come from the genotype file.
        EXPECT_EQ(read_file(out + "/pedigree.txt"), read_file(sim + "/pedigree.txt"));
        EXPECT_EQ(read_file(out + "/regions.txt"), read_file(sim + "/regions.txt"));
        if (!c.plink) {
            EXPECT_EQ(read_file(out + "/pass.txt"), read_file(sim + "/pass.txt"));
        }
        const OrvaneOut got = run_orvane(out, out + "/pedigree.txt", out + "/pass.txt",
                                         out + "/regions.txt", out + "/weights.txt");
        const OrvaneOut& want = c.plink ? expected_plink : expected;
        EXPECT_EQ(got.result, want.result);
        EXPECT_EQ(got.report, want.report);

        // The store, prepare's default, in place of the text: the same bytes.
        const std::string store_out = out + "_store";
        // args still lacks --text, so this run writes the store.
        args.insert(args.end(), {"--out", store_out});
        const ProgramResult ps = run_program(ORVANE_PREPARE_BIN, args, sim);
        ASSERT_EQ(ps.status, 0) << ps.err;
        EXPECT_FALSE(file_exists(store_out + "/pedigree.txt"));
        // trios.orv takes the place of pedigree.txt as orvane's first argument; the other three
        // files have the same names as in the text run.
        const OrvaneOut from_store =
            run_orvane(store_out, store_out + "/trios.orv", store_out + "/pass.txt",
                       store_out + "/regions.txt", store_out + "/weights.txt");
        EXPECT_EQ(from_store.result, want.result);
        EXPECT_EQ(from_store.report, want.report);
    }
}

} // namespace
