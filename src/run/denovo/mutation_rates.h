// The mutation-rates file of a de novo analysis: a header `gene` then one
// column per class of variants (the plan's mask names), one line per gene,
// each rate a decimal per haploid genome per generation; comma- or
// tab-separated as the header decides (quoted fields allowed), blank lines
// skipped, '#' comments before the header.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct MutationRates {
    std::vector<std::string> classes;  // columns 2.. of the header, in order
    std::vector<std::string> genes;
    std::vector<double> rate;          // gene-major: rate[gene * classes + class]
    std::vector<long> line;            // each gene's line, for messages
};

// Refused with FILE line N: a first column other than `gene`, no class
// column, a class named twice or unnamed, a line of another width, a gene
// unnamed or twice, a rate that is not a number above 0 and below 1.
bool read_mutation_rates(const std::string& path, MutationRates& rates, Error& err);

// The class's column (its index), or -1.
int rate_class(const MutationRates& rates, const std::string& name);
