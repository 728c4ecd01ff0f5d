// A small study with variants on chr1, in X's PAR1 and on X outside the
// PARs, made by hand for the X tests: fathers and sons carry one X (called
// haploid, or homozygous diploid), daughters their father's allele and one
// of their mother's; some offspring codes replaced at random (Mendelian
// errors among them), some males' calls heterozygous and some calls
// missing, both only in trios that were consistent.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct XStudy {
    std::string vcf, ped, genes, fam;  // fam: the PED in the VCF's sample order
    long het_male_calls = 0;           // on X outside the PARs
    int x_variants = 0;
};

struct XStudyShape {
    int trios = 60;
    int auto_variants = 4, par_variants = 2, x_variants = 24;
    uint64_t seed = 11;
    bool unknown_sex = false;  // the last trio's offspring of unknown sex
};

XStudy make_x_study(const XStudyShape& shape);

// The ped/pedigree lines' words.
std::vector<std::string> split_words(const std::string& line);
