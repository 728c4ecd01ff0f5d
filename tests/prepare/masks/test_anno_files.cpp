// orvane-prepare from an annotation file, a set list and mask definitions:
// the same selections as the equivalent --genes/--mask run, the test plan
// exactly, and each hostile file refused or counted with one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "prepare/study_files.h"
#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

// Windows line ends and header lines throughout; rs2 names both variants of
// the split record; 1:300:C:G is the unnamed one without "chr".
const char* const anno = "ID GENE ANNOTATION DOMAIN\r\n"
                         "rs1 GENE_A lof d1\r\n"
                         "rs2 GENE_A missense\r\n"
                         "1:300:C:G GENE_A lof\r\n"
                         "rs4 GENE_C missense\r\n"
                         "rs9 GENE_C lof\r\n";
// GENE_A's three IDs stand for variants 1 to 4, since rs2 counts for two, and rs4 is variant 5. So
// the plans below read GENE_A 1 4 and GENE_C 5 5, with rs9 adding nothing.
const char* const sets = "SET CHROM POS IDS\r\n"
                         "GENE_A chr1 100 rs1,rs2,1:300:C:G\r\n"
                         "GENE_C chr2 50 rs4,rs9\r\n";

// What one run leaves for the checks. run.out is the text the program printed, while the outer out
// is a path, so the two must not be mixed up.
struct Prepared {
    ProgramResult run;
    // The scratch directory with a slash at its end, not the --out directory. A test adds its own
    // --out name, as in out + "many/" + f.
    std::string out;
};

// Writes the small study into d and runs the program on it, with extra put after the shared
// arguments. A test may call this twice on one ScratchDir, but then each run needs its own --out
// name or the second would write over what the first is compared by.
Prepared prepare(const ScratchDir& d, const std::vector<std::string>& extra)
{
    d.file("study.vcf", study_vcf);
    d.file("study.ped", study_ped);
    std::vector<std::string> args = {"--text", "--vcf", "study.vcf", "--ped", "study.ped"};
    args.insert(args.end(), extra.begin(), extra.end());
    return {run_program(ORVANE_PREPARE_BIN, args, d.path), d.path + "/"};
}

// Plain substring search. A part that ends in a newline also pins the end of the line, so a count
// of 1 cannot be met by 12.
bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Runs the same study twice in one directory, once from the three annotation files and once from a
// BED file and a plain variant list, then compares the outputs. Fixed texts follow, because
// equality alone would also hold if both runs were wrong in the same way.
TEST(AnnoFiles, GiveTheSelectionsOfTheEquivalentGenesAndMaskRun)
{
    ScratchDir d;
    d.file("anno.txt", anno);
    d.file("sets.txt", sets);
    // One mask that takes both categories in use, so that it selects what the plain list in
    // mask.txt selects. The first line is a header and must not turn up as a mask in tests.txt.
    d.file("masks.txt", "mask categories\r\nM1 lof,missense\r\n");
    // BED starts count from 0 and ends are exclusive: 99 to 300 covers positions 100 to 300, which
    // just takes in the variant at 300.
    d.file("genes.bed", "chr1\t99\t300\tGENE_A\nchr2\t0\t100\tGENE_C\n");
    // The variant at 300 is written with "chr" here and without it in anno.txt; both spellings
    // must find the same variant. rs9 is left out, as it matches nothing.
    d.file("mask.txt", "rs1\nrs2\nchr1:300:C:G\nrs4\n");
    const Prepared many = prepare(d, {"--anno-file", "anno.txt", "--set-list", "sets.txt",
                                 "--mask-def", "masks.txt", "--out", "many"});
    // ASSERT rather than EXPECT: after a failed run the file comparisons would only add noise.
    ASSERT_EQ(many.run.status, 0) << many.run.err;
    const Prepared one = prepare(d, {"--genes", "genes.bed", "--mask", "mask.txt", "--out", "one"});
    ASSERT_EQ(one.run.status, 0) << one.run.err;
    for (const char* f : {"pedigree.txt", "pass.txt", "regions.txt", "weights.txt", "variants.txt"})
        EXPECT_EQ(read_file(many.out + "many/" + f), read_file(one.out + "one/" + f)) << f;
    EXPECT_EQ(read_file(many.out + "many/regions.txt"), "GENE_A 1 4\nGENE_C 5 5\n");
    // A region line gives the name, first variant, last variant and number of variant lines that
    // follow; each of those is a variant number and its mask digits. No --aaf-bins was given, so
    // the single 0.01 bin is the default. Its second number is 0.01 rounded to single precision.
    EXPECT_EQ(read_file(many.out + "many/tests.txt"), "#orvane-tests 1\n"
                                                      "mask M1 lof,missense\n"
                                                      "bin 0.01 0.00999999978\n"
                                                      "region GENE_A 1 4 4\n"
                                                      "1 1\n2 1\n3 1\n4 1\n"
                                                      "region GENE_C 5 5 1\n"
                                                      "5 1\n");
    // rs9 is annotated but in no genotype file.
    EXPECT_TRUE(has(many.run.out, "    mask ID matching no variant: rs9\n")) << many.run.out;
    // Here the unmatched ID is reported per set, as SET:ID, in addition to the plain ID above.
    EXPECT_TRUE(has(many.run.out, "set-list IDs (SET:ID) in a mask matching no variant: 1\n"
                                  "    GENE_C:rs9\n"));
}

