// --denovo FILE: a de novo list matched to the genotypes' variants. The
// header spellings such lists use, tab or comma, extra columns, "chr" or
// not, a call per ALT of a multi-allelic record; the calls that match no
// variant, name no offspring of a complete trio or repeat a line (counted
// in the summary); the malformed lines (refused with their line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/denovo/denovo_list.h"
#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

// Samples are two complete trios and U1, who is not in the pedigree. Each record serves one
// matching question: a plain match, a call GT does not support, alleles in lower case, and several
// ALTs.
std::string list_vcf()
{
    std::string v =
        "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n##contig=<ID=chr2>\n"
        "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t"
        "A_f\tA_m\tA_o\tB_f\tB_m\tB_o\tU1\n";
    // Four of the list's lines point here: A_o twice, so one is a repeat, and U1 and A_f, who have
    // the variant's site and alleles right but are no offspring of a trio.
    v += "chr1\t100\t.\tA\tC\t.\tPASS\t.\tGT\t0/0\t0/0\t0/1\t0/0\t0/0\t0/0\t0/0\n";
    // B's offspring carries C from its father: GT shows no de novo.
    v += "chr1\t200\t.\tG\tT\t.\tPASS\t.\tGT\t0/0\t0/0\t0/0\t0/1\t0/0\t0/1\t0/0\n";
    // The list writes these alleles as C and G. The match has to ignore case, and the output keeps
    // the VCF's own c and g.
    v += "chr1\t300\t.\tc\tg\t.\tPASS\t.\tGT\t0/0\t0/0\t0/0\t0/0\t0/0\t0/1\t0/0\n";
    // A_o carries the second ALT (0/2 is G) and B_o the first (0/1 is C), so a listed call must be
    // matched to its own ALT. The list also gives T here, which the record lacks.
    v += "chr2\t400\t.\tA\tC,G\t.\tPASS\t.\tGT\t0/0\t0/0\t0/2\t0/0\t0/0\t0/1\t0/0\n";
    return v;
}

// A DeNovoWEST-style list: comma-separated, person_stable_id, extra columns.
const std::string csv_list =
    "person_stable_id,sex,chrom,pos,ref,alt,symbol,consequence\n"
    "A_o,male,1,100,A,C,G1,missense_variant\n"
    "B_o,female,chr1,200,G,T,G1,synonymous_variant\n"
    "B_o,female,1,300,C,G,G2,stop_gained\n"
    "A_o,male,2,400,A,G,G3,missense_variant\n"
    "B_o,female,2,400,A,C,G3,missense_variant\n"
    "A_o,male,1,100,A,C,G1,missense_variant\n"
    "A_o,male,1,150,A,C,G1,missense_variant\n"
    "A_o,male,2,400,A,T,G3,missense_variant\n"
    "U1,male,1,100,A,C,G1,missense_variant\n"
    "A_f,male,1,100,A,C,G1,missense_variant\n";

// Rows follow the order of the variants, not of the list: at chr2:400 the list has G before C,
// while here C, the first ALT, comes first. Chromosomes are spelled as in the VCF. Of the ten
// listed calls five remain: two match no variant (1:150 and 2:400 A>T), two name no offspring (U1
// and A_f) and one is a repeat.
const std::string expected = "offspring\tchrom\tpos\tref\talt\tevidence\n"
                             "A_o\tchr1\t100\tA\tC\tlisted\n"
                             "B_o\tchr1\t200\tG\tT\tlisted\n"
                             "B_o\tchr1\t300\tc\tg\tlisted\n"
                             "B_o\tchr2\t400\tA\tC\tlisted\n"
                             "A_o\tchr2\t400\tA\tG\tlisted\n";

// Every name given to the program is relative to the scratch directory, which is also where it
// runs, so out lands there too.
struct ListStudy {
    ScratchDir d;
    ListStudy()
    {
        d.file("study.vcf", list_vcf());
        d.file("study.ped", "A A_f 0 0 1 -9\nA A_m 0 0 2 -9\nA A_o A_f A_m 1 1\n"
                            "B B_f 0 0 1 -9\nB B_m 0 0 2 -9\nB B_o B_f B_m 2 2\n");
        d.file("genes.bed", "chr1\t50\t700\tG1\nchr2\t50\t700\tG2\n");
    }
    ProgramResult prepare(const std::string& list) const
    {
        return run_program(ORVANE_PREPARE_BIN,
                           {"--vcf", "study.vcf", "--ped", "study.ped", "--genes", "genes.bed",
                            "--out", "out", "--denovo", list},
                           d.path);
    }
};

} // namespace

