// Hostile study files: each must end in exactly one line
// "orvane-prepare: error: FILE line N: ..." and exit status 2, leaving no
// half-made files in the output folder (and the files of an earlier run as
// they were); or, for the harmless ones, in a run that says what it did.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "prepare/study_files.h"
#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

// Seven samples as in the VCF; two variants; every call homozygous A1.
const char* const plink_fam = "F1 m1 0 0 2 -9\nF1 o1 0 0 1 -9\nF1 f1 0 0 1 -9\nX x1 0 0 1 -9\n"
                              "F2 f2 0 0 1 -9\nF2 m2 0 0 2 -9\nF2 o2 0 0 2 -9\n";
// Columns are chromosome, ID, genetic distance, position, A1 and A2, so rs1 has A1 C over A2 A, as
// in the study VCF. Rows replace "200" in this text to spoil the second line only: "50" puts it
// before position 100, and "2x0" makes it unreadable.
const char* const plink_bim = "1\trs1\t0\t100\tC\tA\n1\trs2\t0\t200\tT\tG\n";
// Two magic bytes, the mode byte 01 for variant-major, then the genotypes: four samples share a
// byte, so 7 samples take 2 bytes per variant and 2 variants take 4, making 7 bytes in all. The
// bits 00 mean homozygous A1. Changing the number of lines in plink_fam or plink_bim means working
// out this length again, or the rows that expect a later error would stop at the size check.
const std::string plink_bed = std::string("\x6c\x1b\x01", 3) + std::string(4, '\0');

// Changes the first occurrence only. A text that is not found fails the test, because the row
// would otherwise run on the unspoiled file and be blamed on the program. It is EXPECT and not
// ASSERT since gtest's ASSERT macros return without a value, which a function returning a string
// cannot do.
std::string replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// One row of the table: how the folder differs from the good study, how the program is called, and
// what it must answer. Fields are filled by position in cases(), so a new field in the middle
// shifts every row.
struct Case {
    const char* name;
    // File contents that differ from the good study (by file name).
    std::map<std::string, std::string> files;
    // Shell commands run in the folder after writing the files.
    std::string make;
    // Arguments; the default reads study.vcf.
    std::vector<std::string> args;
    // Also chooses which checks run. With a nonzero status, message must be the whole of stderr
    // and the output folder must be untouched; with 0, message must end a line of stdout and
    // regions.txt must be that of the good study.
    int status;
    std::string message;  // the whole error line, or a line of the summary
};

// The names are relative and resolve in the scratch folder the program is started in. The output
// folder must stay "out", because the test plants a file there and lists that folder afterwards.
std::vector<std::string> vcf_args(const std::string& vcf)
{
    return {"--vcf", vcf, "--ped", "study.ped", "--genes", "genes.bed", "--out", "out"};
}

// Through a shell that limits the size of written files to one block.
std::vector<std::string> wrapped(std::vector<std::string> args)
{
    // After -c and the script, sh takes the next word as $0 and the rest as "$@", so the program's
    // path becomes $0 and its arguments follow unchanged. The exec puts the program in the shell's
    // place, so the exit status and stderr are its own. A write past the limit raises SIGXFSZ,
    // which kills a process by default; the expected status 2 and "File too large" need the
    // program to outlive that signal and see the write fail.
    args.insert(args.begin(), {"-c", "ulimit -f 1 && exec \"$0\" \"$@\"", ORVANE_PREPARE_BIN});
    return args;
}

// PLINK sets are named by prefix, so these arguments read set.bed, set.bim and set.fam, which each
// row using them must supply. Any study.vcf in the folder is not named here and plays no part.
const std::vector<std::string> plink_args = {"--bfile", "set", "--ped", "study.ped", "--genes",
                                             "genes.bed", "--out", "out"};

