// A small study of sibling families written out as a study's own files:
// study.vcf, study.ped, genes.bed and the annotation files of a one-mask
// plan (anno.txt, sets.txt, masks.txt). Genotypes follow the pedigree (each
// child one haplotype of each parent), so no trio is inconsistent.
#pragma once
#include <string>

#include "support/program_run.h"

struct FamilyStudyShape {
    int families = 40;   // nuclear families, 1 to 4 children each
    int variants = 300;
    int genes = 15;
    // One father shared by two families (half siblings), and one child who
    // is the father of a later family (three generations).
    bool half_sibs = true;
    bool three_generations = true;
    unsigned seed = 11;
};

// What was made: the counts the summary must show.
struct FamilyStudyCounts {
    int trios = 0;
    int by_children[5] = {0, 0, 0, 0, 0};
    int trios_in_multi = 0;
    int half_sib_pairs = 0;
    int three_generation = 0;
};

FamilyStudyCounts write_family_study(const ScratchDir& d, const FamilyStudyShape& shape);
