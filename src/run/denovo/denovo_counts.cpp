/*
 * Matches de novo calls to trios and variants, then counts them per region and class. Each call is
 * first looked up by offspring and by variant key, and those that pass the filters are sorted by
 * variant so that each region can find its span by binary search. Every call ends in exactly one
 * of no_trio, no_variant, filtered, counted or no_class, so these add up to match.calls.
 */
#include "run/denovo/denovo_counts.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Both the table's variants and the calls go through this key, so they match only when all four
// parts are spelled alike.
std::string variant_key(const std::string& chrom, int64_t pos, const std::string& ref,
                        const std::string& alt)
{
    return chrom + '\t' + std::to_string(pos) + '\t' + ref + '\t' + alt;
}

} // namespace

DenovoCounts count_denovo(const PlanFile& plan, const RunData& data, const VariantTable& variants,
                          const std::vector<DenovoCall>& calls, const DenovoTrios& trios)
{
    DenovoCounts out;
    const size_t nc = plan.masks.size();
    const size_t nr = data.regions.size();
    out.n_classes = nc;
    // One row of nc classes per region: with 3 classes, region 2 and class 1 are at 2 * 3 + 1 = 7.
    out.affected.assign(nr * nc, 0);
    out.unaffected.assign(nr * nc, 0);
    out.per_trio.assign(trios.offspring.size(), 0);
    out.per_trio_all.assign(trios.offspring.size(), 0);
    out.match.calls = static_cast<int64_t>(calls.size());
    std::unordered_map<std::string, int32_t> variant_of;
    // emplace keeps the first entry, so of two variants with the same key the lower number is
    // used.
    for (size_t q = 0; q < variants.chrom.size() && q < static_cast<size_t>(data.nall); ++q)
        if (variants.chrom[q] >= 0)
            variant_of.emplace(variant_key(variants.chroms[static_cast<size_t>(variants.chrom[q])],
                                           variants.pos[q], variants.ref[q], variants.alt[q]),
                               static_cast<int32_t>(q));
    std::unordered_map<std::string, int32_t> trio_of;
    for (size_t t = 0; t < trios.offspring.size(); ++t)
        trio_of.emplace(trios.offspring[t], static_cast<int32_t>(t));
    // The calls that can count, as (variant, trio), in variant order.
    std::vector<std::pair<int32_t, int32_t>> at;
    for (const DenovoCall& c : calls) {
        const auto t = trio_of.find(c.offspring);
        if (t == trio_of.end()) {
            ++out.match.no_trio;
            continue;
        }
        // Counted before the variant lookup, so it includes calls that match no variant or are
        // filtered, unlike per_trio.
        ++out.per_trio_all[static_cast<size_t>(t->second)];
        const auto v = variant_of.find(variant_key(c.chrom, c.pos, c.ref, c.alt));
        if (v == variant_of.end()) {
            ++out.match.no_variant;
            continue;
        }
        const size_t q = static_cast<size_t>(v->second);
        // Written as a negated test so that NaN in either value is filtered too.
        if (!(data.pass[q] > 0.0f && data.weight_ns[q] > 0.0f)) {
            ++out.match.filtered;
            continue;
        }
        at.emplace_back(v->second, t->second);
    }
    std::sort(at.begin(), at.end());
    // One flag per entry of at, by position, so at must not be reordered after this.
    std::vector<uint8_t> used(at.size(), 0);
    const std::string all_ones(nc, '1');
    for (size_t j = 0; j < nr; ++j) {
        const Region& g = data.regions[j];
        const PlanRegionTests& pr = plan.regions[j];
        // The calls of the region's span, then each one's member row.
        const auto lo = std::lower_bound(at.begin(), at.end(), std::make_pair(g.start_gene - 1, -1));
        // The search key's trio of -1 sorts before every real trio, so lo is the first call at the
        // span's first variant.
        for (auto it = lo; it != at.end() && it->first <= g.end_gene - 1; ++it) {
            const std::string* row = &all_ones;
            if (!plan.all_members) {
                // The plan's numbers are 1-based and must rise: variant 41 here is looked up as
                // 42. A variant in the span that is no member is passed over.
                const auto m = std::lower_bound(pr.numbers.begin(), pr.numbers.end(),
                                                static_cast<int64_t>(it->first) + 1);
                if (m == pr.numbers.end() || *m != it->first + 1)
                    continue;
                row = &pr.masks[static_cast<size_t>(m - pr.numbers.begin())];
            }
            const size_t t = static_cast<size_t>(it->second);
            bool in_class = false;
            for (size_t c = 0; c < nc; ++c)
                if ((*row)[c] == '1') {
                    // A call adds to every class its row marks, and again in each region whose
                    // span covers it.
                    ++(trios.affected[t] ? out.affected : out.unaffected)[j * nc + c];
                    in_class = true;
                }
            // Overlapping regions can reach the same call, but the trio's total takes it once.
            if (in_class && !used[static_cast<size_t>(it - at.begin())]) {
                used[static_cast<size_t>(it - at.begin())] = 1;
                ++out.per_trio[t];
            }
        }
    }
    // Calls that reached the regions but fell in no class of any of them go to no_class.
    for (const uint8_t u : used)
        ++(u ? out.match.counted : out.match.no_class);
    return out;
}
