// A study of sibling families from its own files: what the summary counts,
// the parental count once per family against plink 1.9's founder count,
// and orvane --study flipping families with the same bytes on any thread
// count, shard split and the reference loops, for the region run and the
// plan of many tests; --flip-unit trio is the text twin's run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/store_reader.h"
#include "prepare/study_tools.h"
#include "support/family_study.h"
#include "support/program_run.h"

namespace {

ProgramResult prepare(const ScratchDir& d, const std::string& out,
                      const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args = {"--vcf", "study.vcf", "--ped", "study.ped", "--out", out};
    if (extra.empty())
        args.insert(args.end(), {"--genes", "genes.bed"});
    args.insert(args.end(), extra.begin(), extra.end());
    return run_program(ORVANE_PREPARE_BIN, args, d.path);
}

const std::vector<std::string> plan_files = {"--set-list", "sets.txt", "--anno-file", "anno.txt",
                                             "--mask-def", "masks.txt", "--aaf-bins", "0.02,0.05"};

ProgramResult orvane(const ScratchDir& d, std::vector<std::string> args)
{
    return run_program(ORVANE_BIN, args, d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
}

const char* const result_name = "/result_0.050000_0.050000_0.txt";

// The run's result file and table, or its tests.tsv.
std::string outputs(const ScratchDir& d, const std::string& out, bool plan)
{
    if (plan)
        return read_file(d.path + "/" + out + "/tests.tsv");
    // The table without its run fingerprint line, which names the study.
    const std::string table = read_file(d.path + "/" + out + "/table.txt");
    return read_file(d.path + "/" + out + result_name) + "--\n" +
           table.substr(table.rfind("# orvane run ", 0) == 0 ? table.find('\n') + 1 : 0);
}

TEST(FamilyStudy, SummaryCountsFamiliesHalfSiblingsAndThreeGenerations)
{
    ScratchDir d;
    const FamilyStudyCounts c = write_family_study(d, FamilyStudyShape{});
    const ProgramResult p = prepare(d, "s");
    ASSERT_EQ(p.status, 0) << p.err;
    const std::string summary = read_file(d.path + "/s/summary.txt");
    std::string by;
    for (int k = 1; k <= 4; ++k)
        if (c.by_children[k] > 0)
            by += (by.empty() ? "" : ", ") + std::to_string(c.by_children[k]) + " with " +
                  std::to_string(k) + (k == 1 ? " child" : " children");
    const int families = c.by_children[1] + c.by_children[2] + c.by_children[3] + c.by_children[4];
    ASSERT_GT(c.trios_in_multi, 0);
    EXPECT_NE(summary.find("families (trios of one parent pair): " + std::to_string(families) +
                           ": " + by + "; trios in families of two or more children: " +
                           std::to_string(c.trios_in_multi)),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("half-sibling pairs (one parent shared, different families): " +
                           std::to_string(c.half_sib_pairs) + "\n"),
              std::string::npos);
    EXPECT_NE(summary.find("three generations; their trios stay separate families): 1\n"),
              std::string::npos);
    EXPECT_NE(p.out.find("families (trios of one parent pair): "), std::string::npos);
}

TEST(FamilyStudy, TheParentalCountPerFamilyIsPlinksFounderCount)
{
    const std::string plink = find_tool("plink1.9");
    ASSERT_FALSE(plink.empty()) << "plink1.9 not found (tools/setup installs it)";
    ScratchDir d;
    FamilyStudyShape shape;
    shape.half_sibs = shape.three_generations = false;  // every parent a founder of one family
    write_family_study(d, shape);
    ASSERT_EQ(prepare(d, "s").status, 0);
    const ProgramResult bed = run_program(
        plink, {"--vcf", "study.vcf", "--double-id", "--keep-allele-order", "--make-bed", "--out",
                "pl"},
        d.path);
    ASSERT_EQ(bed.status, 0) << bed.out;
    // The pedigree in the VCF's sample order, as the .fam.
    d.file("pl.fam", read_file(d.path + "/study.ped"));
    const ProgramResult freq = run_program(
        plink, {"--bfile", "pl", "--keep-allele-order", "--freq", "counts", "--out", "fr"},
        d.path);
    ASSERT_EQ(freq.status, 0) << freq.out;
    StoreFile s;
    Error err;
    ASSERT_TRUE(open_store(d.path + "/s/trios.orv", s, err)) << err.text;
    std::istringstream in(read_file(d.path + "/fr.frq.counts"));
    std::string line;
    std::getline(in, line);  // CHR SNP A1 A2 C1 C2 G0
    size_t q = 0, differ = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string chr, snp, a1, a2;
        long c1 = 0;
        f >> chr >> snp >> a1 >> a2 >> c1;
        ASSERT_EQ(a1, "C") << line;  // the ALT allele, counted by prepare
        ASSERT_LT(q, s.counts[count_family_parents].size());
        EXPECT_EQ(s.counts[count_family_parents][q], c1) << snp;
        differ += s.counts[count_parents][q] != c1;
        ++q;
    }
    EXPECT_EQ(q, s.counts[count_family_parents].size());
    EXPECT_GT(differ, 0u);  // the trio rule counts a parent once per child
}

TEST(FamilyStudy, FamilyFlipsGiveTheSameBytesOnEveryPathTrioFlipsTheTextTwins)
{
    ScratchDir d;
    write_family_study(d, FamilyStudyShape{});
    ASSERT_EQ(prepare(d, "s").status, 0);
    ASSERT_EQ(prepare(d, "t", {"--genes", "genes.bed", "--text"}).status, 0);
    ASSERT_EQ(prepare(d, "p", plan_files).status, 0);
    for (const bool plan : {false, true}) {
        SCOPED_TRACE(plan ? "plan" : "regions");
        const std::string dir = plan ? "p" : "s";
        const std::string tag = plan ? "p_" : "s_";
        // A plan takes its bounds from its bins; the regions run one statistic.
        std::vector<std::string> common = {"--study", dir, "--n-perm", "96"};
        if (!plan)
            common.insert(common.end(), {"--maf", "0.05", "--statistic", "vc"});
        auto run = [&](const std::string& out, std::vector<std::string> extra) {
            std::vector<std::string> a = common;
            a.insert(a.end(), {"--out", tag + out});
            a.insert(a.end(), extra.begin(), extra.end());
            const ProgramResult r = orvane(d, a);
            EXPECT_EQ(r.status, 0) << r.err;
            return outputs(d, tag + out, plan);
        };
        const std::string one = run("one", {"--threads", "1"});
        ASSERT_NE(one.find("tested"), std::string::npos);
        EXPECT_EQ(run("four", {"--threads", "4"}), one);
        EXPECT_EQ(run("plain", {"--plain"}), one);
        EXPECT_EQ(run("named", {"--flip-unit", "family", "--threads", "3"}), one);
        // Shards joined in order.
        std::string joined;
        for (int k = 1; k <= 3; ++k) {
            run("parts", {"--shard", std::to_string(k) + "/3", "--threads", "2"});
            const std::string part = ".part-" + std::to_string(k) + "-of-3";
            joined += plan ? read_file(d.path + "/" + tag + "parts/tests" + part + ".tsv")
                           : read_file(d.path + "/" + tag + "parts/result_0.050000_0.050000_0" +
                                       part + ".txt");
        }
        const std::string whole = plan ? one : read_file(d.path + "/" + tag + "one" + result_name);
        EXPECT_EQ(joined, whole);
        const std::string trio = run("trio", {"--flip-unit", "trio"});
        EXPECT_NE(trio, one);
        if (!plan) {
            // The eleven-argument form flips trios unless told otherwise.
            std::filesystem::create_directories(d.path + "/eleven");
            const ProgramResult e = orvane(
                d, {"--pvalues", "s/trios.orv", "s/pass.txt", "s/regions.txt", "s/weights.txt",
                    "eleven/result_", "eleven/mendel_", "96", "0.05", "0.05", "0", "2"});
            ASSERT_EQ(e.status, 0) << e.err;
            EXPECT_EQ(read_file(d.path + "/eleven" + result_name),
                      read_file(d.path + "/s_trio" + result_name));
            // pedigree.txt knows no families: its run is the store's trio run.
            common[1] = "t";
            EXPECT_EQ(run("text", {}), trio);
        }
    }
    EXPECT_EQ(orvane(d, {"--study", "s", "--out", "x", "--flip-unit", "sibs"}).err,
              "orvane: error: --flip-unit: 'sibs' is not family or trio\n");
}

// A study whose families all have one child: families and trios give the
// same bytes.
TEST(FamilyStudy, OneChildFamiliesGiveTheTrioRunsBytes)
{
    ScratchDir d;
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN, {"--trios", "60", "--variants", "200", "--regions", "8", "--vcf", "sim"},
        d.path);
    ASSERT_EQ(sim.status, 0) << sim.err;
    ASSERT_EQ(run_program(ORVANE_PREPARE_BIN, {"--vcf", "sim/study.vcf", "--ped", "sim/study.ped",
                                               "--genes", "sim/genes.bed", "--out", "s"},
                          d.path)
                  .status,
              0);
    std::string first;
    for (const char* unit : {"family", "trio"}) {
        ASSERT_EQ(orvane(d, {"--study", "s", "--out", unit, "--n-perm", "64", "--flip-unit", unit,
                             "--statistic", "vc"})
                      .status,
                  0);
        const std::string out = read_file(d.path + "/" + unit + "/result_0.010000_0.050000_0.txt");
        if (first.empty())
            first = out;
        EXPECT_EQ(out, first);
    }
    EXPECT_NE(first, "");
}

} // namespace
