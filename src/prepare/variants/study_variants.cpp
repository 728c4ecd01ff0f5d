/*
 * Takes the study's variants one at a time, turns each one's calls into the final 0 to 3 codes,
 * and records them with their marks, counts and text lines. After init_variants, and
 * use_trio_lists if lists are wanted, start_record must accept a variant's chromosome and position
 * before the variant is recorded. add_variant then runs shape_variant, which works on the codes,
 * and record_variant, which appends to the shared state and so must be called in file order.
 * finish_variants writes out what is still buffered.
 */
#include "prepare/variants/study_variants.h"

#include <algorithm>

#include "store/store_format.h"

namespace {

constexpr size_t flush_bytes = size_t{1} << 20;

// Writes buf once it holds at_least bytes; 0 writes whatever is there. The buffer is emptied even
// if the write fails, so a failure has to end the run.
bool flush_text(OutputFile& f, std::string& buf, size_t at_least, Error& err)
{
    if (buf.size() < at_least)
        return true;
    const bool ok = write_output_bytes(f, buf.data(), buf.size(), err);
    buf.clear();
    return ok;
}

// The mask knows a variant by any of its IDs (";"-separated) or by
// CHROM:POS:REF:ALT, the chromosome with or without a leading "chr".
bool eligible(Mask& mask, const VariantDesc& d)
{
    if (!mask.given)
        return true;
    // Reset per variant, so that a hit of the variant before is not taken for this one's.
    mask.first_hit = -1;
    bool hit = false;
    if (d.id != ".") {
        std::string_view ids = d.id;
        while (!ids.empty()) {
            const size_t semi = ids.find(';');
            // mask_take stands on the left of || so that it runs for every name, even after a hit;
            // the other order would leave later names untaken.
            hit = mask_take(mask, std::string(ids.substr(0, semi))) || hit;
            ids = semi == std::string_view::npos ? std::string_view() : ids.substr(semi + 1);
        }
    }
    const std::string& chrom = *d.chrom;
    const std::string tail = ':' + std::to_string(d.pos) + ':' + std::string(d.ref) + ':' +
                             std::string(d.alt);
    hit = mask_take(mask, chrom + tail) || hit;
    // The other spelling: "chr1" is also tried as "1", and "1" as "chr1".
    const std::string other = chrom.compare(0, 3, "chr") == 0 ? chrom.substr(3) : "chr" + chrom;
    hit = mask_take(mask, other + tail) || hit;
    return hit;
}

// Counted in bytes, 120 codes at a time, so the compiler sums 16 or 32
// codes per instruction instead of widening each to 64 bits.
long count_missing(const uint8_t* codes, size_t n, AlleleTally& tally)
{
    long missing = 0;
    int64_t counted = 0;
    for (size_t at = 0; at < n; at += 120) {
        const size_t end = std::min(n, at + 120);
        // Byte sums can't overflow: 120 codes of at most 2 copies give 240, below 256.
        uint8_t part = 0, copies = 0;
        for (size_t k = at; k < end; ++k) {
            const uint8_t c = codes[k];
            part = static_cast<uint8_t>(part + (c == code_missing));
            copies = static_cast<uint8_t>(copies + (c == code_missing ? 0 : c));
        }
        missing += part;
        counted += copies;
    }
    tally.counted = counted;
    tally.called = static_cast<int64_t>(n) - missing;
    return missing;
}

// The kind of d's position, the chromosome's looked up once.
ChromKind kind_of(StudyVariants& v, const VariantDesc& d)
{
    // Variants of one chromosome come together, so the name is resolved only when it changes.
    if (v.kind_chrom != *d.chrom) {
        v.kind_chrom = *d.chrom;
        // X and Y have their PARs: the kind follows the position.
        const std::string c = canonical_chrom(*d.chrom);
        v.kind_is_x = c == "X" || c == "Y";
        // Position 1 will do where the kind is the same along the whole chromosome; for X and Y
        // this value is not used, and the return below asks again with the real position.
        v.kind = chrom_kind(*d.chrom, 1, v.build);
    }
    return v.kind_is_x ? chrom_kind(*d.chrom, d.pos, v.build) : v.kind;
}

// Haploid calls made missing (counted as not diploid) off X and Y; on X
// and Y outside the PARs the males' codes made allele counts, and on Y a
// female's call is not diploid (she carries no Y) and made missing. Returns
// the calls set to missing as not diploid; het_male counts the males'
// heterozygous calls.
long resolve_ploidy(uint8_t* codes, const std::vector<uint8_t>& sex, ChromKind kind,
                    long& het_male)
{
    const size_t n = sex.size();
    long non_diploid = 0;
    het_male = 0;
    const bool on_y = kind == ChromKind::y;
    // Autosomes and PARs, where sex plays no part. The first pass only looks for a haploid call,
    // so the usual variant without one is left unwritten.
    if (kind != ChromKind::x && !on_y) {
        uint8_t any = 0;
        for (size_t k = 0; k < n; ++k)
            any |= codes[k] & code_haploid;
        if (!any)
            return 0;
        for (size_t k = 0; k < n; ++k)
            if (codes[k] >= code_haploid) {
                codes[k] = code_missing;
                ++non_diploid;
            }
        return non_diploid;
    }
    // By sex (0 unknown, 1 male, 2 female) and code (0 to 5).
    static constexpr uint8_t m = code_missing;
    // In the male row a homozygous 2 is one copy, a heterozygous 1 can't be and turns missing, and
    // the haploid codes 4 and 5 become 0 and 1. The other rows keep diploid codes and drop haploid
    // ones.
    static constexpr uint8_t table[3][6] = {
        {0, 1, 2, m, m, m},
        {0, m, 1, m, 0, 1},
        {0, 1, 2, m, m, m},
    };
    for (size_t k = 0; k < n; ++k) {
        // A sex value above 2 is treated as unknown, which also keeps the table index in range.
        const uint8_t s = sex[k] <= 2 ? sex[k] : 0;
        const uint8_t c = codes[k];
        if (on_y && s == 2) {
            non_diploid += c != code_missing;
            codes[k] = m;
            continue;
        }
        // Both counts need the code as it was read, so they come before the table replaces it.
        non_diploid += c >= code_haploid && s != 1;
        het_male += c == 1 && s == 1;
        codes[k] = table[s][c];
    }
    return non_diploid;
}

} // namespace

