/*
 * Builds a family study as text from a single seed: VCF, pedigree in two roles and gene intervals,
 * with the counts a test expects to get back. make_x_study goes through the autosomal, PAR and X
 * blocks variant by variant, draws the parents' alleles, passes one on from each side as the block
 * allows, then may alter a call. All draws come from one Lcg in sequence, so adding, dropping or
 * moving a draw changes everything after it.
 */
#include "core/xchrom/x_study.h"

#include <sstream>

namespace {

// The state wraps modulo 2^64 and the top 31 bits are returned, because the low bits of such a
// generator repeat after short periods. The sequence is the same on every platform.
struct Lcg {
    uint64_t s;
    uint32_t next()
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(s >> 33);
    }
    bool coin(uint32_t per_mille) { return next() % 1000 < per_mille; }
    int below(int k) { return static_cast<int>(next() % static_cast<uint32_t>(k)); }
};

} // namespace

std::vector<std::string> split_words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string x; in >> x;)
        w.push_back(x);
    return w;
}

XStudy make_x_study(const XStudyShape& shape)
{
    XStudy st;
    st.x_variants = shape.x_variants;
    std::string& v = st.vcf;
    v = "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n##contig=<ID=chrX>\n"
        "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    // The order father, mother, offspring is also that of calls[] and of the pedigree lines below;
    // all three must change together.
    for (int t = 1; t <= shape.trios; ++t)
        for (char r : {'f', 'm', 'o'})
            v += "\t" + std::string(1, r) + std::to_string(t);
    v += '\n';
    Lcg rng{shape.seed};
    auto allele = [&] { return rng.coin(250) ? 1 : 0; };
    // Heterozygous calls come out as 0/1 or 1|0, so both separators and both allele orders occur.
    auto diploid = [](int a, int b) {
        return std::to_string(a) + (a == b ? "/" : (a < b ? "/" : "|")) + std::to_string(b);
    };
    // A male's call of allele a: haploid or homozygous.
    auto male = [&](int a) {
        return rng.coin(500) ? std::to_string(a) : std::to_string(a) + "/" + std::to_string(a);
    };
    auto code_call = [](int c) { return c == 0 ? "0/0" : c == 1 ? "0/1" : "1/1"; };
    struct Block {
        const char* chrom;
        int64_t first;
        int count;
        bool x;
    };
    // PAR1 is 10001-2781479 (GRCh38), 60001-2699520 (GRCh37).
    const Block blocks[] = {{"chr1", 1000, shape.auto_variants, false},
                            {"chrX", 100000, shape.par_variants, false},
                            {"chrX", 5000000, shape.x_variants, true}};
    int id = 0;
    for (const Block& b : blocks)
        for (int i = 0; i < b.count; ++i) {
            v += std::string(b.chrom) + "\t" + std::to_string(b.first + 1000 * i) + "\tv" +
                 std::to_string(++id) + "\tA\tG\t.\tPASS\t.\tGT";
            for (int t = 1; t <= shape.trios; ++t) {
                // Odd trios have sons; the sex written to the pedigree below follows the same
                // parity.
                const bool son = t % 2 == 1;
                const int f1 = allele(), f2 = allele(), m1 = allele(), m2 = allele();
                const int from_f = rng.coin(500) ? f1 : f2, from_m = rng.coin(500) ? m1 : m2;
                std::string calls[3];
                // A replacement is drawn blindly and can match the inherited call, so not every
                // one is an error.
                const bool replaced = rng.coin(80);
                if (!b.x) {
                    calls[0] = diploid(f1, f2);
                    calls[1] = diploid(m1, m2);
                    calls[2] = replaced ? code_call(rng.below(3)) : diploid(from_f, from_m);
                } else {
                    // Here f1 is the father's only allele: a daughter always receives it, a son
                    // never does.
                    calls[0] = male(f1);
                    calls[1] = diploid(m1, m2);
                    if (replaced)
                        calls[2] = son ? male(rng.below(2)) : code_call(rng.below(3));
                    else
                        calls[2] = son ? male(from_m) : diploid(f1, from_m);
                }
                if (!replaced && rng.coin(40)) {
                    const int who = rng.below(3);
                    calls[who] = who != 1 && (who == 0 || son) && rng.coin(300) ? "." : "./.";
                } else if (!replaced && b.x && rng.coin(50)) {
                    // A daughter's trio can only alter the father. Missing calls are handled in
                    // the other branch, so each count stands for one 0/1 in the VCF.
                    calls[son && rng.coin(500) ? 2 : 0] = "0/1";
                    ++st.het_male_calls;
                }
                for (const std::string& c : calls)
                    v += "\t" + c;
            }
            v += '\n';
        }
    for (int t = 1; t <= shape.trios; ++t) {
        const std::string n = std::to_string(t);
        const char* sex = shape.unknown_sex && t == shape.trios ? "0" : t % 2 ? "1" : "2";
        const std::string trio = "F" + n + " f" + n + " 0 0 1 -9\nF" + n + " m" + n +
                                 " 0 0 2 -9\nF" + n + " o" + n + " f" + n + " m" + n + " " +
                                 sex + " " + (t % 3 ? "2" : "1") + "\n";
        st.ped += trio;
        st.fam += trio;
    }
    // BED ranges exclude the start and include the end in VCF positions: with 24 X variants,
    // 5000000 to 5012000 puts 13 in GENE_X1 and leaves 11 for GENE_X2.
    st.genes = "chr1\t0\t100000\tGENE_AUTO\nchrX\t90000\t200000\tGENE_PAR\n"
               "chrX\t4999000\t5012000\tGENE_X1\nchrX\t5012000\t5100000\tGENE_X2\n";
    return st;
}
