/*
 * Builds a small trio study as text files in a scratch directory, hands them to the prepare
 * program, and gives tests helpers to run orvane there and split its tables into rows. The record
 * table drives only the VCF; the annotation and set texts repeat its ids and positions by hand, so
 * a changed variant must be changed there too. A test prepares the study first, then runs orvane
 * with the same scratch directory.
 */
#include "run/denovo/denovo_fixture.h"

#include <map>

namespace {

// A call of "101" becomes 0/1, 0/0, 0/1, a copy the father passed on, while "001" has no parental
// carrier and so is de novo.
struct Record {
    int pos;
    const char* id;
    const char* filter;
    std::map<std::string, std::string> calls;  // trio -> father, mother, offspring ALT copies
};

// v1, v2 (twice: T2 affected, T7 not), v3, v6, v8 (LowQual: fails pass)
// and v10 (in no set) are de novo; v4, v5, v7 and v9 are transmitted or not.
const Record records[] = {
    {1000, "v1", "PASS", {{"T1", "001"}}},
    {1010, "v2", "PASS", {{"T2", "001"}, {"T7", "001"}}},
    {1020, "v3", "PASS", {{"T3", "001"}}},
    {1030, "v4", "PASS", {{"T1", "101"}, {"T2", "010"}, {"T3", "101"}}},
    {1040, "v5", "PASS", {{"T4", "101"}}},
    {2000, "v6", "PASS", {{"T4", "001"}}},
    {2010, "v7", "PASS", {{"T5", "010"}, {"T8", "101"}}},
    {2020, "v8", "LowQual", {{"T5", "001"}}},
    {3000, "v9", "PASS", {{"T6", "101"}}},
    {4000, "v10", "PASS", {{"T6", "001"}}},
};

std::string vcf_text()
{
    std::string v = "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n"
                    "##FILTER=<ID=LowQual,Description=\"low\">\n"
                    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
                    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    // Father, mother, offspring must stay in the order of the digits in calls, since genotypes are
    // matched to samples by column alone.
    for (int t = 1; t <= 8; ++t)
        for (const char* r : {"_f", "_m", "_o"})
            v.append("\tT").append(std::to_string(t)).append(r);
    v += '\n';
    for (const Record& r : records) {
        v += "chr1\t" + std::to_string(r.pos) + '\t' + r.id + "\tA\tC\t.\t" + r.filter + "\t.\tGT";
        for (int t = 1; t <= 8; ++t) {
            std::string name = "T";
            name += std::to_string(t);
            const auto c = r.calls.find(name);
            // A trio the record does not list is homozygous reference, which keeps every line at
            // 24 genotypes.
            const std::string codes = c == r.calls.end() ? "000" : c->second;
            for (const char k : codes)
                v += k == '0' ? "\t0/0" : k == '1' ? "\t0/1" : "\t1/1";
        }
        v += '\n';
    }
    return v;
}

std::string ped_text()
{
    std::string p;
    for (int t = 1; t <= 8; ++t) {
        std::string f = "T";
        f += std::to_string(t);
        p.append(f).append(" ").append(f).append("_f 0 0 1 -9\n");
        p.append(f).append(" ").append(f).append("_m 0 0 2 -9\n");
        p.append(f).append(" ").append(f).append("_o ").append(f).append("_f ").append(f).append("_m 1 ");
        // PED codes affected as 2 and unaffected as 1, so T7 and T8 are the unaffected offspring.
        p.append(t <= 6 ? "2\n" : "1\n");
    }
    return p;
}

} // namespace

ProgramResult prepare_denovo_study(const ScratchDir& d, const std::vector<std::string>& extra_prepare,
                                   const std::string& out)
{
    d.file("s.vcf", vcf_text());
    d.file("s.ped", ped_text());
    d.file("anno.txt", "v1 G1 lof\nv2 G1 lof\nv3 G1 syn\nv4 G1 lof\nv5 G1 syn\nv6 G2 mis\nv7 G2 mis\n"
                       "v8 G2 lof\nv9 G3 syn\n");
    // v10 is missing here and in the annotations on purpose: its de novo call lies in no set.
    d.file("sets.txt", "G1 chr1 1000 v1,v2,v3,v4,v5\nG2 chr1 2000 v6,v7,v8\nG3 chr1 3000 v9\n");
    d.file("masks.txt", "lof lof\nmis mis\nsyn syn\n");
    std::vector<std::string> args = {"--vcf",      "s.vcf",     "--ped",       "s.ped", "--anno-file",
                                     "anno.txt",   "--set-list", "sets.txt",   "--mask-def",
                                     "masks.txt",  "--aaf-bins", "0.1,0.5",    "--denovo-calls",
                                     "--out",      out};
    args.insert(args.end(), extra_prepare.begin(), extra_prepare.end());
    return run_program(ORVANE_PREPARE_BIN, args, d.path);
}

ProgramResult run_orvane(const ScratchDir& d, const std::vector<std::string>& args)
{
    // Clears any generator type or seed inherited from the environment, which could change the
    // random draws.
    return run_program(ORVANE_BIN, args, d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
}

std::vector<TsvRow> tsv_lines(const std::string& text)
{
    std::vector<TsvRow> rows;
    // Drops every line starting with '#' and the empty piece after a final newline, so row 0 is
    // the header.
    for (const std::string& l : split_on(text, '\n'))
        if (!l.empty() && l[0] != '#')
            rows.push_back(split_on(l, '\t'));
    return rows;
}