// Keeps pointers to plan and mask, so both must outlive v. The store and the sex evidence are
// sized by the plan's kept samples, whose number must not change afterwards.
void init_variants(StudyVariants& v, const TrioPlan& plan, CountMode mode, Mask& mask,
                   GenomeBuild build)
{
    v.plan = &plan;
    v.mode = mode;
    v.mask = &mask;
    v.build = build;
    init_store(v.store, static_cast<int32_t>(plan.columns.size()));
    init_sex_evidence(v.sex, plan.columns.size());
}

// Checks the order of the file and opens a chromosome's span at its first record. Equal positions
// pass, as several variants may share one. place is called only to word an error.
bool start_record(StudyVariants& v, const std::string& chrom, int64_t pos,
                  const std::function<std::string()>& place, Error& err)
{
    if (!v.chroms.empty() && v.chroms.back().name == chrom) {
        const ChromSpan& span = v.chroms.back();
        // A span that holds no variant yet has last = first - 1 and no position to compare with.
        if (span.last >= span.first && pos < v.pos[static_cast<size_t>(span.last)]) {
            set_error(err, place(), 0,
                      "not sorted: position %lld comes after %lld on %s; sort the file first "
                      "(bcftools sort)",
                      static_cast<long long>(pos),
                      static_cast<long long>(v.pos[static_cast<size_t>(span.last)]),
                      chrom.c_str());
            return false;
        }
        return true;
    }
    // The name differs from the current chromosome's, so finding it among the earlier ones means
    // its records are split up.
    for (const ChromSpan& s : v.chroms)
        if (s.name == chrom) {
            set_error(err, place(), 0,
                      "not sorted: chromosome %s appears again after %s; sort the file first "
                      "(bcftools sort)",
                      chrom.c_str(), v.chroms.back().name.c_str());
            return false;
        }
    ChromSpan span;
    span.name = chrom;
    span.first = static_cast<int64_t>(v.pos.size());
    span.last = span.first - 1;
    v.chroms.push_back(span);
    return true;
}

