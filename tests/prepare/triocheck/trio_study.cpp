/*
 * Draws families by Mendelian inheritance and writes them as a VCF, a PED and a gene table whose
 * faults are known beforehand. The columns are laid out first, and the place of each family's
 * first column then links the PED rows, the header names and the calls. Parent swaps change the
 * header names only, unrelated fathers and sex flips the PED only, so the genotypes always follow
 * the true families. One random stream serves sexes, phenotypes and genotypes in turn, so an added
 * draw changes what comes after it.
 */
#include "prepare/triocheck/trio_study.h"

#include <algorithm>
#include <random>

#include "support/program_run.h"

namespace {

// The sex here is the true one and decides who is haploid on X; a flipped sex is written to the
// PED and never stored here.
struct Member {
    std::string name;   // as the VCF header names the column
    bool male = false;
};

// Always three characters for alleles 0 and 1, which is how the damage step below tells a diploid
// call from a haploid one.
std::string gt(int a, int b) { return std::to_string(a) + "/" + std::to_string(b); }

} // namespace

void write_trio_study(const std::string& dir, const TrioStudyPlan& plan)
{
    std::mt19937_64 rng(plan.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const int unrelated = static_cast<int>(plan.unrelated_fathers.size());
    // Columns: per family father, mother, offspring (, second offspring); then the unrelated.
    std::vector<Member> cols;
    // Column of each family's father; the mother is at +1 and the offspring at +2 and +3. Families
    // differ in size, so the place cannot be computed as three times t.
    std::vector<int> first_col(static_cast<size_t>(plan.trios));
    std::vector<int> child_male;
    std::string ped;
    for (int t = 0; t < plan.trios; ++t) {
        first_col[static_cast<size_t>(t)] = static_cast<int>(cols.size());
        const std::string f = "F" + std::to_string(t);
        cols.push_back({f + "_f", true});
        cols.push_back({f + "_m", false});
        const int children = t < plan.second_children ? 2 : 1;
        for (int c = 0; c < children; ++c)
            cols.push_back({f + (c ? "_o2" : "_o"), unit(rng) < 0.5});
    }
    for (int u = 0; u < unrelated; ++u)
        cols.push_back({"U" + std::to_string(u), true});
    // The PED names the trios as they should be; the planted faults follow.
    for (int t = 0; t < plan.trios; ++t) {
        const std::string f = "F" + std::to_string(t);
        std::string pat = f + "_f";
        const auto un = std::find(plan.unrelated_fathers.begin(), plan.unrelated_fathers.end(), t);
        // The number is the trio's place in the plan's list: with {100, 120}, trio 120 gets U1.
        // The true father keeps his column and his PED row, but no offspring names him.
        if (un != plan.unrelated_fathers.end())
            pat = "U" + std::to_string(un - plan.unrelated_fathers.begin());
        ped += f + " " + f + "_f 0 0 1 -9\n" + f + " " + f + "_m 0 0 2 -9\n";
        const int children = t < plan.second_children ? 2 : 1;
        for (int c = 0; c < children; ++c) {
            const Member& m = cols[static_cast<size_t>(first_col[static_cast<size_t>(t)] + 2 + c)];
            bool male = m.male;
            // The flip touches the first offspring alone, and a local copy of the sex, so the X
            // calls below still follow the true one.
            if (c == 0 && std::find(plan.sex_flips.begin(), plan.sex_flips.end(), t) != plan.sex_flips.end())
                male = !male;
            const double pheno = std::round((unit(rng) * 4 - 2) * 1000) / 1000;
            char p[32];
            std::snprintf(p, sizeof p, "%.3f", pheno);
            ped += f + " " + m.name + " " + pat + " " + f + "_m " + (male ? "1 " : "2 ") + p + "\n";
        }
    }
    for (int u = 0; u < unrelated; ++u)
        ped += "U U" + std::to_string(u) + " 0 0 1 -9\n";
    // Swapped labels: the genotypes stay, the header names change places.
    std::vector<std::string> header_names;
    for (const Member& m : cols)
        header_names.push_back(m.name);
    // Works on a copy of the names, after the PED is written. The PED's F10_f thus points to the
    // column holding the genotypes of family 11's father.
    for (const auto& [a, b] : plan.father_swaps)
        std::swap(header_names[static_cast<size_t>(first_col[static_cast<size_t>(a)])],
                  header_names[static_cast<size_t>(first_col[static_cast<size_t>(b)])]);
    for (const auto& [a, b] : plan.mother_swaps)
        std::swap(header_names[static_cast<size_t>(first_col[static_cast<size_t>(a)] + 1)],
                  header_names[static_cast<size_t>(first_col[static_cast<size_t>(b)] + 1)]);

    std::string vcf = "##fileformat=VCFv4.2\n##contig=<ID=1>\n##contig=<ID=2>\n##contig=<ID=X>\n"
                      "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
                      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (const std::string& n : header_names)
        vcf += "\t" + n;
    vcf += "\n";
    const int total = plan.variants + plan.par_variants + plan.x_variants;
    std::vector<std::string> calls(cols.size());
    for (int q = 0; q < total; ++q) {
        const bool on_x = q >= plan.variants + plan.par_variants;
        const bool on_par = !on_x && q >= plan.variants;
        const double p = 0.05 + 0.45 * unit(rng);
        auto allele = [&]() { return unit(rng) < p ? 1 : 0; };
        for (int t = 0; t < plan.trios; ++t) {
            const size_t c0 = static_cast<size_t>(first_col[static_cast<size_t>(t)]);
            // Four alleles are drawn on X as well; there the father shows f1 alone and f2 goes
            // unused.
            const int f1 = allele(), f2 = allele(), m1 = allele(), m2 = allele();
            calls[c0] = on_x ? std::to_string(f1) : gt(f1, f2);
            calls[c0 + 1] = gt(m1, m2);
            const int children = t < plan.second_children ? 2 : 1;
            for (int c = 0; c < children; ++c) {
                const int from_m = unit(rng) < 0.5 ? m1 : m2;
                const int from_f = unit(rng) < 0.5 ? f1 : f2;
                // On X a son gets one maternal allele and no paternal one, while a daughter gets
                // the father's single allele f1 whatever from_f drew.
                calls[c0 + 2 + static_cast<size_t>(c)] =
                    !on_x ? gt(from_f, from_m)
                          : cols[c0 + 2 + static_cast<size_t>(c)].male ? std::to_string(from_m)
                                                                       : gt(f1, from_m);
            }
        }
        for (int u = 0; u < unrelated; ++u) {
            const int a = allele(), b = allele();
            // The unrelated samples are the last columns, so U0 is at the column count minus their
            // number.
            calls[cols.size() - static_cast<size_t>(unrelated) + static_cast<size_t>(u)] =
                on_x ? std::to_string(a) : gt(a, b);
        }
        std::string line;
        // PAR variants start at 100000 and those outside it at 3000000, beyond the end of PAR1. As
        // the PAR ones come first, positions on X rise.
        if (on_x)
            line = "X\t" + std::to_string(3000000 + 100 * (q - plan.variants - plan.par_variants));
        else if (on_par)
            line = "X\t" + std::to_string(100000 + 100 * (q - plan.variants));
        else
            line = (q < plan.variants / 2 ? "1\t" : "2\t") + std::to_string(1000 + 100 * q);
        line += "\t.\tA\tC\t.\tPASS\t.\tGT";
        for (std::string& c : calls) {
            // Damage only to diploid calls: the tests count on haploid men.
            if (c.size() == 3) {
                if (unit(rng) < plan.missing_rate) {
                    c = "./.";
                } else if (unit(rng) < plan.error_rate) {
                    const int code = (c[0] - '0') + (c[2] - '0');
                    // Adding 1 or 2 modulo 3 never gives back the old code: 1 becomes 2 or 0. Each
                    // damaged call is therefore really a different genotype.
                    const int other = (code + 1 + static_cast<int>(unit(rng) * 2)) % 3;
                    c = other == 0 ? "0/0" : other == 1 ? "0/1" : "1/1";
                }
            }
            line += "\t" + c;
        }
        vcf += line + "\n";
    }
    write_file(dir + "/study.vcf", vcf);
    write_file(dir + "/study.ped", ped);
    // One gene spans each autosome, so every variant on chromosomes 1 and 2 lies in a gene; X has
    // none.
    write_file(dir + "/genes.bed", "1\t0\t100000000\tG1\n2\t0\t100000000\tG2\n");
}
