/*
 * Joins the annotations, the set list and the mask definitions with the variants actually read,
 * and renders the result as a plan file and a summary. The order matters: plan_mask picks the IDs
 * worth reading, the reading fills mask.variant_hit, and build_plan turns those hits into regions
 * with a mask string per member. plan_regions and keep_plan_regions then let a caller filter the
 * regions by name before write_test_plan and plan_summary format what is left.
 */
#include "prepare/plan/plan_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "base/text/count_words.h"

namespace {

// The tab keeps pairs apart that plain joining would merge, such as ("ab", "c") and ("a", "bc").
std::string pair_key(const std::string& id, const std::string& set)
{
    return id + '\t' + set;
}

// Which masks hold a category, as '0'/'1' per mask.
std::string mask_bits(const std::vector<MaskDef>& masks, const std::string& category)
{
    // With masks {lof} and {lof, mis}, the category "mis" gives "01" and "lof" gives "11". A
    // category in no mask gives zeros only, which callers detect by finding no '1'.
    std::string bits(masks.size(), '0');
    for (size_t m = 0; m < masks.size(); ++m)
        for (const std::string& c : masks[m].categories)
            if (c == category)
                bits[m] = '1';
    return bits;
}

void add_line(std::string& t, const char* fmt, auto... a)
{
    // snprintf cuts a line at 511 characters; the newline is appended separately, so even a cut
    // line is ended. Strings must be passed as c_str(), since the arguments go to a printf format.
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, a...);
    t += buf;
    t += '\n';
}

// An empty list prints nothing, not even its heading. The heading has the full count: 7 names with
// a limit of 5 give "7", five names and "2 more".
void add_list(std::string& t, const char* what, const std::vector<std::string>& names,
              size_t limit)
{
    if (names.empty())
        return;
    add_line(t, "%s: %zu", what, names.size());
    for (size_t i = 0; i < names.size() && i < limit; ++i)
        add_line(t, "    %s", names[i].c_str());
    if (names.size() > limit)
        add_line(t, "    ... (%zu more in summary.txt)", names.size() - limit);
}

} // namespace

void plan_mask(const PlanInputs& in, Mask& mask)
{
    mask = Mask{};
    mask.given = true;
    mask.record_hits = true;
    for (const AnnoEntry& e : in.anno.entries) {
        // A variant known only by such IDs could enter no test, so the ID is left out of the mask.
        if (mask_bits(in.masks, e.category).find('1') == std::string::npos)
            continue;
        // An ID annotated for several sets gets one position, that of its first entry; emplace
        // reports false for the repeats.
        if (mask.index.emplace(e.id, mask.ids.size()).second)
            mask.ids.push_back(e.id);
    }
    mask.matched.assign(mask.ids.size(), 0);
}

void build_plan(const PlanInputs& in, const Mask& mask, TestPlan& plan)
{
    plan = TestPlan{};
    plan.masks = in.masks;
    plan.bins = in.bins;
    std::unordered_map<std::string, std::string> category_of;  // (id, set) -> category
    // One set serves three "already reported" checks; the prefixes c, s and m keep a category, a
    // set and a mask category of the same name from hiding each other.
    std::unordered_set<std::string> listed_sets, anno_categories, seen;
    for (const VariantSet& s : in.sets)
        listed_sets.insert(s.name);
    for (const AnnoEntry& e : in.anno.entries) {
        category_of.emplace(pair_key(e.id, e.set), e.category);
        anno_categories.insert(e.category);
        const bool in_mask = mask_bits(in.masks, e.category).find('1') != std::string::npos;
        // Counts every such line, while the list below names each category once.
        plan.anno_lines_in_no_mask += !in_mask;
        if (!in_mask && seen.insert("c\t" + e.category).second)
            plan.categories_in_no_mask.push_back(e.category);
        if (!listed_sets.count(e.set) && seen.insert("s\t" + e.set).second)
            plan.anno_sets_unlisted.push_back(e.set);
    }
    // Has to follow the loop over the entries, as it needs anno_categories complete.
    for (const MaskDef& m : in.masks)
        for (const std::string& c : m.categories)
            if (!anno_categories.count(c) && seen.insert("m\t" + c).second)
                plan.mask_categories_unused.push_back(c);

    // ID -> the variants that hit it (a split record's variants share an ID).
    std::unordered_map<std::string, std::vector<int64_t>> numbers_of;
    // variant_hit is indexed from 0 and plan numbers start at 1: hits {-1, 0, 0} give ids[0] the
    // variants 2 and 3. A negative entry means the variant matched no ID.
    for (size_t q = 0; q < mask.variant_hit.size(); ++q)
        if (mask.variant_hit[q] >= 0)
            numbers_of[mask.ids[static_cast<size_t>(mask.variant_hit[q])]].push_back(
                static_cast<int64_t>(q) + 1);

    std::unordered_map<int64_t, int> sets_of_variant;
    for (const VariantSet& s : in.sets) {
        // Ordered by variant number, whatever order the set lists its IDs in; the region's first
        // and last and the rising order of its members rest on this.
        std::map<int64_t, std::string> members;
        for (const std::string& id : s.ids) {
            const auto hit = numbers_of.find(id);
            const auto cat = category_of.find(pair_key(id, s.name));
            if (hit == numbers_of.end()) {
                // Unannotated for this set or in no mask: no test would take it.
                if (cat != category_of.end() &&
                    mask_bits(in.masks, cat->second).find('1') != std::string::npos)
                    plan.set_ids_unmatched.push_back(s.name + ":" + id);
                continue;
            }
            // The ID was hit through its annotation for another set; it has none for this one, so
            // it is no member here.
            if (cat == category_of.end())
                continue;
            const std::string bits = mask_bits(in.masks, cat->second);
            for (int64_t q : hit->second) {
                std::string& b = members[q];
                // members[q] creates an empty string on first use, which must get its full width
                // before single positions are set.
                if (b.empty())
                    b.assign(in.masks.size(), '0');
                for (size_t m = 0; m < bits.size(); ++m)
                    if (bits[m] == '1')
                        b[m] = '1';
            }
        }
        if (members.empty()) {
            plan.sets_without_variant.push_back(s.name);
            continue;
        }
        PlanRegion r;
        r.name = s.name;
        r.first = members.begin()->first;
        r.last = members.rbegin()->first;
        for (auto& [q, b] : members) {
            // True only at the step from 1 to 2, so a variant in three sets is still counted once.
            plan.variants_in_several_sets += ++sets_of_variant[q] == 2;
            r.members.push_back({q, std::move(b)});
        }
        plan.regions.push_back(std::move(r));
    }
}