// Switches from the 2-bit store to trio lists. Call it after init_variants, since it reads v.plan,
// and before the first variant, since it discards what either form holds.
void use_trio_lists(StudyVariants& v)
{
    v.trio_lists = true;
    v.store = CodeStore{};
    v.lists = TrioCodeLists{};
    v.sample_trios = sample_trios(*v.plan, v.plan->columns.size());
}

// Brings codes to their final form in place and describes the variant in s. v is only read, and
// all results go to codes, s, finder and out, so nothing here depends on the variants before.
void shape_variant(const StudyVariants& v, ChromKind kind, uint8_t* codes, VariantShape& s,
                   TrioFinder& finder, VariantTrios& out, const std::vector<uint32_t>* nonzero)
{
    const TrioPlan& plan = *v.plan;
    const size_t n = plan.columns.size();
    s = VariantShape{};
    s.kind = kind;
    const bool on_x = kind == ChromKind::x;
    // A male's code counts one chromosome on X and Y outside the PARs.
    const bool haploid_males = on_x || kind == ChromKind::y;
    // The short way needs alt counting, because minor counting may turn a 0 into a 2.
    if (nonzero && !haploid_males && v.mode == CountMode::alt) {
        // The loops below on the codes that are not 0, which alone they change or count.
        for (uint32_t k : *nonzero) {
            uint8_t& c = codes[k];
            if (c >= code_haploid) {
                // The code stays other than 0, so nonzero still lists the right samples for
                // find_variant_trios.
                c = code_missing;
                ++s.non_diploid;
            }
            if (c == code_missing)
                ++s.missing;
            else
                s.tally.counted += c;
        }
        s.tally.called = static_cast<int64_t>(n) - s.missing;
        if (v.trio_lists)
            find_variant_trios(plan, v.sample_trios, codes, *nonzero, finder, out.trio, out.codes);
        return;
    }
    s.non_diploid = resolve_ploidy(codes, plan.sex, kind, s.het_male);
    // Chromosomes a call stands for: 1 for a male on X or Y outside the PARs, otherwise 2.
    auto copies = [&](size_t k) { return haploid_males && plan.sex[k] == 1 ? 1 : 2; };
    if (v.mode == CountMode::minor) {
        long alt = 0, called = 0;
        // The allele is chosen from the parents' calls alone, and a parent of several offspring
        // counts once per trio.
        for (const auto& m : plan.members)
            for (int k = 1; k <= 2; ++k) {
                const size_t p = static_cast<size_t>(m[static_cast<size_t>(k)]);
                const uint8_t c = codes[p];
                if (c != code_missing) {
                    alt += c;
                    called += copies(p);
                }
            }
        // With 3 diploid parents called, 4 alt copies of 6 make REF the counted allele (8 > 6); 3
        // of 6 are a tie and stay with ALT.
        s.count_ref = 2 * alt > called;
        s.tie = 2 * alt == called;
        if (s.count_ref)
            for (size_t k = 0; k < n; ++k)
                if (codes[k] != code_missing)
                    codes[k] = static_cast<uint8_t>(copies(k) - codes[k]);
    }
    // Counted after any switch of allele, so the tally is that of the counted allele.
    s.missing = count_missing(codes, n, s.tally);
    if (v.trio_lists)
        find_variant_trios(plan, v.sample_trios, codes, n, finder, out.trio, out.codes);
}

bool add_variant(StudyVariants& v, const VariantDesc& d, uint8_t* codes, Error& err,
                 const std::vector<uint32_t>* nonzero)
{
    const ChromKind kind = kind_of(v, d);
    // The sex check sees the calls as read: a haploid call is a called,
    // homozygous one there.
    if (kind == ChromKind::x)
        add_x_variant(v.sex, codes);
    VariantShape s;
    shape_variant(v, kind, codes, s, v.finder, v.found, nonzero);
    return record_variant(v, d, s, codes, v.found, err);
}

