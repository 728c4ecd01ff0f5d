/*
 * Matches genes to the genotype chromosomes by name, then finds the variants of a gene by binary
 * search in the positions of that chromosome's span. Genes that end up with variants become
 * regions; the rest go to the skipped list with a flag telling a missing chromosome from an empty
 * interval. check_genes_on_genotypes reads that list afterwards, so it must follow map_genes on
 * the same genes.
 */
#include "prepare/genes/gene_regions.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "prepare/read/chrom_kind.h"

// The length test leaves a name that is just "chr" as it is, so the prefix is not cut down to an
// empty name.
std::string bare_chrom(const std::string& name)
{
    if (name.size() > 3 && (name[0] == 'c' || name[0] == 'C') &&
        (name[1] == 'h' || name[1] == 'H') && (name[2] == 'r' || name[2] == 'R'))
        return name.substr(3);
    return name;
}

// pos must not fall within a span, or the binary searches fail. map.skipped points into genes,
// which must therefore outlive map and not be reallocated.
void map_genes(const std::vector<Gene>& genes, const std::vector<ChromSpan>& chroms,
               const std::vector<int64_t>& pos, RegionMap& map)
{
    map = RegionMap{};
    std::unordered_map<std::string, size_t> exact, bare, same;
    for (size_t i = 0; i < chroms.size(); ++i) {
        // emplace keeps the first entry, so with both "chr1" and "1" among the genotypes the bare
        // name "1" leads to whichever comes first.
        exact.emplace(chroms[i].name, i);
        bare.emplace(bare_chrom(chroms[i].name), i);
        same.emplace(canonical_chrom(chroms[i].name), i);
    }
    // PLINK's --split-x puts X's PARs on a chromosome XY of their own: a
    // gene on X (or XY) with no variant there looks on the other.
    auto other_half = [&](const std::string& canonical) -> const ChromSpan* {
        const char* other = canonical == "X" ? "XY" : canonical == "XY" ? "X" : nullptr;
        const auto it = other ? same.find(other) : same.end();
        return it == same.end() ? nullptr : &chroms[it->second];
    };
    std::unordered_map<std::string, bool> renamed_seen;
    for (const Gene& g : genes) {
        const ChromSpan* span = nullptr;
        if (auto it = exact.find(g.chrom); it != exact.end()) {
            span = &chroms[it->second];
        } else if (auto b = bare.find(bare_chrom(g.chrom)); b != bare.end()) {
            span = &chroms[b->second];
        } else if (auto c = same.find(canonical_chrom(g.chrom)); c != same.end()) {
            span = &chroms[c->second];
        }
        const ChromSpan* half = other_half(canonical_chrom(g.chrom));
        if (!span && !half) {
            map.skipped.push_back({&g, true});
            continue;
        }
        // With start 100 and end 200, positions 100, 101, 200 and 201 yield the two in the middle.
        auto interval = [&](const ChromSpan& in) {
            const auto from = pos.begin() + in.first;
            const auto to = pos.begin() + in.last + 1;
            const auto lo = std::upper_bound(from, to, g.start);  // first POS > start
            return std::make_pair(lo, std::upper_bound(lo, to, g.end));  // to first POS > end
        };
        // An empty pair stands in for a missing span, so that the other half of X is tried below.
        auto [lo, hi] = span ? interval(*span) : std::make_pair(pos.end(), pos.end());
        if (lo == hi && half) {
            span = half;
            std::tie(lo, hi) = interval(*half);
        }
        if (lo == hi) {
            map.skipped.push_back({&g, false});
            continue;
        }
        if (span->name != g.chrom && renamed_seen.emplace(g.chrom + '\t' + span->name, true).second)
            map.renamed.emplace_back(g.chrom, span->name);
        // lo at index 4 and hi at index 7 give first 5 and last 7: hi is one past the end, which
        // cancels the shift to 1-based.
        map.regions.push_back({g.name, (lo - pos.begin()) + 1, hi - pos.begin()});
    }
}

bool check_genes_on_genotypes(const RegionMap& map, size_t n_genes,
                              const std::vector<ChromSpan>& chroms, const std::string& genes_path,
                              Error& err)
{
    size_t absent = 0;
    std::vector<std::string> gene_chroms;
    for (const SkippedGene& s : map.skipped) {
        absent += s.chrom_absent;
        if (s.chrom_absent && gene_chroms.size() < 4 &&
            std::find(gene_chroms.begin(), gene_chroms.end(), s.gene->chrom) == gene_chroms.end())
            gene_chroms.push_back(s.gene->chrom);
    }
    // One gene on a known chromosome is enough to go on, even when it holds no variant.
    if (n_genes == 0 || absent < n_genes)
        return true;
    auto listed = [](const std::vector<std::string>& names) {
        std::string t;
        for (const std::string& n : names)
            t += (t.empty() ? "" : ", ") + n;
        return t;
    };
    std::vector<std::string> geno;
    for (const ChromSpan& c : chroms)
        if (geno.size() < 4)
            geno.push_back(c.name);
    set_error(err, genes_path, 0,
              "no gene on a chromosome of the genotypes: the genes are on %s%s, the genotypes on "
              "%s%s",
              listed(gene_chroms).c_str(), gene_chroms.size() >= 4 ? ", ..." : "",
              geno.empty() ? "none (no variant)" : listed(geno).c_str(),
              chroms.size() > 4 ? ", ..." : "");
    return false;
}
