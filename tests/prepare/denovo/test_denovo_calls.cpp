// orvane-prepare's de novo candidates on a hand-made study: planted calls
// on autosomes, the PAR and X outside it (a son, a daughter, an offspring
// of unknown sex), calls that only look de novo in the counted allele
// (--count minor), incomplete trios, a FORMAT/DNM posterior above, below
// and without a value; the same file from every reading path; the
// per-offspring counts of the summary; and the bad settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/denovo/denovo_record.h"
#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

// Samples A_f A_m A_o B_f B_m B_o C_f C_m C_o; each field GT:DNM.
std::string record(const std::string& site, const std::vector<std::string>& calls)
{
    std::string line = site + "\t.\tPASS\t.\tGT:DNM";
    for (const std::string& c : calls)
        line += "\t" + c;
    return line + "\n";
}

const std::string r0 = "0/0:.";
const std::string h0 = "0:.";

std::string denovo_vcf()
{
    std::string v =
        "##fileformat=VCFv4.2\n"
        "##contig=<ID=chr1>\n"
        "##contig=<ID=chrX>\n"
        "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
        "##FORMAT=<ID=DNM,Number=1,Type=Float,Description=\"De novo posterior\">\n"
        "##FORMAT=<ID=DQ,Number=1,Type=Integer,Description=\"Not a probability\">\n"
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t"
        "A_f\tA_m\tA_o\tB_f\tB_m\tB_o\tC_f\tC_m\tC_o\n";
    // A de novo; B's father carries C, so B's high posterior is no candidate.
    v += record("chr1\t100\t.\tA\tC",
                {r0, r0, "0/1:0.9", "0/1:.", r0, "0/1:0.95", r0, r0, r0});
    // B: a candidate below 0.5.
    v += record("chr1\t200\t.\tG\tT", {r0, r0, r0, r0, r0, "0/1:0.3", r0, r0, r0});
    // A's mother not called: no complete trio.
    v += record("chr1\t300\t.\tC\tG", {r0, "./.:.", "0/1:0.99", r0, r0, r0, r0, r0, r0});
    // A carries G, which neither parent has (the father has C).
    v += record("chr1\t400\t.\tA\tC,G",
                {"0/1:.", r0, "0/2:0.8", r0, r0, r0, r0, r0, r0});
    // A's new allele is REF, the rarer one: --count minor counts it, but
    // it is no de novo ALT.
    v += record("chr1\t500\t.\tT\tA", {"1/1:.", "1/1:.", "0/1:0.97", "1/1:.", "1/1:.", "1/1:.",
                                      "1/1:.", "1/1:.", "1/1:."});
    // B's new ALT where ALT is the commoner allele (--count minor counts REF).
    v += record("chr1\t600\t.\tC\tT", {"1/1:.", "1/1:.", "1/1:.", r0, r0, "0/1:0.7", "1/1:.",
                                      "1/1:.", "1/1:."});
    // C: a candidate without a posterior.
    v += record("chr1\t650\t.\tG\tA", {r0, r0, r0, r0, r0, r0, r0, r0, "0/1:."});
    // The PAR, as an autosome; A's father carries A. Exactly 0.5 is kept.
    v += record("chrX\t100000\t.\tG\tA",
                {"0/1:.", r0, "0/1:0.9", r0, r0, "0/1:0.5", r0, r0, r0});
    // X outside the PAR: A a son, B a daughter, C of unknown sex.
    v += record("chrX\t5000000\t.\tA\tG", {h0, r0, "1:0.9", h0, r0, r0, h0, r0, r0});
    v += record("chrX\t5000100\t.\tC\tT", {h0, "0/1:.", "1:0.9", h0, r0, r0, h0, r0, r0});
    v += record("chrX\t5000200\t.\tG\tC", {h0, r0, "0:.", h0, r0, "0/1:0.6", h0, r0, "0/1:0.9"});
    v += record("chrX\t5000300\t.\tT\tG", {h0, r0, "0:.", "1:.", r0, "0/1:0.9", h0, r0, r0});
    v += record("chrX\t5000400\t.\tA\tT", {r0, r0, "1/1:0.55", h0, r0, r0, h0, r0, r0});
    // A son's heterozygous call is no call.
    v += record("chrX\t5000500\t.\tC\tA", {h0, r0, "0/1:0.9", h0, r0, r0, h0, r0, r0});
    return v;
}

