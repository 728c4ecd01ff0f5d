// Where each region goes on a genome-wide axis: chromosomes side by side in
// order of first appearance in the variant table, each as wide as the span
// of its positions, a region at the middle of its first and last variant.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "report/result_table.h"
#include "run/table/variant_table.h"

struct GenomeLayout {
    struct Chrom {
        std::string name;
        double start = 0;   // on the common axis
        double end = 0;
    };
    std::vector<Chrom> chroms;
    double total = 0;                // length of the common axis
    std::vector<double> x;           // per result row, on the common axis
    std::vector<int32_t> chrom;      // per result row, an index into chroms
};

// Fails (naming the result file line) when a region's bound is a variant the
// table does not list; with need_last false only its first variant must be
// listed (a region whose last variant is not is drawn at its first).
bool lay_out_genome(const std::vector<ResultRow>& rows, const VariantTable& variants,
                    const std::string& result_path, GenomeLayout& out, Error& err,
                    bool need_last = true);
