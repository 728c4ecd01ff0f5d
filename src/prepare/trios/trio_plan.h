// Which genotype samples form the trios, in PED order: every PED individual
// with both parents named and all three among the genotype samples, matched
// by IID. Only the samples of kept trios are read.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "prepare/read/ped_file.h"
#include "prepare/trait/trait_type.h"

enum trio_role { role_offspring = 0, role_father = 1, role_mother = 2 };

struct TrioPlan {
    // Genotype column of each kept sample, ascending.
    std::vector<int32_t> columns;
    // Per trio: kept-sample index of offspring, father, mother.
    std::vector<std::array<int32_t, 3>> members;
    // Per trio and role: the leading columns of its pedigree line,
    // FID IID PAT MAT SEX PHENO (the offspring's phenotype as written for
    // the trait: a binary one as 0/1, a quantitative one as given).
    std::vector<std::array<std::string, 3>> prefixes;
    // Per trio: the offspring phenotype as orvane will read it.
    std::vector<float> pheno;
    // Per kept sample: the PED sex (core/xchrom/x_trio.h), by role for a parent
    // without a line of its own.
    std::vector<uint8_t> sex;
    TraitChoice trait;

    // Counts for the summary.
    long ped_individuals = 0;
    long with_parents = 0;         // both PAT and MAT named
    long skipped_not_genotyped = 0;
    std::string first_not_genotyped;  // e.g. "F3_3 (mother F3_2 not among the samples)"
    long skipped_no_phenotype = 0;
    std::string first_no_phenotype;
    long one_parent_named = 0;     // exactly one of PAT and MAT named: no trio
    std::string first_one_parent;
    long samples_ignored = 0;      // genotype samples outside the kept trios
    long x_untested = 0;           // no parent of each sex, or offspring sex unknown
    std::string first_x_untested;
};

// Builds the plan from the PED records and the genotype sample names.
// Errors: an offspring phenotype that is not a number (binary: not an
// affection status); no complete trio.
bool plan_trios(const std::vector<PedRecord>& ped, const std::string& ped_path,
                const std::vector<std::string>& samples, TrioPlan& plan, Error& err,
                TraitMode trait = TraitMode::auto_detect);

// Keeps the trios t with keep[t] set, in order; the kept samples stay.
void keep_trios(TrioPlan& plan, const std::vector<char>& keep);
