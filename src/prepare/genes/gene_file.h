// The gene file: BED4 lines (chromosome, 0-based start, end, name); "#",
// "track" and "browser" lines are skipped, further columns ignored.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct Gene {
    std::string chrom;
    int64_t start = 0;  // 0-based: the gene holds positions start+1 to end
    int64_t end = 0;
    std::string name;
    long line = 0;
};

// The longest gene name the region file takes.
constexpr size_t max_gene_name = 99;

// Reads every gene of path in file order. Errors: fewer than four columns,
// a start or end that is not a whole number, end before start, a name over
// max_gene_name characters, no gene at all.
bool read_genes(const std::string& path, std::vector<Gene>& genes, Error& err);