TEST(DenovoList, ListedCallsMatchTheVariants)
{
    ListStudy s;
    // The same calls as a tab-separated list with other header spellings
    // and a "##" comment before it.
    std::string tsv = "## calls of a study\n#Sample_ID\tCHR\tPosition\tREF\tALT\n";
    // Starts after the CSV header. The loop relies on csv_list ending in a newline: without one,
    // find would give npos, end + 1 would wrap to 0 and the loop would start over without end.
    for (size_t at = csv_list.find('\n') + 1; at < csv_list.size();) {
        const size_t end = csv_list.find('\n', at);
        const std::vector<std::string> f = split_on(csv_list.substr(at, end - at), ',');
        // Drops sex, symbol and consequence; f[1] is the sex, hence the jump from f[0] to f[2].
        tsv += f[0] + "\t" + f[2] + "\t" + f[3] + "\t" + f[4] + "\t" + f[5] + "\n";
        at = end + 1;
    }
    s.d.file("calls.csv", csv_list);
    s.d.file("calls.tsv", tsv);
    for (const char* list : {"calls.csv", "calls.tsv"}) {
        const ProgramResult r = s.prepare(list);
        ASSERT_EQ(r.status, 0) << list << r.err;
        EXPECT_EQ(read_file(s.d.path + "/out/denovo.tsv"), expected) << list;
        const std::string line = std::string("de novo calls (denovo.tsv) from ") + list +
                                 ": 10 listed, 5 kept (evidence listed), 1 of them no de "
                                 "novo candidate in the genotypes' GT\n"
                                 "listed calls not kept: 2 match no variant of the genotypes "
                                 "(first: line ";
        EXPECT_NE(r.out.find(line), std::string::npos) << list << r.out;
        const std::string tail = ", 2 name no offspring of a complete trio (first: line ";
        EXPECT_NE(r.out.find(tail), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(", 1 repeat an earlier line\n"), std::string::npos) << r.out;
        // The first of each kind is named: 1:150 comes before 2:400 A>T, and U1 before A_f.
        EXPECT_NE(r.out.find("1:150 A>C)"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("U1)"), std::string::npos) << r.out;
    }
}

TEST(DenovoList, MalformedLinesAreRefusedWithTheirLine)
{
    ListStudy s;
    const std::string head = "sample\tchrom\tpos\tref\talt\n";
    const struct {
        std::string text, err;
    } cases[] = {
        {"", "calls: is empty: no header line"},
        {"sample\tchrom\tpos\tref\n", "calls line 1: the header names no ALT column (one of: "
                                      "alt, alternate, alt_allele)"},
        {"id\tsample\tchrom\tpos\tref\talt\n",
         "calls line 1: columns 'id' and 'sample' both name the sample"},
        {head + "A_o\tchr1\t100\tA\n", "calls line 2: 4 fields; the header's columns need 5"},
        {head + "A_o\tchr1\t1e2\tA\tC\n",
         "calls line 2: the position '1e2' is not a whole number from 1 up"},
        {head + "A_o\tchr1\t0\tA\tC\n",
         "calls line 2: the position '0' is not a whole number from 1 up"},
        {head + "A_o\tchr1\t100\t\tC\n", "calls line 2: an empty REF"},
        {head + "A_o\tchr1\t100\tA\tC,G\n",
         "calls line 2: ALT 'C,G' holds several alleles; give one per line"},
        {"sample,chrom,pos,ref,alt\nA_o,chr1,100,\"A,C\n", "calls line 2: "},
    };
    for (const auto& c : cases) {
        s.d.file("calls", c.text);
        const ProgramResult r = s.prepare("calls");
        EXPECT_EQ(r.status, 2) << c.err;
        // rfind with position 0 matches only at the start, so c.err is a required prefix. The
        // unclosed quote of the last case is thus held only to its line number, not to a wording.
        EXPECT_EQ(r.err.rfind("orvane-prepare: error: " + c.err, 0), 0u) << r.err;
        EXPECT_EQ(split_on(r.err, '\n').size(), 1u) << r.err;
        // All cases share one directory, so an out left behind by any of them would also fail the
        // later ones.
        EXPECT_FALSE(file_exists(s.d.path + "/out"));
    }
    const ProgramResult r = s.prepare("missing.tsv");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("orvane-prepare: error: missing.tsv: cannot open", 0), 0u) << r.err;
}

TEST(DenovoList, ChromosomesMatchWithOrWithoutChr)
{
    // The prefix goes whatever its case, but a name that is nothing but "chr" stays whole, as
    // otherwise an empty name would be left.
    for (const auto& [name, bare] : std::vector<std::pair<std::string, std::string>>{
             {"chr1", "1"}, {"1", "1"}, {"CHRX", "X"}, {"chr", "chr"}, {"chrUn_x", "Un_x"}})
        EXPECT_EQ(bare_chrom(name), bare) << name;
}
