#include "study/gene_regions.h"

#include <algorithm>
#include <unordered_map>

std::string bare_chrom(const std::string& name)
{
    if (name.size() > 3 && (name[0] == 'c' || name[0] == 'C') &&
        (name[1] == 'h' || name[1] == 'H') && (name[2] == 'r' || name[2] == 'R'))
        return name.substr(3);
    return name;
}

void map_genes(const std::vector<Gene>& genes, const std::vector<ChromSpan>& chroms,
               const std::vector<int64_t>& pos, RegionMap& map)
{
    map = RegionMap{};
    std::unordered_map<std::string, size_t> exact, bare;
    for (size_t i = 0; i < chroms.size(); ++i) {
        exact.emplace(chroms[i].name, i);
        bare.emplace(bare_chrom(chroms[i].name), i);
    }
    std::unordered_map<std::string, bool> renamed_seen;
    for (const Gene& g : genes) {
        const ChromSpan* span = nullptr;
        if (auto it = exact.find(g.chrom); it != exact.end()) {
            span = &chroms[it->second];
        } else if (auto b = bare.find(bare_chrom(g.chrom)); b != bare.end()) {
            span = &chroms[b->second];
            if (renamed_seen.emplace(g.chrom, true).second)
                map.renamed.emplace_back(g.chrom, span->name);
        }
        if (!span) {
            map.skipped.push_back({&g, true});
            continue;
        }
        const auto from = pos.begin() + span->first;
        const auto to = pos.begin() + span->last + 1;
        const auto lo = std::upper_bound(from, to, g.start);  // first POS > start
        const auto hi = std::upper_bound(lo, to, g.end);      // first POS > end
        if (lo == hi) {
            map.skipped.push_back({&g, false});
            continue;
        }
        map.regions.push_back({g.name, (lo - pos.begin()) + 1, hi - pos.begin()});
    }
}
