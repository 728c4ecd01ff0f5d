// orvane-prepare on a small hand-made study: every output file exactly,
// and what the summary says of each rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "prepare/study_files.h"
#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

struct Prepared {
    ProgramResult run;
    // Path of the output folder with its closing slash, so that tests append a bare file name.
    std::string out;
};

// Writes the mask as well, though it has no effect until a test passes --mask; without that option
// every variant gets weight 1.
void write_study(const ScratchDir& d)
{
    d.file("study.vcf", study_vcf);
    d.file("study.ped", study_ped);
    d.file("genes.bed", study_genes);
    d.file("mask.txt", study_mask);
}

// Writes the inputs and runs the program on them, with extra options placed after the fixed ones.
// It doesn't check the status, so each test must do that before it reads an output file.
Prepared prepare(const ScratchDir& d, const std::vector<std::string>& extra)
{
    write_study(d);
    // The text trio file, whose lines these tests read; the store has tests of its own.
    std::vector<std::string> args = {"--text", "--vcf", "study.vcf", "--ped", "study.ped",
                                     "--genes", "genes.bed", "--out", "out"};
    args.insert(args.end(), extra.begin(), extra.end());
    return {run_program(ORVANE_PREPARE_BIN, args, d.path), d.path + "/out/"};
}

// Finds the part anywhere in the text. Callers close a part with a newline where a number ends the
// line, as "records read: 4" alone would also match 40.
bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Four records become five variants, as the one at chr1:200 has two ALT alleles and is split into
// variants 2 and 3. The line number in pass.txt, weights.txt and variants.txt, the genotype column
// in pedigree.txt and the bounds in regions.txt all use this one numbering, so a change to it must
// show in all five files.
TEST(StudyPrepare, WritesTheFourInputsAndTheVariantList)
{
    ScratchDir d;
    const Prepared p = prepare(d, {"--mask", "mask.txt"});
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_EQ(p.run.err, "");
    EXPECT_EQ(read_file(p.out + "pedigree.txt"), study_pedigree);
    EXPECT_EQ(read_file(p.out + "pass.txt"), "1\n1\n1\n0\n1\n");
    EXPECT_EQ(read_file(p.out + "regions.txt"), study_regions);
    // rs1 by ID; the second ALT of rs2 and the unnamed chr1:300 by position,
    // the latter spelled without "chr".
    EXPECT_EQ(read_file(p.out + "weights.txt"), "1\n0\n1\n1\n0\n");
    EXPECT_EQ(read_file(p.out + "variants.txt"), "#number CHROM POS ID REF ALT counted note\n"
                                                 "1 chr1 100 rs1 A C C -\n"
                                                 "2 chr1 200 rs2 G T T split:1/2\n"
                                                 "3 chr1 200 rs2 G A A split:2/2\n"
                                                 "4 chr1 300 . C G G -\n"
                                                 "5 chr2 50 rs4 T G G -\n");
    const std::string& s = p.run.out;
    // Stdout and summary.txt must be the same text, so the line checks below hold for both.
    EXPECT_EQ(s, read_file(p.out + "summary.txt"));
    // The counts tie up: 6 samples used and 1 ignored make the 7 of the VCF, and 3 regions and 2
    // skipped genes make 5. Sample x1 has ./. at chr1:100 but lies outside the kept trios, so the
    // count of missing calls stays 0. The order of the lines is not checked.
    for (const char* line : {
             "trios kept: 2 (6 genotype samples used)\n",
             "trios skipped, a member not among the genotype samples: 1; first: o3 (offspring "
             "o3 not among the samples)\n",
             "genotype samples outside the kept trios, ignored: 1\n",
             "records read: 4\n",
             "multi-allelic records split: 1, into 2 variants (one per ALT allele)\n",
             "variants written: 5\n",
             "variants passing (FILTER PASS or .): 4; failing (pass value 0): 1\n",
             "calls set to 9, not diploid: 1\n",
             "calls set to 9, missing or partly missing: 0\n",
             "eligible variants (weight 1): 3 of 5; mask mask.txt: 4 IDs, 1 matching no variant\n",
             "    mask ID matching no variant: nope\n",
             "genes: 5 in genes.bed; regions written: 3; skipped, no variant: 2\n",
             "    skipped gene GENE_EMPTY (line 4, chr2:0-10): no variant in the interval\n",
             "    skipped gene GENE_NOCHR (line 5, chr3:0-100): chromosome not in the genotypes\n",
             "chromosome names: matched as spelled\n",
         })
        EXPECT_TRUE(has(s, line)) << "missing: " << line << "in:\n" << s;
    // The four inputs run.
    const ProgramResult o = run_program(
        ORVANE_BIN,
        {"out/pedigree.txt", "out/pass.txt", "out/regions.txt", "out/weights.txt", "res_",
         "men_", "10", "0.5", "0.5", "0", "1"},
        d.path);
    // Only the exit status is checked, which shows that the four files fit together as input; the
    // results are not compared.
    EXPECT_EQ(o.status, 0) << o.err;
}

