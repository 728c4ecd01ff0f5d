// orvane-prepare on a study with X: males coded 0 or 1 outside the PARs,
// heterozygous male calls counted, and the X rules applied to what it
// writes give plink1.9's sex-aware Mendelian error counts per variant.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/read/chrom_kind.h"
#include "prepare/study_tools.h"
#include "support/program_run.h"
#include "core/xchrom/x_check.h"
#include "core/xchrom/x_study.h"
#include "core/xchrom/x_trio.h"

namespace {

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct Person {
    uint8_t sex = sex_unknown;
    std::vector<int32_t> codes;
};

// The trios of a prepared pedigree.txt: offspring, first, second parent.
std::vector<std::array<Person, 3>> read_trios(const std::string& text)
{
    std::vector<std::array<Person, 3>> trios;
    std::istringstream in(text);
    int k = 0;
    for (std::string line; std::getline(in, line); ++k) {
        const std::vector<std::string> w = split_words(line);
        if (k % 3 == 0)
            trios.emplace_back();
        Person& p = trios.back()[static_cast<size_t>(k % 3)];
        p.sex = ped_sex_of(w.at(4).c_str());
        for (size_t i = 6; i < w.size(); ++i)
            p.codes.push_back(std::stoi(w[i]));
    }
    return trios;
}

struct VariantLine {
    std::string chrom, id;
    int64_t pos = 0;
};

std::vector<VariantLine> read_variants(const std::string& text)
{
    std::vector<VariantLine> v;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> w = split_words(line);
        v.push_back({w.at(1), w.at(3), std::stoll(w.at(2))});
    }
    return v;
}

// plink's .lmendel: SNP -> N.
std::map<std::string, int> read_lmendel(const std::string& text)
{
    std::map<std::string, int> n;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const std::vector<std::string> w = split_words(line);
        if (w.size() >= 3)
            n[w[1]] = std::stoi(w[2]);
    }
    return n;
}

} // namespace

TEST(XPrepare, MalesCodedByAlleleAndErrorsAsPlinkCountsThem)
{
    ASSERT_FALSE(find_tool("plink1.9").empty()) << "plink1.9 not found (tools/setup installs it)";
    const XStudy st = make_x_study(XStudyShape{});
    ScratchDir d;
    d.file("study.vcf", st.vcf);
    d.file("study.ped", st.ped);
    d.file("genes.bed", st.genes);
    d.file("trios.fam", st.fam);
    const ProgramResult p = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", "study.vcf", "--ped", "study.ped", "--genes", "genes.bed", "--out", "out",
         "--text"},
        d.path);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.out, "variants on X outside the pseudo-autosomal regions: " +
                               std::to_string(st.x_variants) + " "))
        << p.out;
    EXPECT_TRUE(has(p.out, "a male's heterozygous call on X outside the pseudo-autosomal "
                           "regions: " +
                           std::to_string(st.het_male_calls) + "\n"))
        << p.out;
    EXPECT_GT(st.het_male_calls, 0);
    EXPECT_TRUE(has(p.out, "calls set to 9, not diploid: 0\n")) << p.out;
    EXPECT_TRUE(has(p.out, "or the offspring's sex unknown): 0\n")) << p.out;

    // plink: the VCF as a binary set, the families and sexes in its .fam.
    const ProgramResult made = shell(
        "set -e; plink1.9 --vcf study.vcf --keep-allele-order --double-id --make-bed --out s "
        ">s.log 2>&1; cp trios.fam s.fam; plink1.9 --bfile s --mendel --out s >m.log 2>&1",
        d.path);
    ASSERT_EQ(made.status, 0) << made.err << read_file(d.path + "/s.log")
                              << read_file(d.path + "/m.log");
    const std::map<std::string, int> plink = read_lmendel(read_file(d.path + "/s.lmendel"));

    // orvane's Mendelian report from the store the default preparation writes.
    const ProgramResult stored = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", "study.vcf", "--ped", "study.ped", "--genes", "genes.bed", "--out", "st"},
        d.path);
    ASSERT_EQ(stored.status, 0) << stored.err;
    const ProgramResult o = run_program(
        ORVANE_BIN,
        {"st/trios.orv", "st/pass.txt", "st/regions.txt", "st/weights.txt", "st/res_", "st/men_",
         "10", "0.5", "1", "0", "1"},
        d.path, {{"GSL_RNG_SEED", "5"}, {"GSL_RNG_TYPE", ""}});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<int> reported;
    {
        std::istringstream rep(read_file(d.path + "/st/men_0.500000_1.000000_0.txt"));
        for (std::string line; std::getline(rep, line);)
            reported.push_back(std::stoi(split_words(line).at(5)));
    }
    // Every region is tested, GENE_X1 and GENE_X2 among them.
    EXPECT_EQ(read_file(d.path + "/st/regions.txt").find("GENE_X2") != std::string::npos, true);

    const auto trios = read_trios(read_file(d.path + "/out/pedigree.txt"));
    const std::vector<VariantLine> vars = read_variants(read_file(d.path + "/out/variants.txt"));
    ASSERT_EQ(trios.size(), 60u);
    int x_seen = 0, errors_seen = 0;
    for (size_t q = 0; q < vars.size(); ++q) {
        if (chrom_kind(vars[q].chrom, vars[q].pos, GenomeBuild::grch38) != ChromKind::x)
            continue;
        ++x_seen;
        int errors = 0;
        for (const auto& t : trios) {
            // A male's code outside the PARs is his allele count.
            for (const Person& member : t) {
                if (member.sex == sex_male) {
                    EXPECT_TRUE(member.codes[q] <= 1 || member.codes[q] == 9) << vars[q].id;
                }
            }
            const XTrio who = x_trio(t[0].sex, t[1].sex, t[2].sex);
            const XTrioOutcome r = x_trio_outcome(who, t[0].codes[q], t[1].codes[q], t[2].codes[q]);
            EXPECT_NE(r.check, XTrioCheck::outside) << vars[q].id;
            errors += r.check == XTrioCheck::error;
        }
        ASSERT_TRUE(plink.count(vars[q].id)) << vars[q].id;
        EXPECT_EQ(errors, plink.at(vars[q].id)) << vars[q].id;
        ASSERT_LT(q, reported.size());
        EXPECT_EQ(reported[q], plink.at(vars[q].id)) << vars[q].id;
        errors_seen += errors;
    }
    EXPECT_EQ(x_seen, st.x_variants);
    EXPECT_GT(errors_seen, st.x_variants / 2);  // the rules were exercised
}

