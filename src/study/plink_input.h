// PLINK 1 binary sets: PREFIX.bed (variant-major), PREFIX.bim, PREFIX.fam.
// The counted allele of --count alt is A1 (the .bim's fifth column), with
// A2 (the sixth) shown as REF: what a set made with --keep-allele-order from
// a VCF holds as ALT and REF. A .bed has no FILTER: every variant passes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input/diag.h"
#include "study/ped_file.h"
#include "study/study_variants.h"

struct BimRecord {
    std::string chrom, id, a1, a2;
    int64_t pos = 0;
    long line = 0;
};

struct PlinkInput {
    std::string prefix;
    std::vector<PedRecord> fam;
    std::vector<std::string> samples;  // the .fam IIDs
    std::vector<BimRecord> bim;
};

// Reads the .fam and .bim and checks the .bed's magic bytes and size.
bool open_plink(const std::string& prefix, PlinkInput& in, Error& err);

// Reads the .bed's genotypes into v.
bool read_plink(PlinkInput& in, StudyVariants& v, Error& err);