// Counting the other allele turns a count n into 2 - n and leaves 9 as it is. Only the four
// parents decide: at chr1:300 they have C counts of 1, 0, 1 and 0, so 2 in 8, and C is rarer than
// G. Offspring counts are then given for the same allele.
TEST(StudyPrepare, MinorCountsTheAlleleRarerAmongTheParents)
{
    ScratchDir d;
    const Prepared p = prepare(d, {"--count", "minor"});
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    // chr1:300: parents carry G 6 times in 8, so C is counted; rs1 is a tie
    // (4 in 8) and keeps ALT.
    EXPECT_EQ(read_file(p.out + "pedigree.txt"), "F1 o1 f1 m1 1 0.5 1 1 1 0 0\n"
                                                 "F1 f1 0 0 1 -9 0 0 1 1 0\n"
                                                 "F1 m1 0 0 2 -9 1 1 0 0 0\n"
                                                 "F2 o2 f2 m2 2 -1.25 1 0 0 1 9\n"
                                                 "F2 f2 0 0 1 -9 2 0 0 1 0\n"
                                                 "F2 m2 0 0 2 -9 1 1 0 0 0\n");
    EXPECT_EQ(read_file(p.out + "variants.txt"), "#number CHROM POS ID REF ALT counted note\n"
                                                 "1 chr1 100 rs1 A C C tie\n"
                                                 "2 chr1 200 rs2 G T T split:1/2\n"
                                                 "3 chr1 200 rs2 G A A split:2/2\n"
                                                 "4 chr1 300 . C G C -\n"
                                                 "5 chr2 50 rs4 T G G -\n");
    // The one switched variant is chr1:300 and the one tie is rs1. An ALT that no parent carries,
    // as at rs4, is still the rarer allele and stays counted.
    EXPECT_TRUE(has(p.run.out, "the other allele for 1 variants, ALT on a tie for 1"))
        << p.run.out;
    EXPECT_EQ(read_file(p.out + "weights.txt"), "1\n1\n1\n1\n1\n");
    EXPECT_TRUE(has(p.run.out, "eligible variants (weight 1): 5 (no mask: all)"));
}

TEST(StudyPrepare, GeneLinesMergeIntoOneSpanningRegion)
{
    ScratchDir d;
    // GENE_A has three lines, with GENE_C between them and its last interval inside its first, so
    // neither adjacency nor order may matter. The smallest start is 99 and the largest end 300.
    // BED starts count from 0, so the span covers positions 100 to 300 and takes in the variants
    // at both edges.
    d.file("exons.bed", "chr1\t99\t150\tGENE_A\nchr2\t0\t100\tGENE_C\nchr1\t250\t300\tGENE_A\n"
                        "chr1\t120\t130\tGENE_A\n");
    write_study(d);
    const ProgramResult r = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", "study.vcf", "--ped", "study.ped", "--genes", "exons.bed", "--out", "exons"},
        d.path);
    ASSERT_EQ(r.status, 0) << r.err;
    // The span 99-300 holds variants 1 to 4, the intron's too.
    EXPECT_EQ(read_file(d.path + "/exons/regions.txt"), "GENE_A 1 4\nGENE_C 5 5\n");
    // Genes are counted by name, so the four lines of exons.bed make two genes.
    EXPECT_TRUE(has(r.out, "genes: 2 in exons.bed; regions written: 2; skipped, no variant: 0\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "genes named on several lines, each one region spanning its "
                           "intervals: 1 (from 3 lines)\n"))
        << r.out;
}

// The program must take away the folders it created and nothing else. The three runs share one
// scratch folder, and the checks after each run show that the next one starts from the same state.
TEST(StudyPrepare, FailedRunRemovesTheFoldersItMade)
{
    ScratchDir d;
    d.file("bad.vcf", std::string(study_vcf).replace(std::string(study_vcf).find("chr1\t300"), 8,
                                                      "chr1\t300x"));
    write_study(d);
    std::filesystem::create_directory(d.path + "/old");
    d.file("old/keep.txt", "kept\n");
    const std::string bad_vcf = "bad.vcf line 9 (chr1): the position is not a number from 1 "
                                "up: '300x'";
    // A folder holding files of its own is not replaced by a study (nor
    // is anything written before that is known).
    const std::string foreign = "old/keep.txt: not written by orvane-prepare: --out must be a "
                                "new folder, an empty one or a study folder (the whole folder "
                                "is replaced by the new study)";
    // In the first run both new and deeper are made, so both must go; in the second only deeper
    // is. In the third the folder itself is refused, and that message must come first although the
    // VCF is bad too. The spelled-out std::pair gives the list its element type, which the bare
    // braces after it can't.
    for (const auto& [out, message] : {std::pair{"new/deeper/", bad_vcf},
                                       {"old/deeper", bad_vcf}, {"old", foreign}}) {
        SCOPED_TRACE(out);
        const ProgramResult r = run_program(
            ORVANE_PREPARE_BIN,
            {"--vcf", "bad.vcf", "--ped", "study.ped", "--genes", "genes.bed", "--out", out},
            d.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "orvane-prepare: error: " + message + "\n");
        EXPECT_FALSE(file_exists(d.path + "/new"));
        EXPECT_FALSE(file_exists(d.path + "/old/deeper"));
        EXPECT_EQ(read_file(d.path + "/old/keep.txt"), "kept\n");
    }
}

