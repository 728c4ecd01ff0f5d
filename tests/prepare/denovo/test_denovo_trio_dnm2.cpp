// The --dnm-tag path against bcftools +trio-dnm2 itself: on a study with
// planted de novo calls of every strength (the child's and the parents'
// read counts vary), the calls orvane-prepare keeps are exactly those the
// plugin scores at or above the cut-off, with the plugin's values.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

// One sample's GT:PL:AD with ref and alt reads; PL 0 at GT, the others
// grow with the reads against them.
std::string call(int gt, int ref_reads, int alt_reads)
{
    static const char* const gts[] = {"0/0", "0/1", "1/1"};
    const int pl[3][3] = {{0, 15 * alt_reads + 10, 60 * ref_reads},
                          {14 * alt_reads, 0, 14 * ref_reads},
                          {60 * alt_reads, 15 * ref_reads + 10, 0}};
    char b[96];
    std::snprintf(b, sizeof b, "%s:%d,%d,%d:%d,%d", gts[gt], pl[gt][0], pl[gt][1], pl[gt][2],
                  ref_reads, alt_reads);
    return b;
}

// 30 trios, 400 variants on chr1: inherited alleles, and in about one
// trio and variant in 40 a planted child heterozygote of parents 0/0 whose
// alt reads (child 3 to 9 of 20) and parental noise (0 or 1 alt read)
// vary, so that the plugin's posteriors spread over 0 to 1 (0.004, 0.09,
// 0.7, 0.98 and near 1 with this seed).
void write_study(const ScratchDir& d)
{
    constexpr int trios = 30, variants = 400;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> die(0, 39), child_alt(3, 9), noise(0, 1);
    std::string vcf = "##fileformat=VCFv4.2\n##contig=<ID=chr1,length=10000000>\n"
                      "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
                      "##FORMAT=<ID=PL,Number=G,Type=Integer,Description=\"PL\">\n"
                      "##FORMAT=<ID=AD,Number=R,Type=Integer,Description=\"AD\">\n"
                      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    std::string ped;
    for (int t = 0; t < trios; ++t) {
        std::string f(1, 'T');
        f += std::to_string(t);
        for (const char* r : {"_f", "_m", "_o"})
            ((vcf += '\t') += f) += r;
        char b[160];
        std::snprintf(b, sizeof b, "%s %s_f 0 0 1 -9\n%s %s_m 0 0 2 -9\n%s %s_o %s_f %s_m 1 1\n",
                      f.c_str(), f.c_str(), f.c_str(), f.c_str(), f.c_str(), f.c_str(), f.c_str(),
                      f.c_str());
        ped += b;
    }
    vcf += "\n";
    for (int v = 0; v < variants; ++v) {
        ((vcf += "chr1\t") += std::to_string(1000 + 100 * v)) += "\t.\tA\tG\t50\tPASS\t.\tGT:PL:AD";
        for (int t = 0; t < trios; ++t) {
            int g[3] = {die(rng) == 0, die(rng) == 0, 0};
            g[2] = (g[0] && (rng() & 1)) + (g[1] && (rng() & 1));
            const bool planted = g[0] == 0 && g[1] == 0 && die(rng) == 0;
            for (int r = 0; r < 3; ++r) {
                int alt = g[r] == 0 ? 0 : g[r] == 1 ? 10 : 20;
                if (planted)
                    alt = r == 2 ? child_alt(rng) : noise(rng);
                const int gt = planted ? (r == 2) : g[r];
                (vcf += '\t') += call(gt, 20 - alt, alt);
            }
        }
        vcf += "\n";
    }
    d.file("study.vcf", vcf);
    d.file("study.ped", ped);
    d.file("genes.bed", "chr1\t0\t100000\tG1\n");
}

// "sample chrom pos ref alt value" lines of the plugin's calls at or above
// cut (its values as bcftools query prints them).
std::set<std::string> plugin_calls(const std::string& text, double cut)
{
    std::set<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = split_on(line, '\t');
        if (f.size() == 6 && f[5] != "." && std::stod(f[5]) >= cut)
            out.insert(line);
    }
    return out;
}

} // namespace

TEST(DenovoTrioDnm2, TheTagPathKeepsExactlyThePluginsCallsAboveTheCutOff)
{
    ScratchDir d;
    write_study(d);
    find_tool("bcftools");
    ASSERT_EQ(shell("bcftools +trio-dnm2 -P study.ped --with-pAD --dnm-tag DNM:prob "
                    "-o scored.vcf study.vcf",
                    d.path)
                  .status,
              0);
    const ProgramResult q = shell(
        "bcftools query -f '[%SAMPLE\\t%CHROM\\t%POS\\t%REF\\t%ALT\\t%DNM\\n]' scored.vcf", d.path);
    ASSERT_EQ(q.status, 0) << q.err;
    // (The plugin also gives tiny values, around 1e-15, to children whose GT
    // is 0/0: those are no candidates, and no cut-off here reaches them.)
    for (const double cut : {0.5, 0.9, 0.2}) {
        const std::set<std::string> expected = plugin_calls(q.out, cut);
        ASSERT_GE(expected.size(), 10u) << cut;
        const ProgramResult r =
            run_program(ORVANE_PREPARE_BIN,
                        {"--vcf", "scored.vcf", "--ped", "study.ped", "--genes", "genes.bed",
                         "--out", "out", "--dnm-tag", "DNM", "--min-dnm", std::to_string(cut)},
                        d.path);
        ASSERT_EQ(r.status, 0) << r.err;
        std::set<std::string> kept;
        std::istringstream in(read_file(d.path + "/out/denovo.tsv"));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::vector<std::string> f = split_on(line, '\t');
            ASSERT_EQ(f.size(), 6u) << line;
            ASSERT_EQ(f[5].compare(0, 4, "DNM="), 0) << line;
            // The values as bcftools prints them (%g).
            char b[32];
            std::snprintf(b, sizeof b, "%g", std::stod(f[5].substr(4)));
            std::string k;
            for (int i = 0; i < 5; ++i)
                (k += f[static_cast<size_t>(i)]) += '\t';
            kept.insert(k += b);
        }
        EXPECT_EQ(kept, expected) << "cut-off " << cut;
    }
}
