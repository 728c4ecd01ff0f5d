// A trio study made in the test, with the faults the trio checks must find
// planted where the test says: sample labels of two parents exchanged, a
// PED father who is no relative, an offspring's PED sex wrong. Autosomes
// 1 and 2 (allele frequencies 0.05 to 0.5), X outside the PAR (men
// haploid) and the PAR of X (diploid for everyone).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TrioStudyPlan {
    int trios = 300;
    int variants = 5000;      // on chromosomes 1 and 2
    int x_variants = 0;       // X outside the PAR
    int par_variants = 0;     // X PAR1
    double error_rate = 0.002;    // per genotype: another genotype
    double missing_rate = 0.01;   // per genotype: ./.
    int second_children = 0;      // the first K families have a second offspring
    std::vector<std::pair<int, int>> father_swaps, mother_swaps;  // trios whose parents' labels swap
    std::vector<int> unrelated_fathers;  // trios whose PED father is an unrelated sample
    std::vector<int> sex_flips;          // trios whose offspring has the wrong PED sex
    uint64_t seed = 1;
};

// Writes dir/study.vcf, dir/study.ped (the PED in the VCF's sample order,
// every offspring with a quantitative phenotype) and dir/genes.bed.
// Families are F<t>, members F<t>_f, F<t>_m, F<t>_o (and F<t>_o2),
// unrelated samples U<k>.
void write_trio_study(const std::string& dir, const TrioStudyPlan& plan);
