/*
 * Numbers the distinct parent pairs among the trios, summarises how the resulting families are
 * related, and keeps the per-variant marks of families already met. count_families needs the
 * FamilyMap that group_families built from the same members, since it indexes both by trio. The
 * marks are separate state: family_seen_next must run before the first family_seen of each
 * variant.
 */
#include "core/family/families.h"

#include <algorithm>
#include <unordered_map>

namespace {

uint64_t pair_key(int32_t father, int32_t mother)
{
    // The casts through uint32_t keep a negative number from spreading its sign bits over the
    // other half of the key.
    return (static_cast<uint64_t>(static_cast<uint32_t>(father)) << 32) |
           static_cast<uint32_t>(mother);
}

} // namespace

FamilyMap group_families(std::span<const std::array<int32_t, 3>> members)
{
    FamilyMap f;
    f.of.resize(members.size());
    std::unordered_map<uint64_t, uint32_t> number;
    number.reserve(members.size());
    for (size_t t = 0; t < members.size(); ++t) {
        // For a known pair emplace keeps the old number and added is false: pairs A, B, A give
        // families 0, 1, 0 and a count of 2.
        const auto [it, added] =
            number.emplace(pair_key(members[t][1], members[t][2]), static_cast<uint32_t>(f.count));
        f.count += added;
        f.of[t] = it->second;
    }
    return f;
}

bool one_trio_each(const FamilyMap& f)
{
    // Each family has at least one trio, so equal counts leave exactly one apiece. With no trios
    // this is true.
    return static_cast<size_t>(f.count) == f.of.size();
}

FamilyCounts count_families(std::span<const std::array<int32_t, 3>> members, const FamilyMap& f)
{
    FamilyCounts c;
    std::vector<int64_t> children(static_cast<size_t>(f.count), 0);
    for (uint32_t k : f.of)
        ++children[k];
    for (int64_t k : children) {
        if (c.by_children.size() <= static_cast<size_t>(k))
            c.by_children.resize(static_cast<size_t>(k) + 1, 0);
        ++c.by_children[static_cast<size_t>(k)];
        if (k >= 2)
            c.trios_in_multi += k;
    }
    // Half siblings: for each parent, the pairs of its children in
    // different families (the same family shares both parents).
    std::unordered_map<int32_t, std::unordered_map<uint32_t, int64_t>> by_parent;
    std::unordered_map<int32_t, bool> is_offspring;
    for (size_t t = 0; t < members.size(); ++t) {
        is_offspring[members[t][0]] = true;
        for (int k = 1; k < 3; ++k)
            ++by_parent[members[t][static_cast<size_t>(k)]][f.of[t]];
    }
    for (const auto& [parent, fams] : by_parent) {
        int64_t all = 0, same = 0;
        for (const auto& [fam, kids] : fams) {
            all += kids;
            same += kids * kids;
        }
        // Removing same-family pairs from all ordered pairs counts each remaining pair twice.
        // Families of 2 and 1 children give (9 - 5) / 2 = 2.
        c.half_sib_pairs += (all * all - same) / 2;
        // Needs is_offspring complete, hence the separate loop. A parent of several families is
        // still counted once.
        c.three_generation += is_offspring.count(parent) ? 1 : 0;
    }
    return c;
}

void family_seen_next(FamilySeen& s, int32_t families)
{
    // Raising the mark makes old stamps stale without clearing them. Before the mark would wrap
    // round to values still stored, the stamps are cleared; 0 is never a live mark, as the
    // increment follows.
    if (s.stamp.size() != static_cast<size_t>(families) || s.mark == UINT32_MAX) {
        s.stamp.assign(static_cast<size_t>(families), 0);
        s.mark = 0;
    }
    ++s.mark;
}
