// A study with records on X (haploid fathers and sons outside the PARs),
// in both PARs, on Y and on MT, as a VCF and as PLINK sets made from it by
// plink1.9 (codes 23-26 and their spellings): the regions outside the
// diploid model are left out and counted, those in a PAR are tested like
// an autosome's, and orvane writes no undefined line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

constexpr int n_trios = 40;

struct Lcg {
    uint64_t s;
    bool coin(uint32_t per_mille)
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return ((s >> 33) % 1000) < per_mille;
    }
};

enum class Inherit { diploid, x, y, mt };

// Samples f<t> m<t> o<t>; offspring of odd t are sons.
std::string sex_vcf()
{
    std::string v = "##fileformat=VCFv4.2\n";
    for (const char* c : {"chr1", "chrX", "chrY", "chrM"})
        v += std::string("##contig=<ID=") + c + ">\n";
    v += "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
         "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (int t = 1; t <= n_trios; ++t)
        for (char r : {'f', 'm', 'o'}) {
            v += '\t';
            v += r;
            v += std::to_string(t);
        }
    v += '\n';
    struct Block {
        const char* chrom;
        int64_t first, step;
        int count;
        Inherit how;
    };
    // PAR1 is 10001-2781479 in GRCh38 and 60001-2699520 in GRCh37; PAR2
    // 155701383-156030895 in GRCh38 only.
    const Block blocks[] = {
        {"chr1", 1000, 1000, 6, Inherit::diploid},
        {"chrX", 70000, 10000, 6, Inherit::diploid},
        {"chrX", 5000000, 100000, 6, Inherit::x},
        {"chrX", 155800000, 10000, 5, Inherit::diploid},
        {"chrY", 3000000, 10000, 3, Inherit::y},
        {"chrM", 100, 100, 3, Inherit::mt},
    };
    Lcg rng{7};
    auto a = [&] { return rng.coin(200) ? 1 : 0; };
    // A call: one allele, two, or missing (-1).
    auto call = [&v](int x, int y = -2) {
        v += '\t';
        v += x < 0 ? '.' : static_cast<char>('0' + x);
        if (y > -2) {
            v += '/';
            v += static_cast<char>('0' + y);
        }
    };
    for (const Block& b : blocks)
        for (int i = 0; i < b.count; ++i) {
            v += b.chrom;
            v += '\t';
            v += std::to_string(b.first + i * b.step);
            v += "\t.\tA\tG\t.\tPASS\t.\tGT";
            for (int t = 1; t <= n_trios; ++t) {
                const bool son = t % 2 == 1;
                const int f1 = a(), f2 = a(), m1 = a(), m2 = a();
                const int from_f = rng.coin(500) ? f1 : f2, from_m = rng.coin(500) ? m1 : m2;
                switch (b.how) {
                case Inherit::diploid:
                    call(f1, f2), call(m1, m2), call(from_f, from_m);
                    break;
                case Inherit::x:
                    call(f1), call(m1, m2);
                    son ? call(from_m) : call(f1, from_m);
                    break;
                case Inherit::y:
                    call(f1), call(-1), call(son ? f1 : -1);
                    break;
                case Inherit::mt:
                    call(f1), call(m1), call(m1);
                    break;
                }
            }
            v += '\n';
        }
    return v;
}

std::string sex_ped()
{
    std::string p;
    for (int t = 1; t <= n_trios; ++t) {
        const std::string n = std::to_string(t);
        p += "F" + n + " f" + n + " 0 0 1 -9\nF" + n + " m" + n + " 0 0 2 -9\n";
        p += "F" + n + " o" + n + " f" + n + " m" + n + (t % 2 ? " 1 " : " 2 ") +
             (t % 3 ? "2" : "1") + "\n";
    }
    return p;
}

