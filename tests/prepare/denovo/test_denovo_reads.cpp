// The reads rule of orvane-prepare's de novo candidates (FORMAT/AD and GQ)
// on a hand-made study: a balanced offspring, parental alt reads, low depth,
// a low GQ, AD missing for a sample and for a record, a multi-allelic
// record judged per ALT, the thresholds at their bounds, a son on X whose
// father's reads do not count; the options that move the thresholds, and
// the bad settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

// Samples A_f A_m A_o (a son) B_f B_m B_o (a daughter).
std::string record(const std::string& site, const std::string& format,
                   const std::vector<std::string>& calls)
{
    // The site brings the five columns CHROM to ALT; QUAL, FILTER and INFO are filled in here.
    // FORMAT is a parameter because one record has to go without AD and GQ.
    std::string line = site + "\t.\tPASS\t.\t" + format;
    for (const std::string& c : calls)
        line += "\t" + c;
    return line + "\n";
}

// A parent or an offspring without the variant: 20 reference reads, no alt read, GQ 60, well
// inside each default threshold. It has two AD values, so it fits only records with one ALT; the
// record with two ALTs spells out three values for each sample.
const std::string ok = "0/0:20,0:60";

// By GT alone the records hold twelve candidates: both offspring at chr1 100 to 500, and A_o at
// chr1:600 and on X. Four of them break one default threshold each, so that every reason for
// setting a call aside is counted once.
std::string reads_vcf()
{
    std::string v =
        "##fileformat=VCFv4.2\n"
        "##contig=<ID=chr1>\n"
        "##contig=<ID=chrX>\n"
        "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
        "##FORMAT=<ID=AD,Number=R,Type=Integer,Description=\"Reads per allele\">\n"
        "##FORMAT=<ID=GQ,Number=1,Type=Integer,Description=\"Genotype quality\">\n"
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t"
        "A_f\tA_m\tA_o\tB_f\tB_m\tB_o\n";
    // A balanced; B's offspring 3 of 18 alt reads.
    v += record("chr1\t100\t.\tA\tC", "GT:AD:GQ",
                {ok, ok, "0/1:10,10:50", ok, ok, "0/1:15,3:40"});
    // A's father 2 alt reads of 32; B's offspring depth 8.
    v += record("chr1\t200\t.\tG\tT", "GT:AD:GQ",
                {"0/0:30,2:50", ok, "0/1:8,8:50", ok, ok, "0/1:4,4:30"});
    // A's offspring GQ 15; B's offspring without AD.
    v += record("chr1\t300\t.\tC\tG", "GT:AD:GQ",
                {ok, ok, "0/1:12,12:15", ok, ok, "0/1:.:40"});
    // Two ALTs: B's new C; A's new G, whose father carries C (no G reads).
    v += record("chr1\t400\t.\tA\tC,G", "GT:AD:GQ",
                {"0/1:10,10,0:50", "0/0:20,0,0:60", "0/2:10,1,9:40", "0/0:20,0,0:60",
                 "0/0:20,0,1:60", "0/1:10,10,0:99"});
    // The bounds, each kept: A's 2 of 10, its father's 1 of 20, its mother's
    // depth 10, GQ 20; B's offspring without a GQ value.
    v += record("chr1\t500\t.\tT\tA", "GT:AD:GQ",
                {"0/0:19,1:60", "0/0:10,0:30", "0/1:8,2:20", ok, ok, "0/1:10,10:."});
    // A record without AD: GT alone.
    v += record("chr1\t600\t.\tC\tT", "GT", {"0/0", "0/0", "0/1", "0/0", "0/0", "0/0"});
    // X outside the PAR: the son's father (his ALT and reads) does not count.
    v += record("chrX\t5000000\t.\tG\tA", "GT:AD:GQ",
                {"1:0,10:60", ok, "1:0,20:60", "0:20,0:60", ok, "0/0:20,0:60"});
    return v;
}

// The sex column matters for the X record: A_o is a son (1), so his father's allele is ignored
// there, while B_o is a daughter (2).
const char* const reads_ped = "A A_f 0 0 1 -9\nA A_m 0 0 2 -9\nA A_o A_f A_m 1 1\n"
                              "B B_f 0 0 1 -9\nB B_m 0 0 2 -9\nB B_o B_f B_m 2 2\n";

