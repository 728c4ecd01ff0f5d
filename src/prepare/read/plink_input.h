// PLINK 1 binary sets: PREFIX.bed (variant-major), PREFIX.bim, PREFIX.fam.
// The counted allele of --count alt is A1 (the .bim's fifth column), with
// A2 (the sixth) shown as REF: what a set made with --keep-allele-order from
// a VCF holds as ALT and REF. A .bed has no FILTER: every variant passes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "prepare/read/ped_file.h"
#include "prepare/variants/study_variants.h"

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
    long records_no_a1 = 0;  // A1 "0": monomorphic, nothing to count; dropped
};

// Reads the .fam and .bim and checks the .bed's magic bytes and size.
// families (the --ped records) name the samples; an IID twice in the .fam
// whose FID_IID the families name gets the hint to remake the set with
// --double-id (plink1.9 splits VCF sample names at "_" without it).
bool open_plink(const std::string& prefix, PlinkInput& in, Error& err,
                const std::vector<PedRecord>& families = {});

// Reads the .bed's genotypes into v; a variant whose A1 is "0" is dropped.
bool read_plink(PlinkInput& in, StudyVariants& v, Error& err);