// The simulator's X study, as a VCF with haploid males, comes back from
// orvane-prepare as the trio file the simulator wrote: the same codes.
TEST(XPrepare, SimulatedXStudyRoundTrips)
{
    ScratchDir d;
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN,
        {"--trios", "40", "--variants", "90", "--regions", "8", "--x-variants", "50", "--vcf",
         "--error-rate", "0.05", "--missing-rate", "0.02", "--common-rate", "0.3", "sim"},
        d.path);
    ASSERT_EQ(sim.status, 0) << sim.err;
    const ProgramResult p = run_program(ORVANE_PREPARE_BIN,
                                        {"--vcf", "sim/study.vcf", "--ped", "sim/study.ped",
                                         "--genes", "sim/genes.bed", "--out", "out", "--text"},
                                        d.path);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(read_file(d.path + "/out/pedigree.txt"), read_file(d.path + "/sim/pedigree.txt"));
    EXPECT_TRUE(has(p.out, "variants on X outside the pseudo-autosomal regions: 50 ")) << p.out;
    EXPECT_TRUE(has(p.out, "calls set to 9, not diploid: 0\n")) << p.out;
}

// An offspring of unknown sex: its trio is counted as not tested on X.
TEST(XPrepare, TrioWithoutKnownSexesCounted)
{
    XStudyShape shape;
    shape.unknown_sex = true;
    const XStudy st = make_x_study(shape);
    ScratchDir d;
    d.file("study.vcf", st.vcf);
    d.file("study.ped", st.ped);
    d.file("genes.bed", st.genes);
    const ProgramResult p = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", "study.vcf", "--ped", "study.ped", "--genes", "genes.bed", "--out", "out"},
        d.path);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.out, "or the offspring's sex unknown): 1; first: o60\n")) << p.out;
}

// --count minor on X: a male counts one chromosome, and his code flips
// to 1 - c (a female's to 2 - c).
TEST(XPrepare, MinorAlleleCountsOneChromosomePerMale)
{
    ScratchDir d;
    // v1: parents' ALT 1+2+0+1 = 4 of 6 chromosomes: REF counted. v2:
    // fathers 1 and 1, mothers 0/0 and 0/1: ALT 3 of 6, a tie (ALT kept),
    // where two chromosomes per father would make it 3 of 8.
    d.file("x.vcf",
           "##fileformat=VCFv4.2\n##contig=<ID=chrX>\n"
           "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
           "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tf1\tm1\to1\tf2\tm2\to2\n"
           "chrX\t5000000\tv1\tA\tG\t.\tPASS\t.\tGT\t1\t1/1\t1\t0\t0/1\t0/1\n"
           "chrX\t5000100\tv2\tA\tG\t.\tPASS\t.\tGT\t1\t0/0\t0\t1\t0/1\t1/1\n");
    d.file("x.ped", "F1 f1 0 0 1 -9\nF1 m1 0 0 2 -9\nF1 o1 f1 m1 1 1.5\n"
                    "F2 f2 0 0 1 -9\nF2 m2 0 0 2 -9\nF2 o2 f2 m2 2 0.5\n");
    d.file("g.bed", "chrX\t4000000\t6000000\tGX\n");
    const ProgramResult p = run_program(ORVANE_PREPARE_BIN,
                                        {"--vcf", "x.vcf", "--ped", "x.ped", "--genes", "g.bed",
                                         "--count", "minor", "--text", "--out", "out"},
                                        d.path);
    ASSERT_EQ(p.status, 0) << p.err;
    // v1 flipped: son 1 -> 0, fathers 1 -> 0 and 0 -> 1, daughter 0/1 -> 1.
    const std::string ped = read_file(d.path + "/out/pedigree.txt");
    EXPECT_EQ(ped, "F1 o1 f1 m1 1 1.5 0 0\n"
                   "F1 f1 0 0 1 -9 0 1\n"
                   "F1 m1 0 0 2 -9 0 0\n"
                   "F2 o2 f2 m2 2 0.5 1 2\n"
                   "F2 f2 0 0 1 -9 1 1\n"
                   "F2 m2 0 0 2 -9 1 1\n");
    EXPECT_TRUE(has(p.out, "the other allele for 1 variants, ALT on a tie for 1")) << p.out;
}
