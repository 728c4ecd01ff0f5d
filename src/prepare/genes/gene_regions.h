// Genes to regions: each gene holds the variants of its chromosome with
// start < POS <= end, which are contiguous in the sorted order. Chromosome
// names match as given or, failing that, with a leading "chr" ignored, or
// else as the same chromosome (PLINK's 23 is X, see chrom_kind.h; a gene
// on X without a variant there looks on XY, and the other way round).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "prepare/genes/gene_file.h"
#include "prepare/variants/study_variants.h"

struct GeneRegion {
    std::string name;
    int64_t first = 0, last = 0;  // 1-based variant numbers
};

struct SkippedGene {
    const Gene* gene = nullptr;
    bool chrom_absent = false;  // no genotype chromosome of that name at all
};

struct RegionMap {
    std::vector<GeneRegion> regions;  // in gene file order
    std::vector<SkippedGene> skipped;
    // Gene file chromosome names matched to another spelling, each pair
    // once: (gene file name, genotype name).
    std::vector<std::pair<std::string, std::string>> renamed;
};

// The chromosome name without a leading "chr" (any case).
std::string bare_chrom(const std::string& name);

void map_genes(const std::vector<Gene>& genes, const std::vector<ChromSpan>& chroms,
               const std::vector<int64_t>& pos, RegionMap& map);

// Refuses (err names genes_path) a gene file none of whose genes lies on a
// chromosome of the genotypes: the names, a few of each, say why.
bool check_genes_on_genotypes(const RegionMap& map, size_t n_genes,
                              const std::vector<ChromSpan>& chroms, const std::string& genes_path,
                              Error& err);