// Builds the whole table at once, which also runs the checks inside replace() before the first
// case starts. The rows don't depend on each other or on their order, as each one gets a folder of
// its own.
std::vector<Case> cases()
{
    const std::string vcf = study_vcf;
    // Failing rows spell out the complete line after this prefix, since stderr is compared as a
    // whole and not searched.
    const std::string e = "orvane-prepare: error: ";
    const std::string rec8 = "chr1\t200\trs2\tG\tT,A\t.\tPASS\t.\tGT\t0/1\t1/2\t0/2\t0/0\t0/0\t0/1\t0/0\n";
    const std::string rec7 = "chr1\t100\trs1\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/1\t0/0\t./.\t1/1\t0/1\t0/1\n";
    // One character more than the 99 the error message allows, so the row tests the limit itself.
    const std::string long_name(100, 'g');
    // Some rows rest on exact sizes. An empty BGZF block of 28 bytes ends a complete file, so head
    // -c -28 removes just that marker and leaves all the data. The gene line with a NUL gives its
    // length, 16, because a plain literal would end at the NUL. The short .bed keeps 6 of its 7
    // bytes. Rows for a bad option value pass that option alone, so the value must be refused
    // before the required options are missed.
    return {
        {"not a VCF", {{"study.vcf", "hello\n"}}, "", vcf_args("study.vcf"), 2,
         e + "study.vcf: not a VCF or BCF file (unknown text)"},
        {"VCF without records", {{"study.vcf", vcf.substr(0, vcf.find("chr1\t100"))}}, "",
         vcf_args("study.vcf"), 2, e + "study.vcf: no variant to write (0 records read)"},
        {"bgzipped VCF cut short", {}, "bgzip -c study.vcf > full.gz && head -c -28 full.gz > cut.vcf.gz",
         vcf_args("cut.vcf.gz"), 2,
         e + "cut.vcf.gz: truncated: the BGZF end-of-file block is missing (the file was cut short)"},
        {"BCF cut short", {}, "bcftools view -Ob -o full.bcf study.vcf && head -c -28 full.bcf > cut.bcf",
         vcf_args("cut.bcf"), 2,
         e + "cut.bcf: truncated: the BGZF end-of-file block is missing (the file was cut short)"},
        {"record with a sample column fewer", {{"study.vcf", replace(vcf, "0/1\t0/0\n", "0/1\n")}},
         "", vcf_args("study.vcf"), 2,
         e + "study.vcf line 8: cannot read the record (htslib: Number of columns at chr1:200 "
             "does not match the number of samples (6 vs 7))"},
        {"record with a sample column more", {{"study.vcf", replace(vcf, rec8, rec8.substr(0, rec8.size() - 1) + "\t0/0\n")}},
         "", vcf_args("study.vcf"), 2,
         e + "study.vcf line 8 (chr1:200): wrong number of sample columns: 8 sample columns, the "
             "header names 7"},
        {"allele index beyond the ALT alleles", {{"study.vcf", replace(vcf, "1/2", "1/3")}}, "",
         vcf_args("study.vcf"), 2,
         e + "study.vcf line 8 (chr1:200): a genotype that is not an allele index: sample o1 "
             "has allele 3, the record has 3 alleles"},
        {"genotype that is not a number", {{"study.vcf", replace(vcf, "1/2", "A/2")}}, "",
         vcf_args("study.vcf"), 2,
         e + "study.vcf line 8: cannot read the record (htslib: Couldn't read GT data: value "
             "not a number or '.' at chr1:200)"},
        {"position that is not a number", {{"study.vcf", replace(vcf, "chr1\t200", "chr1\tx200")}},
         "", vcf_args("study.vcf"), 2,
         e + "study.vcf line 8 (chr1): the position is not a number from 1 up"},
        {"records out of order", {{"study.vcf", replace(replace(vcf, rec7, ""), rec8, rec8 + rec7)}},
         "", vcf_args("study.vcf"), 2,
         e + "study.vcf line 8 (chr1:100): not sorted: position 100 comes after 200 on chr1; "
             "sort the file first (bcftools sort)"},
        {"BCF records out of order", {{"study.vcf", replace(replace(vcf, rec7, ""), rec8, rec8 + rec7)}},
         "bcftools view -Ob -o unsorted.bcf study.vcf", vcf_args("unsorted.bcf"), 2,
         e + "unsorted.bcf record 2 (chr1:100): not sorted: position 100 comes after 200 on "
             "chr1; sort the file first (bcftools sort)"},
        {"chromosome again after another", {{"study.vcf", vcf + "chr1\t400\t.\tA\tC\t.\t.\t.\tGT\t0/0\t0/0\t0/0\t0/0\t0/0\t0/0\t0/0\n"}},
         "", vcf_args("study.vcf"), 2,
         e + "study.vcf line 11 (chr1:400): not sorted: chromosome chr1 appears again after "
             "chr2; sort the file first (bcftools sort)"},
        {"PED line with five columns", {{"study.ped", replace(study_ped, "F1 o1 f1 m1 1 0.5", "F1 o1 f1 m1 1")}},
         "", vcf_args("study.vcf"), 2,
         e + "study.ped line 3: 5 columns; a family line needs 6 (FID IID PAT MAT SEX PHENO)"},
        {"IID twice in the PED", {{"study.ped", std::string(study_ped) + "F9 f1 0 0 1 -9\n"}}, "",
         vcf_args("study.vcf"), 2,
         e + "study.ped line 7: individual 'f1' (IID) is also on line 1"},
        {"offspring phenotype not a number", {{"study.ped", replace(study_ped, "1 0.5", "1 high")}},
         "", vcf_args("study.vcf"), 2,
         e + "study.ped line 3: phenotype 'high' of 'o1' is not a number (-9 or NA: missing)"},
        // One individual in two roles of a trio.
        {"father is the mother", {{"study.ped", replace(study_ped, "F1 o1 f1 m1", "F1 o1 m1 m1")}},
         "", vcf_args("study.vcf"), 2, e + "study.ped line 3: 'o1' has 'm1' as both father and mother"},
        {"offspring is its own father", {{"study.ped", replace(study_ped, "F1 o1 f1 m1", "F1 o1 o1 m1")}},
         "", vcf_args("study.vcf"), 2, e + "study.ped line 3: 'o1' is named as its own father"},
        {"offspring is its own mother", {{"study.ped", replace(study_ped, "F1 o1 f1 m1", "F1 o1 f1 o1")}},
         "", vcf_args("study.vcf"), 2, e + "study.ped line 3: 'o1' is named as its own mother"},
        // A NaN or an infinity would make every statistic of the study NaN.
        {"offspring phenotype nan", {{"study.ped", replace(study_ped, "1 0.5", "1 nan")}},
         "", vcf_args("study.vcf"), 2,
         e + "study.ped line 3: phenotype 'nan' of 'o1' is not a number (-9 or NA: missing)"},
        {"offspring phenotype inf", {{"study.ped", replace(study_ped, "1 0.5", "1 -inf")}},
         "", vcf_args("study.vcf"), 2,
         e + "study.ped line 3: phenotype '-inf' of 'o1' is not a number (-9 or NA: missing)"},
        {"offspring phenotype beyond the float range",
         {{"study.ped", replace(study_ped, "1 0.5", "1 1e999")}}, "", vcf_args("study.vcf"), 2,
         e + "study.ped line 3: phenotype '1e999' of 'o1' is not a number (-9 or NA: missing)"},
        {"PED IIDs that are not the sample names", {{"study.ped", "F1 F1_1 0 0 1 -9\nF1 F1_2 0 0 2 -9\nF1 F1_3 F1_1 F1_2 1 1\n"}},
         "", vcf_args("study.vcf"), 2,
         e + "study.ped: no complete trio: 1 individuals with both parents named, 1 with a "
             "member not among the genotype samples, first F1_3 (offspring F1_3 not among the "
             "samples), 0 with a missing phenotype"},
        {"every offspring phenotype missing", {{"study.ped", replace(replace(study_ped, "1 0.5", "1 NA"), "2 -1.25", "2 -9")}},
         "", vcf_args("study.vcf"), 2,
         e + "study.ped: no complete trio: 3 individuals with both parents named, 1 with a "
             "member not among the genotype samples, first o3 (offspring o3 not among the "
             "samples), 2 with a missing phenotype"},
        {"gene line with three columns", {{"genes.bed", "chr1\t99\t200\n"}}, "", vcf_args("study.vcf"), 2,
         e + "genes.bed line 1: 3 columns; a gene line needs 4 (chromosome, start, end, name)"},
        {"gene ending before its start", {{"genes.bed", "# genes\nchr1\t300\t200\tG\n"}}, "",
         vcf_args("study.vcf"), 2, e + "genes.bed line 2: end 200 is before start 300"},
        {"gene start not a number", {{"genes.bed", "chr1\t1e3\t2000\tG\n"}}, "", vcf_args("study.vcf"), 2,
         e + "genes.bed line 1: start '1e3' is not a whole number"},
        {"gene end negative", {{"genes.bed", "chr1\t10\t-5\tG\n"}}, "", vcf_args("study.vcf"), 2,
         e + "genes.bed line 1: end '-5' is not a whole number"},
        {"gene name of 100 characters", {{"genes.bed", "chr1\t10\t500\t" + long_name + "\n"}}, "",
         vcf_args("study.vcf"), 2,
         e + "genes.bed line 1: gene name of 100 characters; at most 99"},
        {"gene file with a NUL byte", {{"genes.bed", std::string("chr1\t10\t500\tG\0X\n", 16)}}, "",
         vcf_args("study.vcf"), 2, e + "genes.bed line 1: a NUL byte in the line"},
        {"gene file spelling chromosomes 1 and 2",
         {{"genes.bed", "1\t99\t200\tGENE_A\n1\t150\t300\tGENE_B\nchr2\t0\t10\tGENE_EMPTY\n"
                        "chr3\t0\t100\tGENE_NOCHR\n2\t0\t100\tGENE_C\n"}},
         "", vcf_args("study.vcf"), 0,
         "chromosome names: genes file 1 matched genotypes chr1 (leading \"chr\" ignored)"},
        {"PLINK .bed that is not one", {{"set.fam", plink_fam}, {"set.bim", plink_bim}, {"set.bed", "BED\n"}},
         "", plink_args, 2, e + "set.bed: not a PLINK .bed file (its first bytes are not 6c 1b)"},
        {"PLINK .bed sample-major", {{"set.fam", plink_fam}, {"set.bim", plink_bim}, {"set.bed", std::string("\x6c\x1b\x00", 3) + std::string(4, '\0')}},
         "", plink_args, 2,
         e + "set.bed: sample-major .bed (mode byte 00); only variant-major (01) is read"},
        {"PLINK .bed shorter than .bim x .fam", {{"set.fam", plink_fam}, {"set.bim", plink_bim}, {"set.bed", plink_bed.substr(0, 6)}},
         "", plink_args, 2,
         e + "set.bed: 6 bytes, but 2 variants (.bim) x 7 samples (.fam) need 7; the set is "
             "truncated or its files do not belong together"},
        {"PLINK .bim with a bad position", {{"set.fam", plink_fam}, {"set.bim", replace(plink_bim, "200", "2x0")}, {"set.bed", plink_bed}},
         "", plink_args, 2, e + "set.bim line 2: position '2x0' is not a number from 1 up"},
        {"PLINK .bim out of order", {{"set.fam", plink_fam}, {"set.bim", replace(plink_bim, "200", "50")}, {"set.bed", plink_bed}},
         "", plink_args, 2,
         e + "set.bim line 2 (1:50): not sorted: position 50 comes after 100 on 1; sort the "
             "file first (bcftools sort)"},
        {"PLINK .fam with an IID twice", {{"set.fam", replace(plink_fam, "x1", "o1")}, {"set.bim", plink_bim}, {"set.bed", plink_bed}},
         "", plink_args, 2, e + "set.fam line 4: individual 'o1' (IID) is also on line 2"},
        {"position with letters after its digits", {{"study.vcf", replace(vcf, "chr1\t200", "chr1\t200x")}},
         "", vcf_args("study.vcf"), 2,
         e + "study.vcf line 8 (chr1): the position is not a number from 1 up: '200x'"},
        {"PED comment lines", {{"study.ped", "# families\n" + std::string(study_ped) + "#F9 f1 0 0 1 -9\n"}},
         "", vcf_args("study.vcf"), 0, "families: study.ped, 6 individuals, 3 with both parents named"},
        {"PED individual with one parent named", {{"study.ped", std::string(study_ped) + "F4 o4 f1 0 1 2\nF5 o5 0 m2 1 2\n"}},
         "", vcf_args("study.vcf"), 0, "individuals with only one parent named, no trio: 2; first: o4"},
        {"gene on two lines of one chromosome", {{"genes.bed", std::string(study_genes) + "chr1\t150\t160\tGENE_A\n"}},
         "", vcf_args("study.vcf"), 0,
         "genes named on several lines, each one region spanning its intervals: 1 (from 2 lines)"},
        {"gene on two chromosomes", {{"genes.bed", std::string(study_genes) + "chr2\t0\t100\tGENE_A\n"}},
         "", vcf_args("study.vcf"), 2,
         e + "genes.bed line 7: gene GENE_A is on chr2 here but on chr1 on line 2; the lines of "
             "one gene must share a chromosome"},
        {"PLINK .fam with IIDs split from the FIDs", {{"set.fam", "F1 1 0 0 1 -9\nF2 1 0 0 1 -9\n"}, {"set.bim", plink_bim}, {"set.bed", plink_bed},
                                                     {"study.ped", "F1 F1_3 F1_1 F1_2 1 2\n"}},
         "", plink_args, 2,
         e + "set.fam line 2: individual '1' (IID) is also on line 1; the IIDs look split from "
             "the FIDs at \"_\" (the PED names F1_1): make the set again with plink1.9 --double-id"},
        {"--trait of another kind", {}, "", {"--trait", "case"}, 2,
         e + "--trait: 'case' is not auto, binary or quantitative"},
        {"--build of another kind", {}, "", {"--build", "hg19"}, 2,
         e + "--build: 'hg19' is not 37 or 38 (GRCh37, GRCh38)"},
        {"no --genes", {}, "", {"--vcf", "study.vcf", "--ped", "study.ped", "--out", "out"}, 2,
         e + "--genes: required (see --help)"},
        {"both --vcf and --bfile", {}, "", {"--vcf", "a", "--bfile", "b", "--ped", "p", "--genes", "g", "--out", "o"}, 2,
         e + "--vcf, --bfile: give exactly one of the two (see --help)"},
        {"--count of another kind", {}, "", {"--count", "major"}, 2,
         e + "--count: 'major' is not alt or minor"},
        {"--threads not a number", {}, "", {"--threads", "-1"}, 2,
         e + "--threads: '-1' is not a whole number from 0 to 256"},
        {"unknown option", {}, "", {"--vfc", "study.vcf"}, 2,
         e + "--vfc: unknown option (see --help)"},
        {"output beyond the file size limit", {}, "", wrapped(vcf_args("study.vcf")), 2,
         e + "out/summary.txt: write failed: File too large"},
        {"missing genotype file", {}, "", vcf_args("none.vcf"), 2,
         e + "none.vcf: cannot open: No such file or directory"},
    };
}