std::vector<GeneRegion> plan_regions(const TestPlan& plan)
{
    std::vector<GeneRegion> out;
    for (const PlanRegion& r : plan.regions)
        out.push_back({r.name, r.first, r.last});
    return out;
}

// Only names are compared; the bounds in kept are not copied back. This relies on region names
// being distinct, which holds as the set list refuses a set named twice.
void keep_plan_regions(TestPlan& plan, const std::vector<GeneRegion>& kept)
{
    std::unordered_set<std::string> names;
    for (const GeneRegion& g : kept)
        names.insert(g.name);
    std::erase_if(plan.regions, [&](const PlanRegion& r) { return !names.count(r.name); });
}

bool write_test_plan(OutputFile& f, const TestPlan& plan, Error& err)
{
    std::string t = "#orvane-tests 1\n";
    for (const MaskDef& m : plan.masks) {
        t += "mask " + m.name + ' ';
        // The comma goes before each category but the first, giving "lof,mis" with none trailing.
        for (size_t c = 0; c < m.categories.size(); ++c)
            t += (c ? "," : "") + m.categories[c];
        t += '\n';
    }
    for (const AafBin& b : plan.bins) {
        char buf[64];
        // Nine significant digits are enough to read the same float back; 0.01 is written as
        // 0.00999999978. For a singleton bin the word replaces the number.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(b.bound));
        t += "bin " + b.name + ' ' + (b.singleton ? std::string("singleton") : buf) + '\n';
    }
    for (const PlanRegion& r : plan.regions) {
        // The member count ends the region line and tells how many "number masks" lines follow it.
        t += "region " + r.name + ' ' + std::to_string(r.first) + ' ' + std::to_string(r.last) +
             ' ' + std::to_string(r.members.size()) + '\n';
        for (const PlanMember& m : r.members)
            t += std::to_string(m.number) + ' ' + m.masks + '\n';
    }
    // The text is complete in memory before the single write, whose result is the function's.
    return write_output_bytes(f, t.data(), t.size(), err);
}

std::string plan_summary(const TestPlan& plan, size_t limit)
{
    std::string t;
    add_line(t, "test plan (tests.txt): %zu masks x %zu frequency bins over %zu regions",
             plan.masks.size(), plan.bins.size(), plan.regions.size());
    for (const MaskDef& m : plan.masks)
        add_line(t, "    mask %s: %s", m.name.c_str(),
                 count_of(m.categories.size(), "category", "categories").c_str());
    for (const AafBin& b : plan.bins)
        if (b.singleton)
            add_line(t, "    bin %s: exactly one parental copy", b.name.c_str());
        else
            add_line(t, "    bin %s: parental allele frequency at most %.9g", b.name.c_str(),
                     static_cast<double>(b.bound));
    // The two totals are printed even when zero, unlike the lists below.
    add_line(t, "variants in more than one set: %ld", plan.variants_in_several_sets);
    add_line(t, "annotation lines whose category is in no mask: %ld", plan.anno_lines_in_no_mask);
    add_list(t, "annotation categories in no mask", plan.categories_in_no_mask, limit);
    add_list(t, "mask categories no annotation has", plan.mask_categories_unused, limit);
    add_list(t, "annotation sets not in the set list", plan.anno_sets_unlisted, limit);
    add_list(t, "sets with no variant in a mask (no region)", plan.sets_without_variant, limit);
    add_list(t, "set-list IDs (SET:ID) in a mask matching no variant", plan.set_ids_unmatched,
             limit);
    return t;
}
