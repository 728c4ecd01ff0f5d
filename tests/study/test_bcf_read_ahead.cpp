// A BCF is read on a thread of its own, dozens of records ahead of the
// decoding: an error late in the file, found by either thread, must give
// the same line whatever the threads, naming the record and quoting what
// htslib said about that record, and the first error in file order wins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "study/study_files.h"
#include "study/study_tools.h"
#include "support/program_run.h"

namespace {

constexpr int records = 120;  // a few rings' worth

// The small study's header and PED, with `records` biallelic records on
// chr1, each the same size in BCF; the one at `unsorted` (1-based, 0: none)
// goes back to position 1.
std::string long_vcf(int unsorted)
{
    std::string vcf = study_vcf;
    vcf.erase(vcf.find("chr1\t100"));
    for (int r = 1; r <= records; ++r) {
        const int pos = r == unsorted ? 1 : 1000 + r;
        vcf += "chr1\t" + std::to_string(pos) +
               "\t.\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/1\t0/0\t./.\t1/1\t0/1\t0/1\n";
    }
    return vcf;
}

// Shell: raw.bcf, the file without its BGZF layer, and REC, the bytes of one
// record; `bad.bcf record K chrom 99` sets a record's CHROM to an undefined contig.
const char* const raw_layout =
    "bgzip -dc study.bcf > raw.bcf && "
    "l_text=$(od -An -t u4 -j 5 -N 4 raw.bcf | tr -d ' ') && head=$((9 + l_text)) && "
    "REC=$((($(stat -c %s raw.bcf) - head) / 120)) && ";

std::string bad_chrom(int record)
{
    return "off=$((head + " + std::to_string(record - 1) + " * REC + 8)) && "
           "printf '\\143\\000\\000\\000' | dd of=bad.bcf bs=1 seek=$off conv=notrunc 2>/dev/null && ";
}

TEST(StudyBcfReadAhead, LateErrorsReadTheSameOnAnyThreads)
{
    ASSERT_FALSE(find_tool("bcftools").empty()) << "bcftools not found (tools/setup installs it)";
    const std::string e = "orvane-prepare: error: ";
    struct Case {
        const char* name;
        int unsorted;
        std::string make;  // after study.bcf is written
        const char* file;
        std::string message;
    };
    const Case cases[] = {
        {"unsorted late", 100, "", "study.bcf",
         e + "study.bcf record 100 (chr1:1): not sorted: position 1 comes after 1099 on chr1; "
             "sort the file first (bcftools sort)"},
        {"cut in the last record", 0,
         std::string(raw_layout) + "head -c -5 raw.bcf > cut.bcf", "cut.bcf",
         e + "cut.bcf record 120: cannot read the record"},
        {"unsorted before a cut", 90,
         std::string(raw_layout) + "head -c -5 raw.bcf > cut.bcf", "cut.bcf",
         e + "cut.bcf record 90 (chr1:1): not sorted: position 1 comes after 1089 on chr1; "
             "sort the file first (bcftools sort)"},
        {"undefined contig late", 0,
         std::string(raw_layout) + "cp raw.bcf bad.bcf && " + bad_chrom(110) + "true", "bad.bcf",
         e + "bad.bcf record 110: cannot read the record (htslib: Bad BCF record at 1110: Invalid "
             "CONTIG id 99)"},
        {"undefined contig after an unsorted record", 70,
         std::string(raw_layout) + "cp raw.bcf bad.bcf && " + bad_chrom(110) + "true", "bad.bcf",
         e + "bad.bcf record 70 (chr1:1): not sorted: position 1 comes after 1069 on chr1; "
             "sort the file first (bcftools sort)"},
        {"undefined contigs a few records apart", 0,
         std::string(raw_layout) + "cp raw.bcf bad.bcf && " + bad_chrom(40) + bad_chrom(50) + "true",
         "bad.bcf",
         e + "bad.bcf record 40: cannot read the record (htslib: Bad BCF record at 1040: Invalid "
             "CONTIG id 99)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir d;
        d.file("study.vcf", long_vcf(c.unsorted));
        d.file("study.ped", study_ped);
        d.file("genes.bed", study_genes);
        const std::string make = "bcftools view -Ob -o study.bcf study.vcf" +
                                 (c.make.empty() ? std::string() : " && " + c.make);
        const ProgramResult m = shell(make, d.path);
        ASSERT_EQ(m.status, 0) << make << ": " << m.err;
        // One thread reads in the decoding thread, as before the reading thread.
        for (const char* threads : {"1", "2", "4", "0"}) {
            SCOPED_TRACE(std::string("--threads ") + threads);
            const ProgramResult r = run_program(
                ORVANE_PREPARE_BIN, {"--vcf", c.file, "--ped", "study.ped", "--genes", "genes.bed",
                                     "--out", "out", "--threads", threads},
                d.path);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, c.message + "\n");
        }
    }
}

} // namespace
