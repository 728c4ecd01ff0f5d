/*
 * Gathers the de novo calls of a run, writes them as tab-separated lines and sums them up.
 * init_denovo comes first, as it sizes the per-trio tables and builds the index from child to
 * trios. For each variant, find_denovo leaves candidate trios in r.found, and judge_trio_reads can
 * weigh one by its reads; with a list, load_denovo_list prepares the lookup and note_listed_calls
 * keeps what matches. Kept calls go through keep_denovo into r.buf, so finish_denovo has to run
 * once more at the end or the last lines stay unwritten. denovo_summary reads the counters the
 * other functions raised.
 */
#include "prepare/denovo/denovo_record.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "prepare/denovo/denovo_rule.h"
#include "prepare/variants/study_variants.h"

// The column order is that of the appends in keep_denovo; the two change together.
const char* const denovo_header = "offspring\tchrom\tpos\tref\talt\tevidence\n";

namespace {

// Lines gather up to this size before they are written.
constexpr size_t denovo_flush = size_t{1} << 20;

} // namespace

// Expects a fresh record: the counters are not reset here. r.reads and r.out are not set either,
// and r.out must point to a file before the first flush.
void init_denovo(DenovoRecord& r, const TrioPlan& plan, const std::vector<std::string>& samples,
                 const DenovoSettings& s)
{
    r.tag = s.tag;
    r.min_p = s.min_p;
    r.rule = s.rule;
    r.thresholds = s.reads;
    r.list_path = s.list;
    const size_t n = plan.members.size();
    r.trios.resize(n);
    r.offspring.resize(n);
    r.calls.assign(n, 0);
    // Trio members are indices into the kept samples, not file columns; plan.columns turns one
    // into the other.
    const size_t kept = plan.columns.size();
    r.first.assign(kept + 1, 0);
    for (size_t t = 0; t < n; ++t) {
        const auto& m = plan.members[t];
        DenovoTrio& d = r.trios[t];
        d.child = m[role_offspring];
        d.father = m[role_father];
        d.mother = m[role_mother];
        const auto k = [&](int32_t i) { return plan.sex[static_cast<size_t>(i)]; };
        const XTrio x = x_trio(k(d.child), k(d.father), k(d.mother));
        d.x = x.offspring;
        // x_trio judges by sex which parent is which, so a swapped pair is put right before the X
        // rule reads father and mother.
        if (x.mother_first)
            std::swap(d.father, d.mother);
        r.offspring[t] = samples[static_cast<size_t>(plan.columns[static_cast<size_t>(d.child)])];
        ++r.first[static_cast<size_t>(d.child) + 1];
    }
    // Running sums turn counts per child into start offsets. With three kept samples and trios
    // whose children are 2, 0, 2, the counts 0,1,0,2 become 0,1,1,3: sample 0 owns slot 0, sample
    // 1 none, sample 2 slots 1 and 2.
    for (size_t k = 0; k < kept; ++k)
        r.first[k + 1] += r.first[k];
    r.of_child.resize(n);
    // The fill advances a copy of the start offsets, since r.first must keep them for later
    // lookups. In the example above of_child becomes 1, 0, 2; trios of one child stay in rising
    // order.
    std::vector<int32_t> at(r.first.begin(), r.first.end() - 1);
    for (size_t t = 0; t < n; ++t)
        r.of_child[static_cast<size_t>(at[static_cast<size_t>(r.trios[t].child)]++)] =
            static_cast<int32_t>(t);
}

bool trio_candidate(const DenovoRecord& r, int32_t t, ChromKind kind, const uint8_t* codes,
                    bool flipped)
{
    // Only the diploid codes 0 to 2 are mirrored, so 2 becomes 0 and 1 stays 1. Missing and
    // haploid codes pass unchanged, as 2 - c would turn them into nonsense.
    const auto code = [&](int32_t k) {
        const uint8_t c = codes[static_cast<size_t>(k)];
        return flipped && c <= 2 ? static_cast<uint8_t>(2 - c) : c;
    };
    const DenovoTrio& d = r.trios[static_cast<size_t>(t)];
    return denovo_candidate(kind, d.x, code(d.child), code(d.father), code(d.mother));
}