const char* const sex_genes = "chr1\t0\t10000\tGENE_AUTO\n"
                              "chrX\t60000\t200000\tGENE_PAR1\n"
                              "chrX\t4000000\t6000000\tGENE_X\n"
                              "chrY\t0\t4000000\tGENE_Y\n"
                              "chrM\t0\t1000\tGENE_MT\n"
                              "chrX\t155700000\t156000000\tGENE_PAR2\n";

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string x; in >> x;)
        w.push_back(x);
    return w;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(StudySexChromosomes, LeftOutCountedAndParTestedInVcfAndPlink)
{
    ASSERT_FALSE(find_tool("plink1.9").empty()) << "plink1.9 not found (tools/setup installs it)";
    ScratchDir d;
    d.file("study.vcf", sex_vcf());
    d.file("study.ped", sex_ped());
    d.file("genes.bed", sex_genes);
    // Numeric codes with X's PARs split off as 25 (XY); chr-prefixed codes;
    // letters; and X kept whole as 23.
    const ProgramResult made = shell(
        "set -e; for s in 'num --output-chr 26' 'chr --output-chr chr26' 'mt --output-chr MT'; do "
        "  set -- $s; plink1.9 --vcf study.vcf --keep-allele-order --double-id --split-x b38 "
        "  no-fail $2 $3 --make-bed --out $1 >$1.log 2>&1; done; "
        "plink1.9 --vcf study.vcf --keep-allele-order --double-id --make-bed --out whole "
        ">whole.log 2>&1",
        d.path);
    ASSERT_EQ(made.status, 0) << made.err << read_file(d.path + "/num.log");
    ASSERT_TRUE(has(read_file(d.path + "/num.bim"), "\n25\t"));
    ASSERT_TRUE(has(read_file(d.path + "/chr.bim"), "\nchr26\t"));
    ASSERT_TRUE(has(read_file(d.path + "/mt.bim"), "\nXY\t"));
    ASSERT_TRUE(has(read_file(d.path + "/whole.bim"), "\n23\t"));

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* regions;  // names, in order
        const char* left_out;
        bool store = false;  // the store, with X's own model; else --text
    };
    const char* const all_par = "GENE_AUTO GENE_PAR1 GENE_PAR2";
    const char* const counted = "regions left out of regions.txt, outside the diploid "
                                "transmission model: 3 (1 on X outside the pseudo-autosomal "
                                "regions, where fathers and sons carry one X, tested from the "
                                "store only (without --text); 1 on Y; 1 on MT)";
    const Case cases[] = {
        {"vcf", {"--vcf", "study.vcf"}, all_par, counted},
        {"vcf_37", {"--vcf", "study.vcf", "--build", "37"}, "GENE_AUTO GENE_PAR1",
         "regions left out of regions.txt, outside the diploid transmission model: 4 (2 on X"},
        {"plink_25", {"--bfile", "num"}, all_par, counted},
        {"plink_chr25", {"--bfile", "chr"}, all_par, counted},
        {"plink_xy", {"--bfile", "mt"}, all_par, counted},
        {"plink_23", {"--bfile", "whole"}, all_par, counted},
        // From the store, X outside the PARs is tested with its own model.
        {"vcf_store", {"--vcf", "study.vcf"}, "GENE_AUTO GENE_PAR1 GENE_X GENE_PAR2",
         "regions left out of regions.txt, outside the transmission model: 2 (1 on Y; 1 on "
         "MT); regions on X outside the pseudo-autosomal regions are tested with their own "
         "model",
         true},
        {"plink_store", {"--bfile", "num"}, "GENE_AUTO GENE_PAR1 GENE_X GENE_PAR2",
         "outside the transmission model: 2 (1 on Y; 1 on MT)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = std::string("out_") + c.name;
        std::vector<std::string> args = c.args;
        if (!c.store)
            args.push_back("--text");
        args.insert(args.end(), {"--ped", "study.ped", "--genes", "genes.bed", "--out", out});
        const ProgramResult p = run_program(ORVANE_PREPARE_BIN, args, d.path);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_TRUE(has(p.out, c.left_out)) << p.out;
        EXPECT_TRUE(has(p.out, "genome build: GRCh3")) << p.out;
        EXPECT_TRUE(has(p.out, "skipped, no variant: 0")) << p.out;
        std::string names;
        std::istringstream regions(read_file(d.path + "/" + out + "/regions.txt"));
        for (std::string line; std::getline(regions, line);)
            names += (names.empty() ? "" : " ") + words(line).at(0);
        EXPECT_EQ(names, c.regions);

        const ProgramResult o = run_program(
            ORVANE_BIN,
            {"--pvalues", out + (c.store ? "/trios.orv" : "/pedigree.txt"), out + "/pass.txt", out + "/regions.txt",
             out + "/weights.txt", out + "/res_", out + "/men_", "200", "0.5", "1", "0", "1"},
            d.path, {{"GSL_RNG_SEED", "5"}, {"GSL_RNG_TYPE", ""}});
        ASSERT_EQ(o.status, 0) << o.err;
        std::istringstream result(read_file(d.path + "/" + out + "/res_0.500000_1.000000_0.txt"));
        int lines = 0;
        for (std::string line; std::getline(result, line); ++lines) {
            const std::vector<std::string> w = words(line);
            ASSERT_EQ(w.size(), 10u) << line;
            for (size_t col : {3u, 4u, 7u, 9u})
                EXPECT_TRUE(std::isfinite(std::strtod(w[col].c_str(), nullptr))) << line;
            EXPECT_GT(std::strtod(w[3].c_str(), nullptr), 0.0) << line;
        }
        EXPECT_EQ(lines, static_cast<int>(words(c.regions).size()));
    }
    // Haploid calls outside the PARs are counted as not diploid.
    EXPECT_TRUE(has(read_file(d.path + "/out_vcf/summary.txt"), "calls set to 9, not diploid: "));
}