// plink1.9 writes a record without ALT with A1 "0", and without
// --double-id splits the VCF sample names at "_".
TEST(StudyPrepare, PlinkMonomorphicAndSplitNames)
{
    // The PLINK sets are made here by the real tool, so without it there is nothing to test.
    ASSERT_FALSE(find_tool("plink1.9").empty()) << "plink1.9 not found (tools/setup installs it)";
    ScratchDir d;
    const ProgramResult s = run_program(
        ORVANE_SIMULATE_BIN,
        {"--vcf", "--trios", "20", "--variants", "60", "--regions", "4", "--seed", "2", "sim"},
        d.path);
    ASSERT_EQ(s.status, 0) << s.err;
    const std::string sim = d.path + "/sim";
    // The awk program prints the first record twice: once with ALT "." and every genotype 0/0,
    // then as it was, so mono.vcf has one record more than study.vcf. --keep-allele-order stops
    // plink from swapping A1 and A2 by frequency, which would change the counted allele. The
    // commands are joined by &&, so the status covers all of them.
    const ProgramResult made = shell(
        "awk 'BEGIN{OFS=\"\\t\"} /^#/{print; next} !done{r=$0; $5=\".\"; "
        "for(i=10;i<=NF;i++) $i=\"0/0\"; print; print r; done=1; next} {print}' study.vcf > "
        "mono.vcf && plink1.9 --vcf mono.vcf --keep-allele-order --double-id --make-bed "
        "--out mono >plink.log 2>&1 && plink1.9 --vcf study.vcf --keep-allele-order "
        "--make-bed --out split >>plink.log 2>&1",
        sim);
    ASSERT_EQ(made.status, 0) << made.err << read_file(sim + "/plink.log");
    // Confirms that plink really wrote A1 as 0. The other allele is the REF of whichever record
    // the simulator put first, so each of the four bases is accepted.
    ASSERT_TRUE(has(read_file(sim + "/mono.bim"), "\t0\tT\n") ||
                has(read_file(sim + "/mono.bim"), "\t0\tA\n") ||
                has(read_file(sim + "/mono.bim"), "\t0\tC\n") ||
                has(read_file(sim + "/mono.bim"), "\t0\tG\n"));
    const std::vector<std::string> common = {"--text", "--ped", "study.ped", "--genes",
                                             "genes.bed"};
    // Takes its arguments by value, so adding the common options leaves the caller's list alone.
    // It runs in the simulator's folder, where all the relative names resolve.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), common.begin(), common.end());
        return run_program(ORVANE_PREPARE_BIN, args, sim);
    };
    const ProgramResult v = run({"--vcf", "mono.vcf", "--out", "from_vcf"});
    const ProgramResult b = run({"--bfile", "mono", "--out", "from_plink"});
    ASSERT_EQ(v.status, 0) << v.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_TRUE(has(v.out, "records dropped, no ALT allele: 1\n")) << v.out;
    EXPECT_TRUE(has(b.out, "records dropped, no ALT allele (.bim A1 0: monomorphic): 1\n"))
        << b.out;
    // Compared with the simulator's own files, made without the extra record. If the dropped
    // record still took a number, every later variant and region bound would move up by one.
    EXPECT_EQ(read_file(sim + "/from_plink/pedigree.txt"), read_file(sim + "/pedigree.txt"));
    EXPECT_EQ(read_file(sim + "/from_plink/regions.txt"), read_file(sim + "/regions.txt"));

    const ProgramResult split = run({"--bfile", "split", "--out", "from_split"});
    EXPECT_EQ(split.status, 2);
    EXPECT_EQ(split.err, "orvane-prepare: error: split.fam line 4: individual '1' (IID) is also "
                         "on line 1; the IIDs look split from the FIDs at \"_\" (the PED names "
                         "FAM1_1): make the set again with plink1.9 --double-id\n");
}

TEST(StudyPrepare, HelpListsEveryOptionWithItsDefault)
{
    ScratchDir d;
    const ProgramResult r = run_program(ORVANE_PREPARE_BIN, {"--help"}, d.path);
    EXPECT_EQ(r.status, 0);
    // Each piece is searched for by itself, so the layout of the help may change freely, but an
    // option that is renamed or given a new default must be changed here too.
    for (const char* o : {"--vcf FILE", "--bfile PREFIX", "--ped FILE", "--genes FILE",
                          "--mask FILE", "--out DIR", "--count alt|minor", "[alt]",
                          "--trait auto|binary|quantitative", "[auto]", "--build 37|38", "[38]",
                          "--threads N", "[0]", "(N - 2) / 2 decode records"})
        EXPECT_TRUE(has(r.out, o)) << o;
}

} // namespace