// Each case writes the good study, lays its own files over it, runs its commands, and then starts
// the program on the result. EXPECT failures let the remaining cases run, while a failed ASSERT
// ends the whole test, so ASSERT is kept for tools and preparation.
TEST(StudyHostile, EachEndsInOneLineOrSaysWhatItDid)
{
    // The rows on BCF files make their input with bcftools. Asking for the tools before the loop
    // gives one clear failure here instead of a failed shell command in the middle of the table.
    ASSERT_FALSE(find_tool("bcftools").empty()) << "bcftools not found (tools/setup installs it)";
    ASSERT_FALSE(find_tool("bgzip").empty()) << "bgzip not found (tools/setup installs tabix)";
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that no spoiled file or output of one case can reach the
        // next.
        ScratchDir d;
        // The good study, keyed by file name. Names from the row that match one of these replace
        // it, and other names, such as set.bed, are added beside them.
        std::map<std::string, std::string> files = {{"study.vcf", study_vcf},
                                                    {"study.ped", study_ped},
                                                    {"genes.bed", study_genes}};
        // Assignment matters here: insert() would keep the good file where the name already
        // exists, and the case would then test nothing.
        for (const auto& [name, text] : c.files)
            files[name] = text;
        for (const auto& [name, text] : files)
            d.file(name, text);
        // Runs after the files are written because the commands read study.vcf, in its changed
        // form where the row changes it. What they make lies beside the out folder, not in it, so
        // it doesn't disturb the listing below.
        if (!c.make.empty()) {
            const ProgramResult m = shell(c.make, d.path);
            ASSERT_EQ(m.status, 0) << c.make << ": " << m.err;
        }
        // An earlier run's file stays as it was after a failure.
        std::filesystem::create_directory(d.path + "/out");
        // The name must be one the program writes itself. A folder holding a foreign file is
        // refused with an error of its own, which would hide the error each row is about.
        d.file("out/pedigree.txt", "earlier\n");
        // Only wrapped() puts -c first, so this tells the shell row from the others. It reads the
        // first argument without a check, so every row needs at least one.
        const bool through_shell = c.args[0] == "-c";
        const ProgramResult r =
            run_program(through_shell ? "/bin/sh" : ORVANE_PREPARE_BIN, c.args, d.path);
        // Drops the newline at the end of stderr. If stderr is empty, size() - 1 wraps around to
        // the largest value and substr() simply returns an empty text.
        std::cout << "  " << c.name << ": status " << r.status << ": "
                  << (r.status == 0 ? c.message : r.err.substr(0, r.err.size() - 1)) << "\n";
        EXPECT_EQ(r.status, c.status) << r.err;
        // The branch follows the status the row expects, not the one the program gave, so a run
        // that wrongly succeeds is still held to the checks for a failure.
        if (c.status != 0) {
            // Equality, not a search: a warning before the error or a second line after it fails
            // the case.
            EXPECT_EQ(r.err, c.message + "\n");
            // The summary belongs to a finished run, so a failing one must not have printed any
            // part of it.
            EXPECT_EQ(r.out, "");
            std::vector<std::string> left;
            // Directory order is unspecified, but the only listing that passes has a single name,
            // so there is nothing to sort. A temporary file left in the folder shows up here as a
            // second name.
            for (const auto& entry : std::filesystem::directory_iterator(d.path + "/out"))
                left.push_back(entry.path().filename());
            EXPECT_EQ(left, std::vector<std::string>{"pedigree.txt"});
            // The listing compares names only; reading the text back also catches a run that had
            // already written its own pedigree.txt over the earlier one.
            EXPECT_EQ(read_file(d.path + "/out/pedigree.txt"), "earlier\n");
        } else {
            // Notes on harmless oddities belong in the summary on stdout, so stderr must stay
            // empty when the run succeeds.
            EXPECT_EQ(r.err, "");
            // The added newline fixes the end of the line, so a count or name that goes on past
            // the expected text does not match.
            EXPECT_NE(r.out.find(c.message + "\n"), std::string::npos) << r.out;
            // Harmless rows must leave the regions as they are in the good study. A new row with
            // status 0 may therefore respell chromosomes or add lines, but not change which
            // variants a gene holds.
            EXPECT_EQ(read_file(d.path + "/out/regions.txt"), study_regions);
        }
    }
}

} // namespace