// On Y outside its PARs a son's call is checked against his father's alone
// (haploid or homozygous calls alike), the mother's call is not diploid and
// plays no part, and a daughter's trio is no check. In the Mendelian report
// the variant has 4 complete trios (the sons with both calls) and 2 errors.
// Six trios (trio 5 a daughter) on chr1 and Y; phenotypes 1.5, or PED
// affection status with binary.
void write_y_study(const ScratchDir& d, bool binary)
{
    std::string vcf = "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n##contig=<ID=chrY>\n"
                      "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
                      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    std::string ped;
    for (int t = 1; t <= 6; ++t) {
        const std::string n = std::to_string(t);
        for (char r : {'f', 'm', 'o'})
            vcf += '\t' + std::string(1, r) + n;
        ped += "F" + n + " f" + n + " 0 0 1 -9\nF" + n + " m" + n + " 0 0 2 -9\nF" + n + " o" + n +
               " f" + n + " m" + n + (t == 5 ? " 2 " : " 1 ") +
               (binary ? (t % 2 ? "2\n" : "1\n") : "1.5\n");
    }
    vcf += "\nchr1\t1000\ta1\tA\tG\t.\tPASS\t.\tGT";
    for (int t = 1; t <= 6; ++t)
        vcf += "\t0/1\t0/0\t0/1";
    // Father, mother, offspring of trios 1 to 6 (trio 5 a daughter).
    vcf += "\nchrY\t5000000\ty1\tC\tT\t.\tPASS\t.\tGT"
           "\t1\t.\t1"         // son like his father
           "\t0\t.\t1"         // son unlike his father: error
           "\t1/1\t0/0\t0/0"   // diploid codes, unlike: error
           "\t1\t0/0\t1"       // the mother's call plays no part
           "\t1\t.\t0/0"       // a daughter: no check
           "\t.\t.\t1\n";      // father uncalled: not complete
    d.file("y.vcf", vcf);
    d.file("y.ped", ped);
}

TEST(StudySexChromosomes, YFollowsTheFatherToSonRule)
{
    ScratchDir d;
    write_y_study(d, false);
    d.file("genes.bed", "chr1\t0\t2000\tGENE_A\n");
    const ProgramResult p = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", "y.vcf", "--ped", "y.ped", "--genes", "genes.bed", "--out", "s"}, d.path);
    ASSERT_EQ(p.status, 0) << p.err;
    const ProgramResult r = run_program(
        ORVANE_BIN,
        {"--study", "s", "--out", "o", "--n-perm", "10", "--min-variants", "1", "--statistic",
         "vc"},
        d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(d.path + "/o/mendel_0.010000_0.050000_0.txt"),
              "For marker 1 there are 0 (0.000000) mendel errors\n"
              "For marker 2 there are 2 (0.500000) mendel errors\n");
}

// The page's section on the study, from prepare's summary: the trait, the
// trios, the affected and unaffected offspring, and the region on Y left
// out with the reason.
TEST(StudySexChromosomes, TheReportShowsTheStudyFromTheSummary)
{
    ScratchDir d;
    write_y_study(d, true);
    d.file("genes.bed", "chr1\t0\t2000\tGENE_A\nchrY\t4000000\t6000000\tGENE_Y\n");
    const ProgramResult p = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", "y.vcf", "--ped", "y.ped", "--genes", "genes.bed", "--out", "s"}, d.path);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.out, "offspring of the trios kept: 3 affected, 3 unaffected\n")) << p.out;
    const ProgramResult r = run_program(
        ORVANE_BIN,
        {"--study", "s", "--out", "o", "--n-perm", "10", "--min-variants", "1", "--statistic",
         "vc"},
        d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
    ASSERT_EQ(r.status, 0) << r.err;
    const ProgramResult page = run_program(
        ORVANE_REPORT_BIN,
        {"o/result_0.010000_0.050000_0.txt", "--summary", "s/summary.txt", "--out", "p.html"},
        d.path);
    ASSERT_EQ(page.status, 0) << page.err;
    const std::string html = read_file(d.path + "/p.html");
    for (const char* part :
         {"<h2>The study</h2>", "<dt>Trait</dt><dd>binary, written as 0",
          "<dt>Trios</dt><dd>6 trios</dd>", "<dt>Offspring</dt><dd>3 affected, 3 unaffected</dd>",
          "<dt>Regions left out</dt><dd>outside the transmission model: 1 (1 on Y; 0 on MT)",
          ": GENE_Y</dd>"})
        EXPECT_TRUE(has(html, part)) << part;
    d.file("bad.txt", "trios kept: 3\n");
    const ProgramResult bad = run_program(
        ORVANE_REPORT_BIN,
        {"o/result_0.010000_0.050000_0.txt", "--summary", "bad.txt", "--out", "b.html"}, d.path);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "orvane-report: error: bad.txt line 1: not a summary of orvane-prepare "
                       "(first line 'orvane-prepare summary')\n");
}

} // namespace