const std::string header = "offspring\tchrom\tpos\tref\talt\tevidence\n";

// The inputs are written once and shared by all runs of a test; each run writes to the same out
// directory.
struct ReadsStudy {
    ScratchDir d;
    ReadsStudy()
    {
        d.file("study.vcf", reads_vcf());
        d.file("study.ped", reads_ped);
        d.file("genes.bed", "chr1\t50\t700\tG1\n");
    }
    // The extra options follow the fixed ones, which already include --vcf, so callers pass the
    // genotype file as the first argument and not among the extras.
    ProgramResult prepare(const std::string& vcf, const std::vector<std::string>& extra) const
    {
        std::vector<std::string> args = {"--vcf",   vcf,         "--ped", "study.ped",
                                          "--genes", "genes.bed", "--out", "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_program(ORVANE_PREPARE_BIN, args, d.path);
    }
};

} // namespace

TEST(DenovoReads, EachCaseOfTheReadsRule)
{
    ReadsStudy s;
    // AD lists offspring, father and mother, each as reference reads and reads of the ALT being
    // judged. For A_o's G at chr1:400 the offspring's 10,1,9 becomes 10,9 and the father's 10,10,0
    // becomes 10,0, so his C reads do not count against G. Without a GQ value, as for B_o at
    // chr1:500, the GQ part is left out and the call is kept.
    const std::string by_reads = header +
                                 "A_o\tchr1\t100\tA\tC\tAD=10,10:20,0:20,0;GQ=50\n"
                                 "B_o\tchr1\t300\tC\tG\thard_call\n"
                                 "B_o\tchr1\t400\tA\tC\tAD=10,10:20,0:20,0;GQ=99\n"
                                 "A_o\tchr1\t400\tA\tG\tAD=10,9:10,0:20,0;GQ=40\n"
                                 "A_o\tchr1\t500\tT\tA\tAD=8,2:19,1:10,0;GQ=20\n"
                                 "B_o\tchr1\t500\tT\tA\tAD=10,10:20,0:20,0\n"
                                 "A_o\tchr1\t600\tC\tT\thard_call\n"
                                 "A_o\tchrX\t5000000\tG\tA\tAD=0,20:0,10:20,0;GQ=60\n";
    // The four calls set aside by default come back, 8 + 4 = 12: B_o at 100 has 3/18 = 0.17, at
    // least 0.1; A_o's father at 200 has 2/32 = 0.0625, at most 0.1; B_o's depth of 8 at 200 is at
    // least 5; and A_o's GQ of 15 at 300 is at least 0.
    const std::string loose = header +
                              "A_o\tchr1\t100\tA\tC\tAD=10,10:20,0:20,0;GQ=50\n"
                              "B_o\tchr1\t100\tA\tC\tAD=15,3:20,0:20,0;GQ=40\n"
                              "A_o\tchr1\t200\tG\tT\tAD=8,8:30,2:20,0;GQ=50\n"
                              "B_o\tchr1\t200\tG\tT\tAD=4,4:20,0:20,0;GQ=30\n"
                              "A_o\tchr1\t300\tC\tG\tAD=12,12:20,0:20,0;GQ=15\n"
                              "B_o\tchr1\t300\tC\tG\thard_call\n"
                              "B_o\tchr1\t400\tA\tC\tAD=10,10:20,0:20,0;GQ=99\n"
                              "A_o\tchr1\t400\tA\tG\tAD=10,9:10,0:20,0;GQ=40\n"
                              "A_o\tchr1\t500\tT\tA\tAD=8,2:19,1:10,0;GQ=20\n"
                              "B_o\tchr1\t500\tT\tA\tAD=10,10:20,0:20,0\n"
                              "A_o\tchr1\t600\tC\tT\thard_call\n"
                              "A_o\tchrX\t5000000\tG\tA\tAD=0,20:0,10:20,0;GQ=60\n";
    // GT alone: every candidate, in the same order.
    std::string gt_alone = header;
    // Derives the rows from loose, whose thresholds let every GT candidate through. As in any such
    // walk by newlines, the text must end in one, or end + 1 wraps to 0 and the loop does not
    // finish.
    for (size_t at = loose.find('\n') + 1; at < loose.size();) {
        const size_t end = loose.find('\n', at);
        const std::string line = loose.substr(at, end - at);
        // The evidence is the last column, so cutting at the last tab keeps the call itself and
        // only the evidence is replaced.
        gt_alone += line.substr(0, line.rfind('\t')) + "\thard_call\n";
        at = end + 1;
    }
    // Continues after the count of calls kept by their reads: 6 of the 8. The 2 hard calls are B_o
    // at chr1:300, whose own AD is missing, and A_o at chr1:600, where the record has no AD.
    const std::string rule_line =
        " by their reads (FORMAT/AD: offspring alt fraction at least 0.2, each parent's at "
        "most 0.05, depth at least 10 each; offspring GQ at least 20), 2 hard_call (a trio "
        "member without AD at the call: GT alone)\n"
        "de novo candidates set aside by their reads: 4 (1 depth below 10, 1 offspring alt "
        "fraction below 0.2, 1 parental alt fraction above 0.05, 1 offspring GQ below 20)\n";
    // The runs on study.bcf need this file, so a failed conversion ends the test here instead of
    // showing up as a failure of the program.
    ASSERT_EQ(shell("bcftools view -Ob -o study.bcf study.vcf", s.d.path).status, 0);
    // The first two cases expect the same result: with --denovo-calls alone the reads rule is
    // chosen because the header declares AD, and --dnm-rule ad asks for it by name. The last case
    // gives only thresholds, which is enough to turn the candidates on.
    const struct {
        std::vector<std::string> options;
        const std::string* expected;
        std::string summary;
    } cases[] = {
        {{"--denovo-calls"}, &by_reads, "de novo candidates (denovo.tsv): 8 kept, 6" + rule_line},
        {{"--dnm-rule", "ad"}, &by_reads, "de novo candidates (denovo.tsv): 8 kept, 6" + rule_line},
        {{"--dnm-rule=gt"}, &gt_alone, "de novo candidates (denovo.tsv): 12 kept, each a hard_call"},
        {{"--dnm-min-ab", "0.1", "--dnm-max-parent-ab", "0.1", "--dnm-min-dp", "5",
          "--dnm-min-gq", "0"},
         &loose,
         "12 kept, 10 by their reads (FORMAT/AD: offspring alt fraction at least 0.1, each "
         "parent's at most 0.1, depth at least 5 each; offspring GQ at least 0), 2 hard_call"},
    };
    for (const auto& c : cases)
        for (const auto& extra : std::vector<std::vector<std::string>>{
                 {"--vcf", "study.vcf", "--threads", "1"},
                 {"--vcf", "study.bcf", "--threads", "8"},
                 {"--vcf", "study.vcf", "--threads", "1", "--count", "minor"}}) {
            std::vector<std::string> options = c.options;
            // The first two entries of extra are the --vcf label and the file name, which prepare
            // passes itself; only what follows them is added as options.
            options.insert(options.end(), extra.begin() + 2, extra.end());
            const ProgramResult r = s.prepare(extra[1], options);
            const std::string where = c.options[0] + " " + extra[1] + " " + extra.back();
            // Must stop the test on failure: out is reused, so a failed run could otherwise be
            // compared against the denovo.tsv of the run before it.
            ASSERT_EQ(r.status, 0) << where << r.err;
            EXPECT_EQ(read_file(s.d.path + "/out/denovo.tsv"), *c.expected) << where;
            EXPECT_NE(r.out.find(c.summary), std::string::npos) << where << r.out;
        }
}