const char* const denovo_ped = "A A_f 0 0 1 -9\nA A_m 0 0 2 -9\nA A_o A_f A_m 1 0.5\n"
                               "B B_f 0 0 1 -9\nB B_m 0 0 2 -9\nB B_o B_f B_m 2 -1\n"
                               "C C_f 0 0 1 -9\nC C_m 0 0 2 -9\nC C_o C_f C_m 0 2\n";

const std::string header = "offspring\tchrom\tpos\tref\talt\tevidence\n";

struct DenovoStudy {
    ScratchDir d;
    DenovoStudy()
    {
        d.file("study.vcf", denovo_vcf());
        d.file("study.ped", denovo_ped);
        d.file("genes.bed", "chr1\t50\t700\tG1\n");
    }
    ProgramResult prepare(const std::string& vcf, std::vector<std::string> extra) const
    {
        std::vector<std::string> args = {"--vcf", vcf,        "--ped", "study.ped",
                                          "--genes", "genes.bed", "--out", "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_program(ORVANE_PREPARE_BIN, args, d.path);
    }
};

} // namespace

TEST(DenovoCalls, TheCandidatesOfEachRuleAndTheirEvidence)
{
    DenovoStudy s;
    const std::string tagged = header +
                               "A_o\tchr1\t100\tA\tC\tDNM=0.9\n"
                               "A_o\tchr1\t400\tA\tG\tDNM=0.8\n"
                               "B_o\tchr1\t600\tC\tT\tDNM=0.7\n"
                               "B_o\tchrX\t100000\tG\tA\tDNM=0.5\n"
                               "A_o\tchrX\t5000000\tA\tG\tDNM=0.9\n"
                               "B_o\tchrX\t5000200\tG\tC\tDNM=0.6\n"
                               "A_o\tchrX\t5000400\tA\tT\tDNM=0.55\n";
    const std::string hard = header +
                             "A_o\tchr1\t100\tA\tC\thard_call\n"
                             "B_o\tchr1\t200\tG\tT\thard_call\n"
                             "A_o\tchr1\t400\tA\tG\thard_call\n"
                             "B_o\tchr1\t600\tC\tT\thard_call\n"
                             "C_o\tchr1\t650\tG\tA\thard_call\n"
                             "B_o\tchrX\t100000\tG\tA\thard_call\n"
                             "A_o\tchrX\t5000000\tA\tG\thard_call\n"
                             "B_o\tchrX\t5000200\tG\tC\thard_call\n"
                             "A_o\tchrX\t5000400\tA\tT\thard_call\n";
    const std::string strict = header +
                               "A_o\tchr1\t100\tA\tC\tDNM=0.9\n"
                               "A_o\tchrX\t5000000\tA\tG\tDNM=0.9\n";
    ASSERT_EQ(shell("bcftools view -Ob -o study.bcf study.vcf", s.d.path).status, 0);
    struct Case {
        std::vector<std::string> options;
        const std::string* expected;
        const char* summary;
    } cases[] = {
        {{"--dnm-tag", "DNM"}, &tagged,
         "de novo candidates (denovo.tsv): 7 kept with FORMAT/DNM of at least 0.5; 1 below it, "
         "1 without a value\n"},
        {{"--denovo-calls"}, &hard, "de novo candidates (denovo.tsv): 9 kept, each a hard_call"},
        {{"--dnm-tag=DNM", "--min-dnm=0.85"}, &strict,
         "de novo candidates (denovo.tsv): 2 kept with FORMAT/DNM of at least 0.85; 6 below it, "
         "1 without a value\n"},
    };
    for (const Case& c : cases)
        // Each reading path (the BCF's with decoding threads), and --count
        // minor, whose codes are flipped where REF is rarer.
        for (const auto& extra : std::vector<std::vector<std::string>>{
                 {"--vcf", "study.vcf", "--threads", "1"},
                 {"--vcf", "study.bcf", "--threads", "8"},
                 {"--vcf", "study.bcf", "--threads", "8", "--count", "minor"},
                 {"--vcf", "study.vcf", "--threads", "1", "--count", "minor"}}) {
            std::vector<std::string> options = c.options;
            options.insert(options.end(), extra.begin() + 2, extra.end());
            const ProgramResult r = s.prepare(extra[1], options);
            const std::string where = c.options[0] + " " + extra[1] + " " + extra.back();
            ASSERT_EQ(r.status, 0) << where << r.err;
            EXPECT_EQ(read_file(s.d.path + "/out/denovo.tsv"), *c.expected) << where;
            EXPECT_NE(r.out.find(c.summary), std::string::npos) << where << r.out;
            EXPECT_NE(r.out.find("de novo calls per offspring: median "), std::string::npos);
            EXPECT_NE(read_file(s.d.path + "/out/study.txt").find("\nfile denovo.tsv "),
                      std::string::npos)
                << where;
            // The full summary has the same lines.
            EXPECT_NE(read_file(s.d.path + "/out/summary.txt").find(c.summary), std::string::npos);
        }
    // Without the options: no file, no line.
    const ProgramResult r = s.prepare("study.vcf", {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(file_exists(s.d.path + "/out/denovo.tsv"));
    EXPECT_EQ(r.out.find("de novo"), std::string::npos);
    EXPECT_EQ(read_file(s.d.path + "/out/study.txt").find("denovo"), std::string::npos);
}

TEST(DenovoCalls, BadSettingsAndPosteriorsAreRefused)
{
    DenovoStudy s;
    s.d.file("bad.vcf", denovo_vcf() + record("chrX\t6000000\t.\tA\tG",
                                              {h0, r0, "1:1.5", h0, r0, r0, h0, r0, r0}));
    const struct {
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {{"--min-dnm", "0.9"}, "orvane-prepare: error: --min-dnm: needs --dnm-tag TAG (see --help)\n"},
        {{"--dnm-tag", "DNM", "--min-dnm", "1.1"},
         "orvane-prepare: error: --min-dnm: '1.1' is not a decimal number from 0 to 1\n"},
        {{"--dnm-tag", "DNM", "--dnm-tag", "DNM"}, "orvane-prepare: error: --dnm-tag: given twice\n"},
        {{"--dnm-tag", "PP"},
         "orvane-prepare: error: study.vcf: --dnm-tag PP: the header declares no FORMAT/PP\n"},
        {{"--dnm-tag", "DQ"},
         "orvane-prepare: error: study.vcf: --dnm-tag DQ: FORMAT/DQ is not a Float; it must hold "
         "a probability (bcftools +trio-dnm2 --dnm-tag DQ:prob writes one)\n"},
        {{"--dnm-tag", "DNM", "--vcf-is", "bad.vcf"},
         "orvane-prepare: error: bad.vcf line 22 (chrX:6000000): a de novo posterior that is not "
         "a probability from 0 to 1: A_o has DNM=1.5 (bcftools +trio-dnm2 --dnm-tag DNM:prob "
         "writes probabilities)\n"},
    };
    for (const auto& c : cases) {
        std::string vcf = "study.vcf";
        std::vector<std::string> options;
        for (size_t i = 0; i < c.options.size(); ++i)
            if (c.options[i] == "--vcf-is")
                vcf = c.options[++i];
            else
                options.push_back(c.options[i]);
        const ProgramResult r = s.prepare(vcf, options);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(file_exists(s.d.path + "/out"));
    }
    s.d.file("plink.bed", "");
    const ProgramResult r =
        run_program(ORVANE_PREPARE_BIN,
                    {"--bfile", "plink", "--ped", "study.ped", "--genes", "genes.bed", "--out",
                     "out", "--denovo-calls"},
                    s.d.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "orvane-prepare: error: --denovo-calls: de novo candidates are read from a "
                     "VCF or BCF (--vcf)\n");
}

// The calls per offspring: the median, the most, and the offspring above
// five times the median (a median of 0 taken as 1).
TEST(DenovoCalls, TheSummaryFlagsOffspringFarAboveTheMedian)
{
    const struct {
        std::vector<long> calls;
        std::string lines;
    } cases[] = {
        {{1, 2, 1, 11, 1},
         "de novo calls per offspring: median 1, most 11 (o3)\n"
         "offspring with more than 5 de novo calls (5 times the median; a bad sample or a cell "
         "line?): 1: o3 (11)\n"},
        {{2, 3, 16, 1},
         "de novo calls per offspring: median 2.5, most 16 (o2)\n"
         "offspring with more than 12.5 de novo calls (5 times the median; a bad sample or a "
         "cell line?): 1: o2 (16)\n"},
        {{0, 0, 5, 6, 0, 0, 7},
         "de novo calls per offspring: median 0, most 7 (o6)\n"
         "offspring with more than 5 de novo calls (5 times the median, taken as 1; a bad "
         "sample or a cell line?): 2: o3 (6), ...\n"},
    };
    for (const auto& c : cases) {
        DenovoRecord r;
        r.calls = c.calls;
        for (size_t t = 0; t < c.calls.size(); ++t) {
            r.offspring.push_back(std::string(1, 'o') += std::to_string(t));
            r.kept += c.calls[t];
        }
        const std::string s = denovo_summary(r, 1);
        EXPECT_EQ(s.substr(s.find('\n') + 1), c.lines);
    }
}