// Without nonzero every trio is tested; with it only the trios of the listed samples are, which
// saves time at rare variants. The shortcut also holds for flipped autosome codes: a candidate
// child has code 1, which flips to 1 and so is nonzero as read.
void find_denovo(DenovoRecord& r, ChromKind kind, const uint8_t* codes, bool flipped,
                 const std::vector<uint32_t>* nonzero)
{
    r.found.clear();
    const auto check = [&](int32_t t) {
        if (trio_candidate(r, t, kind, codes, flipped))
            r.found.push_back(t);
    };
    if (!nonzero) {
        for (size_t t = 0; t < r.trios.size(); ++t)
            check(static_cast<int32_t>(t));
        return;
    }
    // Only an offspring with a copy of ALT can be one.
    for (uint32_t k : *nonzero)
        for (int32_t i = r.first[k]; i < r.first[k + 1]; ++i)
            check(r.of_child[static_cast<size_t>(i)]);
    // The walk goes by sample, not by trio, so the hits need sorting to give the same rising order
    // as the full scan.
    std::sort(r.found.begin(), r.found.end());
}

bool judge_trio_reads(DenovoRecord& r, int32_t t, ChromKind kind, const TrioPlan& plan,
                      const DenovoReadValues& v, int alt, std::string& evidence)
{
    const DenovoTrio& d = r.trios[static_cast<size_t>(t)];
    // The reads lie by file column while the trio holds kept-sample indices, hence the step
    // through plan.columns.
    const auto column = [&](int32_t k) { return plan.columns[static_cast<size_t>(k)]; };
    // A son's X is his mother's: his father's reads do not count.
    const bool father_seen = !(kind == ChromKind::x && d.x == XOffspring::son);
    const ReadsVerdict verdict = judge_denovo_reads(v, r.thresholds, column(d.child),
                                                    column(d.father), column(d.mother),
                                                    father_seen, alt, evidence);
    // Lack of reads is no evidence against the call: it is kept, marked as resting on GT alone,
    // and counted apart from by_reads.
    if (verdict == ReadsVerdict::no_reads) {
        ++r.hard_calls;
        evidence = "hard_call";
        return true;
    }
    if (verdict != ReadsVerdict::kept) {
        // The verdicts kept and no_reads do not reach this line, so their slots stay 0 and
        // reads_summary may add up the whole array.
        ++r.set_aside[static_cast<int>(verdict)];
        return false;
    }
    ++r.by_reads;
    return true;
}

