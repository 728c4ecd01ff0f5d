// A gene named on several lines of the gene file (an exon file): one
// region spanning its intervals, in the place of its first line, when the
// lines share a chromosome; refused when they do not.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "prepare/genes/gene_file.h"

struct GeneMerge {
    long genes = 0;  // genes named on more than one line
    long lines = 0;  // the lines they had
};

// Merges in place. Error: a gene's lines on two chromosomes (as spelled,
// "chr" and PLINK codes aside), naming both lines.
bool merge_gene_lines(std::vector<Gene>& genes, const std::string& path, GeneMerge& merged,
                      Error& err);
