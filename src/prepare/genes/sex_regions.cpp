/*
 * Packs the regions to be tested at the front of the vector, judging each by region_kind, and
 * tallies and names the others.
 */
#include "prepare/genes/sex_regions.h"

#include <algorithm>

// The region must hold at least one variant, numbered as map_genes numbers them, since pos is read
// at its first.
ChromKind region_kind(const GeneRegion& r, const std::vector<ChromSpan>& chroms,
                      const std::vector<int64_t>& pos, GenomeBuild build)
{
    const int64_t first = r.first - 1, last = r.last - 1;  // 0-based
    // The spans are in variant order; a region lies within one of them.
    const auto span = std::upper_bound(chroms.begin(), chroms.end(), first,
                                       [](int64_t q, const ChromSpan& s) { return q < s.first; });
    if (span == chroms.begin())
        return ChromKind::autosome;
    // With spans starting at 0, 50 and 90, variant 60 stops the search at 90, and the span before
    // it, from 50, is the one.
    const std::string& name = std::prev(span)->name;
    ChromKind kind = chrom_kind(name, pos[static_cast<size_t>(first)], build);
    // A PAR variant settles nothing on its own; the first one of another kind ends the loop and
    // decides.
    for (int64_t q = first + 1; q <= last && kind == ChromKind::x_par; ++q)
        kind = chrom_kind(name, pos[static_cast<size_t>(q)], build);
    return kind;
}

void leave_out_sex_regions(std::vector<GeneRegion>& regions, const std::vector<ChromSpan>& chroms,
                           const std::vector<int64_t>& pos, GenomeBuild build, bool keep_x,
                           LeftOutRegions& left)
{
    left = LeftOutRegions{};
    left.x_kept = keep_x;
    size_t kept = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
        GeneRegion& r = regions[i];
        const ChromKind kind = region_kind(r, chroms, pos, build);
        if (kind == ChromKind::autosome || kind == ChromKind::x_par ||
            (keep_x && kind == ChromKind::x)) {
            if (kept != i)
                regions[kept] = std::move(r);
            ++kept;
            continue;
        }
        left.x += kind == ChromKind::x;
        left.y += kind == ChromKind::y || kind == ChromKind::y_par;
        left.mt += kind == ChromKind::mt;
        // r was not moved from on this path, so its name is still there.
        left.names.push_back(r.name);
    }
    regions.resize(kept);
}