namespace {

// The key of a variant as listed calls are matched, into key.
void variant_key(std::string& key, std::string_view chrom, int64_t pos, std::string_view ref,
                 std::string_view alt)
{
    // Both the list and the genotypes go through this function, so differences in allele case or
    // chromosome style do not prevent a match: ref ac and ref AC give the same key.
    key.clear();
    key += bare_chrom(chrom);
    key += '\t';
    key += std::to_string(pos);
    for (std::string_view a : {ref, alt}) {
        key += '\t';
        for (char c : a)
            key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
}

} // namespace

// Needs init_denovo first, which supplies r.list_path and r.offspring.
bool load_denovo_list(DenovoRecord& r, Error& err)
{
    if (!read_denovo_list(r.list_path, r.listed, err))
        return false;
    // One sample may be the offspring of several trios, so a listed call can belong to more than
    // one.
    std::unordered_map<std::string, std::vector<int32_t>> of_sample;
    for (size_t t = 0; t < r.offspring.size(); ++t)
        of_sample[r.offspring[t]].push_back(static_cast<int32_t>(t));
    const size_t n = r.listed.size();
    r.listed_trios.resize(n);
    r.matched.assign(n, 0);
    r.repeated.assign(n, 0);
    std::unordered_set<std::string> seen;
    for (size_t i = 0; i < n; ++i) {
        const ListedCall& c = r.listed[i];
        const auto it = of_sample.find(c.sample);
        // The empty listed_trios entry is what list_summary later counts as naming no offspring.
        // This test precedes the one for repeats, so a repeated line with an unknown sample is
        // counted here too.
        if (it == of_sample.end())
            continue;
        variant_key(r.key, c.chrom, c.pos, c.ref, c.alt);
        // The sample is part of the test: the same variant listed for two offspring is two calls,
        // while a second line for the same offspring is only marked.
        if (!seen.insert(r.key + '\t' + c.sample).second) {
            r.repeated[i] = 1;
            continue;
        }
        r.listed_trios[i] = it->second;
        r.listed_pos.insert(c.pos);
        r.listed_at[r.key].push_back(static_cast<int32_t>(i));
    }
    return true;
}

bool note_listed_calls(DenovoRecord& r, ChromKind kind, const std::string& chrom, int64_t pos,
                       std::string_view ref, std::string_view alt, const uint8_t* codes,
                       bool flipped, Error& err)
{
    // A lookup by position alone, whatever the chromosome, spares building the key for variants
    // that cannot match.
    if (r.listed_pos.find(pos) == r.listed_pos.end())
        return true;
    variant_key(r.key, chrom, pos, ref, alt);
    const auto it = r.listed_at.find(r.key);
    if (it == r.listed_at.end())
        return true;
    r.hits.clear();
    for (int32_t i : it->second) {
        // A variant given twice in the genotypes keeps its calls once.
        if (r.matched[static_cast<size_t>(i)])
            continue;
        r.matched[static_cast<size_t>(i)] = 1;
        for (int32_t t : r.listed_trios[static_cast<size_t>(i)])
            r.hits.emplace_back(t, i);
    }
    // Listed calls come in file order; sorting the pairs puts the output in rising trio order.
    std::sort(r.hits.begin(), r.hits.end());
    for (const auto& [t, i] : r.hits) {
        // The genotypes do not decide here: a listed call that is no candidate by GT is counted
        // and still kept.
        if (!trio_candidate(r, t, kind, codes, flipped))
            ++r.list_not_candidate;
        if (!keep_denovo(r, t, chrom, pos, ref, alt, "listed", err))
            return false;
    }
    return true;
}

// Counts the call before it is written, then appends its line. The result is true while the buffer
// is below the flush size; beyond it, it is whether the write succeeded.
bool keep_denovo(DenovoRecord& r, int32_t t, const std::string& chrom, int64_t pos,
                 std::string_view ref, std::string_view alt, const std::string& evidence, Error& err)
{
    ++r.kept;
    ++r.calls[static_cast<size_t>(t)];
    std::string& b = r.buf;
    b += r.offspring[static_cast<size_t>(t)];
    b += '\t';
    b += chrom;
    b += '\t';
    b += std::to_string(pos);
    b += '\t';
    b += ref;
    b += '\t';
    b += alt;
    b += '\t';
    b += evidence;
    b += '\n';
    return b.size() < denovo_flush || finish_denovo(r, err);
}

// The buffer is emptied even when the write fails, so the same lines are not sent twice.
bool finish_denovo(DenovoRecord& r, Error& err)
{
    const bool ok = write_output_bytes(*r.out, r.buf.data(), r.buf.size(), err);
    r.buf.clear();
    return ok;
}

namespace {

// The median of the calls per offspring, as text and value.
double median_calls(std::vector<long> c)
{
    // Works on its own copy, so r.calls keeps its trio order. The input must not be empty. For 1,
    // 2, 5, 9 the two middle values give 3.5.
    std::sort(c.begin(), c.end());
    const size_t n = c.size();
    return n % 2 ? static_cast<double>(c[n / 2])
                 : (static_cast<double>(c[n / 2 - 1]) + static_cast<double>(c[n / 2])) / 2;
}

std::string number(double x)
{
    // %g drops trailing zeros, so 0.05 prints as 0.05 and a limit of 15 as 15.
    char b[32];
    std::snprintf(b, sizeof b, "%g", x);
    return b;
}

// The lines of the reads rule: what it kept and what it set aside.
std::string reads_summary(const DenovoRecord& r)
{
    const DenovoThresholds& t = r.thresholds;
    const auto aside = [&](ReadsVerdict v) {
        return std::to_string(r.set_aside[static_cast<int>(v)]);
    };
    const std::string dp = std::to_string(t.min_dp), gq = std::to_string(t.min_gq);
    std::string s = "de novo candidates (denovo.tsv): " + std::to_string(r.kept) + " kept, " +
                    std::to_string(r.by_reads) + " by their reads (FORMAT/AD: offspring alt " +
                    "fraction at least " + number(t.min_ab) + ", each parent's at most " +
                    number(t.max_parent_ab) + ", depth at least " + dp + " each; offspring " +
                    (r.reads.gq == GqField::none ? std::string("GQ not checked: no FORMAT/GQ")
                                                 : "GQ at least " + gq) +
                    "), " + std::to_string(r.hard_calls) +
                    " hard_call (a trio member without AD at the call: GT alone)\n";
    long total = 0;
    for (long n : r.set_aside)
        total += n;
    s += "de novo candidates set aside by their reads: " + std::to_string(total) + " (" +
         aside(ReadsVerdict::low_depth) + " depth below " + dp + ", " +
         aside(ReadsVerdict::offspring_fraction) + " offspring alt fraction below " +
         number(t.min_ab) + ", " + aside(ReadsVerdict::parent_reads) +
         " parental alt fraction above " + number(t.max_parent_ab) + ", " +
         aside(ReadsVerdict::low_gq) + " offspring GQ below " + gq + ")\n";
    return s;
}

// The lines of --denovo FILE: what was kept, and the calls that were not.
std::string list_summary(const DenovoRecord& r)
{
    long no_offspring = 0, repeated = 0, unmatched = 0;
    const ListedCall *first_no_offspring = nullptr, *first_unmatched = nullptr;
    // Repeats are tested first because their listed_trios entry is empty too and would otherwise
    // count as naming no offspring. A line that passes all three tests was matched.
    for (size_t i = 0; i < r.listed.size(); ++i) {
        const ListedCall& c = r.listed[i];
        if (r.repeated[i]) {
            ++repeated;
        } else if (r.listed_trios[i].empty()) {
            if (!no_offspring++)
                first_no_offspring = &c;
        } else if (!r.matched[i]) {
            if (!unmatched++)
                first_unmatched = &c;
        }
    }
    // Kept counts trios, not lines: one listed call whose sample is the offspring of two trios
    // adds two.
    std::string s = "de novo calls (denovo.tsv) from " + r.list_path + ": " +
                    std::to_string(r.listed.size()) + " listed, " + std::to_string(r.kept) +
                    " kept (evidence listed), " + std::to_string(r.list_not_candidate) +
                    " of them no de novo candidate in the genotypes' GT\n";
    s += "listed calls not kept: " + std::to_string(unmatched) +
         " match no variant of the genotypes";
    if (first_unmatched)
        s += " (first: line " + std::to_string(first_unmatched->line) + ", " +
             first_unmatched->chrom + ":" + std::to_string(first_unmatched->pos) + " " +
             first_unmatched->ref + ">" + first_unmatched->alt + ")";
    s += ", " + std::to_string(no_offspring) + " name no offspring of a complete trio";
    if (first_no_offspring)
        s += " (first: line " + std::to_string(first_no_offspring->line) + ", " +
             first_no_offspring->sample + ")";
    s += ", " + std::to_string(repeated) + " repeat an earlier line\n";
    return s;
}

} // namespace

std::string denovo_summary(const DenovoRecord& r, size_t list)
{
    std::string s;
    // The order settles which evidence is described: a list first, then the reads rule, and GT
    // alone only when there is no tag.
    if (!r.list_path.empty()) {
        s = list_summary(r);
    } else if (r.reads.ad) {
        s = reads_summary(r);
    } else if (r.tag.empty()) {
        s = "de novo candidates (denovo.tsv): " + std::to_string(r.kept) + " kept";
        s += ", each a hard_call (GT alone: it cannot tell a de novo mutation from a "
             "genotyping error)\n";
    } else {
        s = "de novo candidates (denovo.tsv): " + std::to_string(r.kept) + " kept";
        s += " with FORMAT/" + r.tag + " of at least " + number(r.min_p) + "; " +
             std::to_string(r.below) + " below it, " + std::to_string(r.no_value) +
             " without a value\n";
    }
    // Without trios there is no median and no largest count; the lines below index r.calls and
    // need at least one entry.
    if (r.calls.empty())
        return s;
    const double median = median_calls(r.calls);
    size_t most = 0;
    // The strict comparison names the earliest trio on a tie.
    for (size_t t = 1; t < r.calls.size(); ++t)
        if (r.calls[t] > r.calls[most])
            most = t;
    s += "de novo calls per offspring: median " + number(median) + ", most " +
         std::to_string(r.calls[most]) + " (" + r.offspring[most] + ")\n";
    // A median of 0 would flag every offspring with one call.
    const double limit = 5 * std::max(median, 1.0);
    std::vector<size_t> flagged;
    for (size_t t = 0; t < r.calls.size(); ++t)
        if (static_cast<double>(r.calls[t]) > limit)
            flagged.push_back(t);
    s += "offspring with more than " + number(limit) + " de novo calls (5 times the median" +
         (median < 1 ? std::string(", taken as 1") : std::string()) +
         "; a bad sample or a cell line?): " + std::to_string(flagged.size());
    // The count above covers every flagged trio; only the names are cut at list.
    for (size_t i = 0; i < flagged.size() && i < list; ++i)
        s += (i ? ", " : ": ") + r.offspring[flagged[i]] + " (" +
             std::to_string(r.calls[flagged[i]]) + ")";
    if (flagged.size() > list)
        s += ", ...";
    s += '\n';
    return s;
}