// Appends the variant to everything that runs parallel by variant: marks, codes or lists,
// positions and text lines. start_record must have opened its chromosome, because the span at the
// back is extended here.
bool record_variant(StudyVariants& v, const VariantDesc& d, const VariantShape& s,
                    const uint8_t* codes, const VariantTrios& trios, Error& err)
{
    const bool on_x = s.kind == ChromKind::x;
    const bool count_ref = s.count_ref, tie = s.tie;
    // Non-diploid and male heterozygous calls were set to missing and are part of s.missing;
    // taking them off leaves the calls that were missing as read.
    v.counts.calls_missing += s.missing - s.non_diploid - s.het_male;
    v.counts.calls_non_diploid += s.non_diploid;
    v.counts.calls_het_male += s.het_male;
    v.counts.x_variants += on_x;
    const bool autosomal = s.kind == ChromKind::autosome || s.kind == ChromKind::x_par;
    // Called for X and Y too, with both marks off, so that mark bits stay in step with the
    // variants.
    mark_variant(v.marks, autosomal, autosomal && informs_ibs0(s.tally, v.ibs_min_maf));
    if (v.trio_lists)
        append_variant_trios(v.lists, trios.trio, trios.codes);
    else
        store_variant(v.store, codes);
    v.pos.push_back(d.pos);
    v.chroms.back().last = static_cast<int64_t>(v.pos.size()) - 1;
    // Runs after the codes and the position are in, with the number, from 0, of the block just
    // filled. A partly filled last block is not announced.
    if (v.block_done && v.pos.size() % store_block_variants == 0)
        v.block_done(v.pos.size() / store_block_variants - 1);

    VariantCounts& c = v.counts;
    ++c.variants;
    c.pass += d.pass;
    const bool elig = eligible(*v.mask, d);
    if (v.mask->record_hits)
        v.mask->variant_hit.push_back(v.mask->first_hit);
    c.eligible += elig;
    c.counted_ref += count_ref;
    c.ties += tie;

    v.pass_buf += d.pass ? "1\n" : "0\n";
    v.weight_buf += elig ? "1\n" : "0\n";
    std::string& t = v.variant_buf;
    // The variant's number from 1, as the count has already been raised.
    t += std::to_string(c.variants);
    t += ' ';
    t += *d.chrom;
    t += ' ';
    t += std::to_string(d.pos);
    for (std::string_view f : {d.id, d.ref, d.alt}) {
        t += ' ';
        t += f;
    }
    t += ' ';
    if (count_ref && d.n_alt > 1)
        t += "not:";  // the REF and the other ALT alleles together
    t += count_ref ? (d.n_alt > 1 ? d.alt : d.ref) : d.alt;
    // The second of three ALT alleles with a tie gives "split:2/3,tie"; a variant with nothing to
    // note gets "-".
    std::string note;
    if (d.n_alt > 1)
        note = "split:" + std::to_string(d.alt_index) + "/" + std::to_string(d.n_alt);
    if (tie)
        note += note.empty() ? "tie" : ",tie";
    t += ' ';
    t += note.empty() ? "-" : note;
    t += '\n';
    // The first failed write stops the rest and is returned as the result.
    return flush_text(v.pass_out, v.pass_buf, flush_bytes, err) &&
           flush_text(v.weight_out, v.weight_buf, flush_bytes, err) &&
           flush_text(v.variant_out, v.variant_buf, flush_bytes, err);
}

bool finish_variants(StudyVariants& v, Error& err)
{
    if (!v.trio_lists)
        finish_store(v.store);
    // A minimum of 0 bytes writes out what is left below the flush size.
    return flush_text(v.pass_out, v.pass_buf, 0, err) &&
           flush_text(v.weight_out, v.weight_buf, 0, err) &&
           flush_text(v.variant_out, v.variant_buf, 0, err);
}
