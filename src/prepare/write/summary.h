// The summary of a preparation: every count of what was kept, split and
// dropped, and why. Written to DIR/summary.txt and printed.
#pragma once
#include <cstddef>
#include <string>

#include "prepare/genes/gene_merge.h"
#include "prepare/genes/gene_regions.h"
#include "prepare/read/chrom_kind.h"
#include "prepare/masks/mask_file.h"
#include "prepare/genes/sex_regions.h"
#include "prepare/variants/study_variants.h"
#include "prepare/trios/trio_plan.h"

struct PrepareSummary {
    std::string genotype_file;
    std::string format;  // "VCF", "bgzipped VCF", "BCF", "PLINK 1 binary"
    long samples = 0;
    std::string ped_file;
    const TrioPlan* plan = nullptr;
    long records = 0;
    long records_no_alt = 0;
    long records_split = 0;
    long split_variants = 0;
    long records_no_gt = 0;
    bool has_filter = true;  // false for PLINK sets
    const VariantCounts* counts = nullptr;
    CountMode mode = CountMode::alt;
    std::string mask_file;
    const Mask* mask = nullptr;
    std::string genes_file;
    long genes = 0;     // after merging
    GeneMerge merged;   // genes named on several lines
    const RegionMap* map = nullptr;  // its regions: those written
    GenomeBuild build = GenomeBuild::grch38;
    const LeftOutRegions* left_out = nullptr;
};

// The summary text; lists of names (skipped genes, unmatched mask IDs) show
// at most list_limit entries each, the rest counted.
std::string summary_text(const PrepareSummary& s, size_t list_limit);