// Three masks, three bins and four sets, two of them added here, to show how the plan grows and
// what is only counted instead of refused.
TEST(AnnoFiles, WriteOneMembershipColumnPerMaskAndCountWhatMatchesNothing)
{
    ScratchDir d;
    // The added line ends in a bare newline after lines with Windows ends, so both kinds meet in
    // one file. A second line for rs1 is allowed because it names another set; two categories
    // within one set are an error, as the hostile cases show.
    d.file("anno.txt", std::string(anno) + "rs1 GENE_X lof\n");
    // rs1 in a second set: overlapping genes are kept, and counted.
    d.file("sets.txt", std::string(sets) + "GENE_X chr1 100 rs1,rsNONE\r\nGENE_Y chr9 1 rsNONE\n");
    // No annotation has typo_cat. The mask still keeps its place in the plan, with 0 in its column
    // for every variant.
    d.file("masks.txt", "LoF lof\nLoF_mis lof,missense\nodd typo_cat\n");
    const Prepared r = prepare(d, {"--anno-file", "anno.txt", "--set-list", "sets.txt", "--mask-def",
                              "masks.txt", "--aaf-bins", "0.001,0.01,0.5", "--out", "o"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    // Digits follow the order of the mask lines. rs1 is lof, so it is in LoF and LoF_mis but not
    // in odd: 110. rs2 is missense, so variants 2 and 3 both get 010. Of the bounds, 0.5 is exact
    // in single precision and prints unchanged, unlike the other two.
    EXPECT_EQ(read_file(r.out + "o/tests.txt"), "#orvane-tests 1\n"
                                                "mask LoF lof\n"
                                                "mask LoF_mis lof,missense\n"
                                                "mask odd typo_cat\n"
                                                "bin 0.001 0.00100000005\n"
                                                "bin 0.01 0.00999999978\n"
                                                "bin 0.5 0.5\n"
                                                "region GENE_A 1 4 4\n"
                                                "1 110\n2 010\n3 010\n4 110\n"
                                                "region GENE_C 5 5 1\n"
                                                "5 010\n"
                                                "region GENE_X 1 1 1\n"
                                                "1 110\n");
    const std::string& s = r.run.out;
    // Four sets are listed but only three become regions, as GENE_Y holds nothing but rsNONE. The
    // one variant in more than one set is rs1, in GENE_A and GENE_X.
    for (const char* line :
         {"test plan (tests.txt): 3 masks x 3 frequency bins over 3 regions\n",
          "variants in more than one set: 1\n", "mask categories no annotation has: 1\n    typo_cat\n",
          "sets with no variant in a mask (no region): 1\n    GENE_Y\n"})
        EXPECT_TRUE(has(s, line)) << line << "\n" << s;
}

// One bad input: the text of the three files, added arguments and the expected error. Inside the
// test, anno and sets in the case table mean the good file texts above, not these fields.
struct Hostile {
    const char* name;
    std::string anno;
    std::string sets;
    std::string masks;
    std::vector<std::string> extra;
    // All of standard error, with its final newline.
    std::string message;
};

// In each case one file or option is wrong and the rest are good, so the message can only come
// from that fault.
TEST(AnnoFiles, HostileFilesAreRefusedWithOneLine)
{
    const std::vector<Hostile> cases = {
        {"anno_two_columns", "rs1 GENE_A\n", sets, "M lof\n", {},
         "orvane-prepare: error: anno.txt line 1: 2 columns: an annotation line is variant ID, "
         "set name, category (and an optional fourth column, ignored)\n"},
        {"anno_two_categories", "rs1 GENE_A lof\nrs1 GENE_A missense\n", sets, "M lof\n", {},
         "orvane-prepare: error: anno.txt line 2: variant rs1 in set GENE_A is given two "
         "categories (lof and missense)\n"},
        {"sets_three_columns", anno, "GENE_A chr1 100\n", "M lof\n", {},
         "orvane-prepare: error: sets.txt line 1: 3 columns: a set line is set name, "
         "chromosome, position, comma-separated variant IDs\n"},
        {"sets_duplicate", anno, "GENE_A chr1 100 rs1\nGENE_A chr1 100 rs2\n", "M lof\n", {},
         "orvane-prepare: error: sets.txt line 2: set GENE_A is listed twice (first on line 1)\n"},
        {"sets_bad_position", anno, "GENE_A chr1 100 rs1\nGENE_B chr1 x rs2\n", "M lof\n", {},
         "orvane-prepare: error: sets.txt line 2: position 'x' is not a whole number\n"},
        // A set is a region: its name is held to the 99 characters of one.
        {"sets_long_name", anno, "GENE_A chr1 100 rs1\n" + std::string(100, 'S') + " chr1 200 rs2\n",
         "M lof\n", {},
         "orvane-prepare: error: sets.txt line 2: set name of 100 characters; at most 99\n"},
        {"anno_long_set_name", "rs1 " + std::string(120, 'S') + " lof\n", sets, "M lof\n", {},
         "orvane-prepare: error: anno.txt line 1: set name of 120 characters; at most 99\n"},
        {"masks_one_column", anno, sets, "M\n", {},
         "orvane-prepare: error: masks.txt line 1: 1 column: a mask line is mask name, "
         "comma-separated categories\n"},
        {"masks_duplicate", anno, sets, "M lof\nM missense\n", {},
         "orvane-prepare: error: masks.txt line 2: mask M is defined twice (first on line 1)\n"},
        {"masks_dot", anno, sets, "M.1 lof\n", {},
         "orvane-prepare: error: masks.txt line 1: mask name M.1 has a '.': tests are named "
         "GENE.MASK.BIN\n"},
        {"bins_falling", anno, sets, "M lof\n", {"--aaf-bins", "0.01,0.001"},
         "orvane-prepare: error: --aaf-bins: the bounds must rise ('0.001' after '0.01')\n"},
        {"bins_zero", anno, sets, "M lof\n", {"--aaf-bins", "0"},
         "orvane-prepare: error: --aaf-bins: '0' is not a frequency above 0 and at most 1\n"},
        {"with_genes", anno, sets, "M lof\n", {"--genes", "sets.txt"},
         "orvane-prepare: error: --genes: not with --set-list, --anno-file and --mask-def (the "
         "sets and masks come from those)\n"},
    };
    // Each case gets a new directory, so a tests.txt from one case cannot upset the check for its
    // absence in the next.
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir d;
        d.file("anno.txt", c.anno);
        d.file("sets.txt", c.sets);
        d.file("masks.txt", c.masks);
        std::vector<std::string> args = {"--anno-file", "anno.txt", "--set-list", "sets.txt",
                                         "--mask-def", "masks.txt", "--out", "o"};
        // The --genes case points at sets.txt, a file that exists, so the refusal is about the
        // combination and not about a missing file.
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Prepared r = prepare(d, args);
        EXPECT_EQ(r.run.status, 2);
        // Compared whole rather than searched, so any further line of output fails the case too.
        EXPECT_EQ(r.run.err, c.message);
        // A refused run must leave no test plan behind that a later step could pick up.
        EXPECT_FALSE(std::filesystem::exists(d.path + "/o/tests.txt"));
    }
    // Without the set list, the other two are refused.
    ScratchDir d;
    d.file("anno.txt", anno);
    const Prepared r = prepare(d, {"--anno-file", "anno.txt", "--out", "o"});
    // --mask-def is missing as well, but the one line names --set-list.
    EXPECT_EQ(r.run.err, "orvane-prepare: error: --set-list: required with --anno-file, "
                         "--set-list and --mask-def (see --help)\n");
}

} // namespace
