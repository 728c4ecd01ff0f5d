/*
 * Turns the counts gathered by a preparation into the text of its summary. summary_text walks
 * through the PrepareSummary in a fixed order: samples and trios, records and variants, calls,
 * mask, genes, regions left out and chromosome names. Each line is appended to one string through
 * add, and add_more closes a list that was cut at list_limit. Most numbers are only printed; the
 * samples in use, the affected offspring and the unmatched mask IDs are counted here.
 */
#include "prepare/write/summary.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "core/family/families.h"

namespace {

// The attribute has the compiler check the arguments against the format, whose numbering starts at
// t.
__attribute__((format(printf, 2, 3))) void add(std::string& t, const char* fmt, ...)
{
    // vsnprintf cuts a longer line at 2047 characters; the newline is added afterwards, so a cut
    // line still ends properly.
    char line[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    t += line;
    t += '\n';
}

void add_more(std::string& t, size_t shown_count, size_t total)
{
    // The comparison also guards the unsigned subtraction. With 25 names and 20 shown the line
    // says 5 more; with all of them shown there is no line.
    if (total > shown_count)
        add(t, "    ... and %zu more (all in summary.txt)", total - shown_count);
}

// Siblings: the trios of one parent pair form a family, which orvane
// --study resamples as one (--flip-unit).
void add_families(std::string& t, const TrioPlan& p)
{
    const FamilyMap f = group_families(p.members);
    const FamilyCounts c = count_families(p.members, f);
    std::string by;
    // The index is the number of children, so entry 0 is passed over, as are sizes no family has.
    // Counts of 5 at index 1 and 2 at index 2 give "5 with 1 child, 2 with 2 children".
    for (size_t k = 1; k < c.by_children.size(); ++k)
        if (c.by_children[k] > 0)
            by += (by.empty() ? "" : ", ") + std::to_string(c.by_children[k]) + " with " +
                  std::to_string(k) + (k == 1 ? " child" : " children");
    add(t, "families (trios of one parent pair): %d: %s; trios in families of two or more "
           "children: %lld (orvane --study flips each family with one sign)",
        f.count, by.c_str(), static_cast<long long>(c.trios_in_multi));
    add(t, "half-sibling pairs (one parent shared, different families): %lld",
        static_cast<long long>(c.half_sib_pairs));
    add(t, "individuals offspring in one trio and parent in another (three generations; "
           "their trios stay separate families): %lld",
        static_cast<long long>(c.three_generation));
}

} // namespace

std::string summary_text(const PrepareSummary& s, size_t list_limit)
{
    // plan, counts, map, mask and left_out are followed without a null check, so the caller must
    // set all five, even when no mask was given (mask->given is then false).
    const TrioPlan& p = *s.plan;
    const VariantCounts& c = *s.counts;
    const RegionMap& m = *s.map;
    std::string t;
    add(t, "orvane-prepare summary");
    add(t, "genotypes: %s (%s), %ld samples", s.genotype_file.c_str(), s.format.c_str(),
        s.samples);
    add(t, "families: %s, %ld individuals, %ld with both parents named", s.ped_file.c_str(),
        p.ped_individuals, p.with_parents);
    // The samples of the trios written: after --drop-failed-trios fewer than
    // the plan took from the genotypes.
    std::vector<char> used(p.columns.size(), 0);
    // Marking columns counts a shared sample once: two trios of the same parents use 4 samples,
    // not 6. A negative or out-of-range index marks nothing.
    for (const auto& trio : p.members)
        for (int32_t k : trio)
            if (k >= 0 && static_cast<size_t>(k) < used.size())
                used[static_cast<size_t>(k)] = 1;
    const size_t n_used = static_cast<size_t>(std::count(used.begin(), used.end(), 1));
    add(t, "trios kept: %zu (%zu genotype samples used)", p.members.size(), n_used);
    add_families(t, p);
    // The "; first: " label is printed only with a count above zero; the name itself is printed
    // regardless, so it must be empty when the count is zero. The other skip lines work the same
    // way.
    add(t, "trios skipped, a member not among the genotype samples: %ld%s%s",
        p.skipped_not_genotyped, p.skipped_not_genotyped ? "; first: " : "",
        p.first_not_genotyped.c_str());
    add(t, "trios skipped, offspring phenotype missing (%s): %ld%s%s",
        p.trait.type == TraitType::binary ? "0, -9 or NA" : "-9 or NA", p.skipped_no_phenotype,
        p.skipped_no_phenotype ? "; first: " : "", p.first_no_phenotype.c_str());
    add(t, "individuals with only one parent named, no trio: %ld%s%s", p.one_parent_named,
        p.one_parent_named ? "; first: " : "", p.first_one_parent.c_str());
    add(t, "%s", trait_summary(p.trait).c_str());
    if (p.trait.type == TraitType::binary) {
        // Written as 1 (affected) and 0 (unaffected).
        const size_t affected = static_cast<size_t>(std::count(p.pheno.begin(), p.pheno.end(), 1.0f));
        // Whatever is not exactly 1 is reported as unaffected, so pheno must hold no other codes
        // by now.
        add(t, "offspring of the trios kept: %zu affected, %zu unaffected", affected,
            p.pheno.size() - affected);
    }
    // Adds the columns the plan took but no remaining trio uses. With 100 samples ignored by the
    // plan and 27 of its 30 columns in use, the line says 103.
    add(t, "genotype samples outside the kept trios, ignored: %ld",
        p.samples_ignored + static_cast<long>(p.columns.size() - n_used));
    add(t, "records read: %ld", s.records);
    add(t, "records dropped, no ALT allele%s: %ld",
        s.format == "PLINK 1 binary" ? " (.bim A1 0: monomorphic)" : "", s.records_no_alt);
    add(t, "multi-allelic records split: %ld, into %ld variants (one per ALT allele)",
        s.records_split, s.split_variants);
    if (s.records_no_gt > 0)
        add(t, "records without a GT field, every call missing: %ld", s.records_no_gt);
    add(t, "variants written: %ld", c.variants);
    if (s.has_filter)
        add(t, "variants passing (FILTER PASS or .): %ld; failing (pass value 0): %ld", c.pass,
            c.variants - c.pass);
    else
        add(t, "variants passing: %ld (a PLINK set has no FILTER: all pass)", c.pass);
    if (s.mode == CountMode::alt)
        add(t, "counted allele: ALT%s", s.format == "PLINK 1 binary" ? " (.bim A1)" : "");
    else
        add(t, "counted allele: the rarer among the trios' parents; the other allele for %ld "
               "variants, ALT on a tie for %ld",
            c.counted_ref, c.ties);
    add(t, "calls set to 9, missing or partly missing: %ld", c.calls_missing);
    add(t, "calls set to 9, not diploid: %ld", c.calls_non_diploid);
    add(t, "variants on X outside the pseudo-autosomal regions: %ld (a male's code there is "
           "his allele, 0 or 1: a haploid call, or a homozygous one)",
        c.x_variants);
    add(t, "calls set to 9, a male's heterozygous call on X outside the pseudo-autosomal "
           "regions: %ld",
        c.calls_het_male);
    add(t, "trios not tested on X outside the pseudo-autosomal regions (no father of sex 1 "
           "and mother of sex 2, or the offspring's sex unknown): %ld%s%s",
        p.x_untested, p.x_untested ? "; first: " : "", p.first_x_untested.c_str());
    if (!s.mask->given) {
        add(t, "eligible variants (weight 1): %ld (no mask: all)", c.eligible);
    } else {
        // Counted over the whole mask first, because the listing below stops at list_limit and
        // add_more needs the full total.
        size_t unmatched = 0;
        for (char hit : s.mask->matched)
            unmatched += hit == 0;
        add(t, "eligible variants (weight 1): %ld of %ld; mask %s: %zu IDs, %zu matching no "
               "variant",
            c.eligible, c.variants, s.mask_file.c_str(), s.mask->ids.size(), unmatched);
        size_t listed = 0;
        // The limit applies to the IDs printed, not to those looked at, so matched IDs in between
        // do not use it up.
        for (size_t i = 0; i < s.mask->ids.size() && listed < list_limit; ++i)
            if (!s.mask->matched[i]) {
                add(t, "    mask ID matching no variant: %s", s.mask->ids[i].c_str());
                ++listed;
            }
        add_more(t, listed, unmatched);
    }
    add(t, "genes: %ld in %s; regions written: %zu; skipped, no variant: %zu", s.genes,
        s.genes_file.c_str(), m.regions.size(), m.skipped.size());
    add(t, "genes named on several lines, each one region spanning its intervals: %ld (from "
           "%ld lines)",
        s.merged.genes, s.merged.lines);
    for (size_t i = 0; i < m.skipped.size() && i < list_limit; ++i) {
        const Gene& g = *m.skipped[i].gene;
        add(t, "    skipped gene %s (line %ld, %s:%lld-%lld): %s", g.name.c_str(), g.line,
            g.chrom.c_str(), static_cast<long long>(g.start), static_cast<long long>(g.end),
            m.skipped[i].chrom_absent ? "chromosome not in the genotypes"
                                      : "no variant in the interval");
    }
    // The smaller of the limit and the list's size is what the loop above printed; the list of
    // regions left out is closed the same way.
    add_more(t, list_limit < m.skipped.size() ? list_limit : m.skipped.size(), m.skipped.size());
    const auto& par = x_par_intervals(s.build);
    // The enum's own value is printed as the build number, so its enumerators must keep those
    // numbers.
    add(t, "genome build: GRCh%d (--build %d); pseudo-autosomal regions of X: %lld-%lld and "
           "%lld-%lld",
        static_cast<int>(s.build), static_cast<int>(s.build), static_cast<long long>(par[0].first),
        static_cast<long long>(par[0].last), static_cast<long long>(par[1].first),
        static_cast<long long>(par[1].last));
    const LeftOutRegions& left = *s.left_out;
    // When X regions are kept, the line gives counts for Y and MT only; otherwise those on X are
    // among the regions left out and get their own count.
    if (left.x_kept)
        add(t, "regions left out of regions.txt, outside the transmission model: %zu (%ld on "
               "Y; %ld on MT); regions on X outside the pseudo-autosomal regions are tested "
               "with their own model",
            left.names.size(), left.y, left.mt);
    else
        add(t, "regions left out of regions.txt, outside the diploid transmission model: %zu "
               "(%ld on X outside the pseudo-autosomal regions, where fathers and sons carry "
               "one X, tested from the store only (without --text); %ld on Y; %ld on MT)",
            left.names.size(), left.x, left.y, left.mt);
    for (size_t i = 0; i < left.names.size() && i < list_limit; ++i)
        add(t, "    left out: %s", left.names[i].c_str());
    add_more(t, list_limit < left.names.size() ? list_limit : left.names.size(),
             left.names.size());
    // An empty list means that no name had to be translated; otherwise each pair gets its own line
    // below.
    if (m.renamed.empty())
        add(t, "chromosome names: matched as spelled");
    for (const auto& [gene_name, geno_name] : m.renamed) {
        const std::string same = canonical_chrom(geno_name);
        // Names equal once bare, such as "chr7" and "7", differ by the prefix alone. Any other
        // pair was matched as the same chromosome, so the reason names the canonical form of the
        // genotypes' spelling, with a further note when that is XY.
        const std::string why = bare_chrom(gene_name) == bare_chrom(geno_name)
                                    ? "leading \"chr\" ignored"
                                    : "the same chromosome: " + geno_name + " is " + same +
                                          (same == "XY" ? ", X's pseudo-autosomal regions" : "");
        add(t, "chromosome names: genes file %s matched genotypes %s (%s)", gene_name.c_str(),
            geno_name.c_str(), why.c_str());
    }
    return t;
}