TEST(DenovoReads, BadSettingsAreRefused)
{
    ReadsStudy s;
    // Has the samples of study.ped but declares no FORMAT/AD. The same file serves two checks:
    // asking for the ad rule on it is refused, while the automatic choice further down accepts it.
    s.d.file("plain.vcf", "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n"
                          "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
                          "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t"
                          "A_f\tA_m\tA_o\tB_f\tB_m\tB_o\n" +
                              record("chr1\t100\t.\tA\tC", "GT",
                                     {"0/0", "0/0", "0/1", "0/0", "0/0", "0/0"}));
    // A well-formed list whose call exists in study.vcf, so the refusals below can come only from
    // the options it is combined with.
    s.d.file("list.tsv", "sample\tchrom\tpos\tref\talt\nA_o\tchr1\t100\tA\tC\n");
    const struct {
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {{"--dnm-rule", "ad", "--vcf-is", "plain.vcf"},
         "plain.vcf: --dnm-rule ad: the header declares no FORMAT/AD"},
        {{"--dnm-rule", "reads"}, "--dnm-rule: 'reads' is not auto, gt or ad"},
        {{"--dnm-tag", "DNM", "--dnm-min-ab", "0.3"},
         "--dnm-min-ab: not with --dnm-tag (the posterior is the evidence)"},
        {{"--dnm-tag", "DNM", "--dnm-rule", "ad"},
         "--dnm-rule: not with --dnm-tag (the posterior is the evidence)"},
        {{"--dnm-rule", "gt", "--dnm-min-dp", "5"},
         "--dnm-min-dp: not with --dnm-rule gt (it sets a threshold of the reads rule)"},
        {{"--dnm-min-ab", "1.5"}, "--dnm-min-ab: '1.5' is not a decimal number from 0 to 1"},
        {{"--dnm-max-parent-ab", "-0.1"},
         "--dnm-max-parent-ab: '-0.1' is not a decimal number from 0 to 1"},
        {{"--dnm-min-dp", "-1"}, "--dnm-min-dp: '-1' is not a whole number from 0 to 1000000000"},
        {{"--dnm-min-gq", "5", "--dnm-min-gq", "6"}, "--dnm-min-gq: given twice"},
        {{"--denovo", "list.tsv", "--dnm-tag", "DNM"},
         "--denovo: not with --dnm-tag (the calls of a list are kept as listed, not judged by "
         "the genotypes)"},
        {{"--denovo-calls", "--denovo", "list.tsv"},
         "--denovo: not with --denovo-calls (the calls of a list are kept as listed, not judged "
         "by the genotypes)"},
        {{"--denovo", "list.tsv", "--dnm-min-gq", "5"},
         "--denovo: not with --dnm-min-gq (the calls of a list are kept as listed, not judged "
         "by the genotypes)"},
    };
    for (const auto& c : cases) {
        std::string vcf = "study.vcf";
        std::vector<std::string> options;
        // --vcf-is is a marker of this table, not an option of the program: it and the name after
        // it are taken out, and the name replaces study.vcf. The first case thus runs plain.vcf
        // with just --dnm-rule ad.
        for (size_t i = 0; i < c.options.size(); ++i)
            if (c.options[i] == "--vcf-is")
                vcf = c.options[++i];
            else
                options.push_back(c.options[i]);
        const ProgramResult r = s.prepare(vcf, options);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, "orvane-prepare: error: " + c.err + "\n");
        // Holds for each case only because no run has succeeded yet in this directory; the
        // accepted run below creates out and so has to come after the loop.
        EXPECT_FALSE(file_exists(s.d.path + "/out"));
    }
    // Automatic on a file without AD: GT alone, as before.
    const ProgramResult r = s.prepare("plain.vcf", {"--denovo-calls"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The trio has no reads to judge, so the call is kept on GT and its evidence says hard_call.
    EXPECT_EQ(read_file(s.d.path + "/out/denovo.tsv"), header + "A_o\tchr1\t100\tA\tC\thard_call\n");
    // An empty plink.bed with no .bim or .fam beside it: the error must still be the one about the
    // option, not one about the fileset.
    s.d.file("plink.bed", "");
    // Calls the program directly because prepare always passes --vcf, and this case needs --bfile
    // in its place.
    const ProgramResult p =
        run_program(ORVANE_PREPARE_BIN,
                    {"--bfile", "plink", "--ped", "study.ped", "--genes", "genes.bed", "--out",
                     "out", "--dnm-rule", "ad"},
                    s.d.path);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.err, "orvane-prepare: error: --dnm-rule: de novo candidates are read from a VCF "
                     "or BCF (--vcf)\n");
}
