#include "prepare/genes/gene_regions.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "prepare/read/chrom_kind.h"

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
    std::unordered_map<std::string, size_t> exact, bare, same;
    for (size_t i = 0; i < chroms.size(); ++i) {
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
        auto interval = [&](const ChromSpan& in) {
            const auto from = pos.begin() + in.first;
            const auto to = pos.begin() + in.last + 1;
            const auto lo = std::upper_bound(from, to, g.start);  // first POS > start
            return std::make_pair(lo, std::upper_bound(lo, to, g.end));  // to first POS > end
        };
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
        map.regions.push_back({g.name, (lo - pos.begin()) + 1, hi - pos.begin()});
    }
}
