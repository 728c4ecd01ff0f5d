/*
 * Folds repeated gene names together in one pass that packs the kept genes at the front of the
 * vector, while a map from name to slot finds the gene a later line widens.
 */
#include "prepare/genes/gene_merge.h"

#include <algorithm>
#include <unordered_map>

#include "prepare/read/chrom_kind.h"
#include "prepare/read/text_table.h"

// On false, genes is left half packed, with some entries possibly moved from.
bool merge_gene_lines(std::vector<Gene>& genes, const std::string& path, GeneMerge& merged,
                      Error& err)
{
    merged = GeneMerge{};
    std::unordered_map<std::string, size_t> first_of;
    std::vector<long> lines_of;  // per kept gene
    size_t kept = 0;
    for (size_t i = 0; i < genes.size(); ++i) {
        const auto [it, fresh] = first_of.emplace(genes[i].name, kept);
        if (fresh) {
            // kept never exceeds i, so packing overwrites only entries already dealt with.
            if (kept != i)
                genes[kept] = std::move(genes[i]);
            lines_of.push_back(1);
            ++kept;
            continue;
        }
        Gene& g = genes[it->second];
        const Gene& again = genes[i];
        if (canonical_chrom(g.chrom) != canonical_chrom(again.chrom)) {
            set_error(err, path, again.line,
                      "gene %s is on %s here but on %s on line %ld; the lines of one gene must "
                      "share a chromosome",
                      shown(again.name).c_str(), shown(again.chrom).c_str(),
                      shown(g.chrom).c_str(), g.line);
            return false;
        }
        // Gaps are covered too: 100-200 and 500-600 become 100-600.
        g.start = std::min(g.start, again.start);
        g.end = std::max(g.end, again.end);
        ++lines_of[it->second];
    }
    genes.resize(kept);
    for (long n : lines_of)
        if (n > 1) {
            // A gene on three lines adds 1 to genes and 3 to lines.
            ++merged.genes;
            merged.lines += n;
        }
    return true;
}
