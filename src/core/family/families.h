// Families: the trios of one parent pair. Siblings share their parents'
// transmissions, so a resample flips a whole family with one sign, and a
// parent enters the parental allele count once per family, not once per
// child. Families are numbered from 0 in the order of their first trio, so
// a study whose families all have one child numbers them as its trios.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct FamilyMap {
    std::vector<uint32_t> of;  // per trio: its family
    int32_t count = 0;         // families
};

// Groups trios by their parent pair: members[t] holds the sample numbers of
// offspring, father and mother.
FamilyMap group_families(std::span<const std::array<int32_t, 3>> members);

// Whether every family has exactly one trio (then a family run is a trio run).
bool one_trio_each(const FamilyMap& f);

// What the summary tells about a study's families.
struct FamilyCounts {
    std::vector<int64_t> by_children;  // [k]: families with k children (k >= 1)
    int64_t trios_in_multi = 0;        // trios of families with two or more children
    int64_t half_sib_pairs = 0;        // offspring pairs sharing exactly one parent
    int64_t three_generation = 0;      // persons offspring in one trio and parent in another
};
FamilyCounts count_families(std::span<const std::array<int32_t, 3>> members, const FamilyMap& f);

// Marks which families a variant's carriers have met, so that each family's
// parents are counted once: sized once, reused from variant to variant.
struct FamilySeen {
    std::vector<uint32_t> stamp;  // per family: the variant mark that last met it
    uint32_t mark = 0;
};

// Starts a new variant; false the first time a family is met in it.
void family_seen_next(FamilySeen& s, int32_t families);
inline bool family_seen(FamilySeen& s, uint32_t family)
{
    if (s.stamp[family] == s.mark)
        return true;
    s.stamp[family] = s.mark;
    return false;
}
