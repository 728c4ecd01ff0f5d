// A BCF is read on a thread of its own, dozens of records ahead of the
// decoding: an error late in the file, found by either thread, must give
// the same line whatever the threads, naming the record and quoting what
// htslib said about that record, and the first error in file order wins.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "prepare/study_files.h"
#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

constexpr int records = 600;  // a few rings' worth

// The small study's header and PED, with `records` biallelic records on
// chr1, each the same size in BCF; the one at `unsorted` (1-based, 0: none)
// goes back to position 1, the one at `bad_allele` gives o1 allele 2.
std::string long_vcf(int unsorted, int bad_allele = 0)
{
    std::string vcf = study_vcf;
    vcf.erase(vcf.find("chr1\t100"));
    for (int r = 1; r <= records; ++r) {
        const int pos = r == unsorted ? 1 : 1000 + r;
        vcf += "chr1\t" + std::to_string(pos) + "\t.\tA\tC\t.\tPASS\t.\tGT\t0/1\t" +
               (r == bad_allele ? "0/2" : "0/1") + "\t0/0\t./.\t1/1\t0/1\t0/1\n";
    }
    return vcf;
}

// Shell: raw.bcf, the file without its BGZF layer, and REC, the bytes of one
// record; `bad.bcf record K chrom 99` sets a record's CHROM to an undefined contig.
const char* const raw_layout =
    "bgzip -dc study.bcf > raw.bcf && "
    "l_text=$(od -An -t u4 -j 5 -N 4 raw.bcf | tr -d ' ') && head=$((9 + l_text)) && "
    "REC=$((($(stat -c %s raw.bcf) - head) / 600)) && ";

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
        int bad_allele;
        std::string make;  // after study.bcf is written
        const char* file;
        std::string message;
    };
    const Case cases[] = {
        {"unsorted late", 500, 0, "", "study.bcf",
         e + "study.bcf record 500 (chr1:1): not sorted: position 1 comes after 1499 on chr1; "
             "sort the file first (bcftools sort)"},
        {"cut in the last record", 0, 0,
         std::string(raw_layout) + "head -c -5 raw.bcf > cut.bcf", "cut.bcf",
         e + "cut.bcf record 600: cannot read the record"},
        {"unsorted before a cut", 490, 0,
         std::string(raw_layout) + "head -c -5 raw.bcf > cut.bcf", "cut.bcf",
         e + "cut.bcf record 490 (chr1:1): not sorted: position 1 comes after 1489 on chr1; "
             "sort the file first (bcftools sort)"},
        {"undefined contig late", 0, 0,
         std::string(raw_layout) + "cp raw.bcf bad.bcf && " + bad_chrom(510) + "true", "bad.bcf",
         e + "bad.bcf record 510: cannot read the record (htslib: Bad BCF record at 1510: Invalid "
             "CONTIG id 99)"},
        {"undefined contig after an unsorted record", 470, 0,
         std::string(raw_layout) + "cp raw.bcf bad.bcf && " + bad_chrom(510) + "true", "bad.bcf",
         e + "bad.bcf record 470 (chr1:1): not sorted: position 1 comes after 1469 on chr1; "
             "sort the file first (bcftools sort)"},
        {"undefined contigs a few records apart", 0, 0,
         std::string(raw_layout) + "cp raw.bcf bad.bcf && " + bad_chrom(440) + bad_chrom(450) + "true",
         "bad.bcf",
         e + "bad.bcf record 440: cannot read the record (htslib: Bad BCF record at 1440: Invalid "
             "CONTIG id 99)"},
        // Found where the decoding threads leave a record to the gathering one.
        {"an allele beyond the record's late", 0, 500, "", "study.bcf",
         e + "study.bcf record 500 (chr1:1500): a genotype that is not an allele index: sample "
             "o1 has allele 2, the record has 2 alleles"},
        {"unsorted before an allele beyond the record's", 497, 500, "", "study.bcf",
         e + "study.bcf record 497 (chr1:1): not sorted: position 1 comes after 1496 on chr1; "
             "sort the file first (bcftools sort)"},
        {"an allele beyond the record's before an unsorted one", 501, 499, "", "study.bcf",
         e + "study.bcf record 499 (chr1:1499): a genotype that is not an allele index: sample "
             "o1 has allele 2, the record has 2 alleles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir d;
        d.file("study.vcf", long_vcf(c.unsorted, c.bad_allele));
        d.file("study.ped", study_ped);
        d.file("genes.bed", study_genes);
        const std::string make = "bcftools view -Ob -o study.bcf study.vcf" +
                                 (c.make.empty() ? std::string() : " && " + c.make);
        const ProgramResult m = shell(make, d.path);
        ASSERT_EQ(m.status, 0) << make << ": " << m.err;
        // One thread reads in the decoding thread, as before the reading thread;
        // from 5 on some threads decode.
        for (const char* threads : {"1", "2", "4", "5", "7", "0"}) {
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

// Records of every kind the decoding threads meet or leave to the
// gathering one, mixed: 0/0 phased and not, carriers, missing and half
// missing calls, haploid calls, multi-allelic records, X outside the PARs
// (sexed by the PED), and a sample outside the trios (x1); over two
// blocks of the store, which may be made while reading.
std::string mixed_vcf()
{
    std::string vcf = study_vcf;
    vcf.erase(vcf.find("chr1\t100"));
    vcf.insert(vcf.find("##FILTER"), "##contig=<ID=chrX>\n");
    const char* calls[] = {"0/0", "0|0", "0/0", "0/0", "0|0", "0/1", "1|0", "1/1",
                           "./.", "./0", ".",   "1",   "0",   "0/0", "0/0", "0/0"};
    uint32_t h = 12345;
    auto next = [&h] { return (h = h * 1103515245u + 12345u) >> 8; };
    // Mostly ALT: --count minor counts REF there.
    const char* alt_calls[] = {"1/1", "1|1", "1/1", "0/1", "1/1", "1/1", "./.", "1"};
    auto record = [&](const std::string& chrom, int pos, bool multi) {
        const bool mostly_alt = pos % 13 == 0;
        vcf += chrom + "\t" + std::to_string(pos) + "\t.\tA\t" + (multi ? "C,G" : "C") +
               "\t.\t" + (pos % 11 == 0 ? "LowQual" : "PASS") + "\t.\tGT";
        for (int k = 0; k < 7; ++k)
            vcf += std::string("\t") + (multi && next() % 5 == 0 ? "1/2"
                                         : mostly_alt          ? alt_calls[next() % 8]
                                                               : calls[next() % 16]);
        vcf += '\n';
    };
    for (int r = 1; r <= 2300; ++r)
        record("chr1", 1000 + r, r % 17 == 0);
    for (int r = 1; r <= 60; ++r)
        record("chr2", 500 + r, false);
    for (int r = 1; r <= 100; ++r)
        record("chrX", 5000000 + r, r % 23 == 0);
    return vcf;
}

TEST(StudyBcfReadAhead, TheFilesAreTheSameOnAnyThreads)
{
    ASSERT_FALSE(find_tool("bcftools").empty()) << "bcftools not found (tools/setup installs it)";
    ScratchDir d;
    d.file("study.vcf", mixed_vcf());
    d.file("study.ped", study_ped);
    d.file("genes.bed", study_genes);
    const ProgramResult m = shell("bcftools view -Ob -o study.bcf study.vcf", d.path);
    ASSERT_EQ(m.status, 0) << m.err;
    const char* files[] = {"trios.orv", "pass.txt", "regions.txt", "weights.txt",
                           "variants.txt", "summary.txt", "trio_checks.tsv"};
    for (const char* count : {"alt", "minor"}) {
        SCOPED_TRACE(std::string("--count ") + count);
        std::vector<std::string> want;
        std::string want_out;
        for (const char* threads : {"1", "2", "4", "5", "7", "0"}) {
            SCOPED_TRACE(std::string("--threads ") + threads);
            const std::string out = std::string("out") + threads;
            const ProgramResult r = run_program(
                ORVANE_PREPARE_BIN, {"--vcf", "study.bcf", "--ped", "study.ped", "--genes",
                                     "genes.bed", "--out", out, "--count", count, "--threads",
                                     threads},
                d.path);
            ASSERT_EQ(r.status, 0) << r.err;
            std::vector<std::string> got;
            for (const char* f : files)
                got.push_back(read_file(d.path + "/" + out + "/" + f));
            if (want.empty()) {
                want = got;
                want_out = r.out;
                // The data reach the cases.
                EXPECT_NE(r.out.find("multi-allelic records split: 139"), std::string::npos) << r.out;
                EXPECT_NE(r.out.find("variants on X outside the pseudo-autosomal regions: 104"),
                          std::string::npos) << r.out;
                if (std::string(count) == "minor") {
                    EXPECT_NE(r.out.find("the other allele for 275 variants"), std::string::npos)
                        << r.out;
                }
                continue;
            }
            EXPECT_EQ(r.out, want_out);
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(got[i], want[i]) << files[i];
        }
    }
}

} // namespace
