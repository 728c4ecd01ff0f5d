/*
 * Turns each trio's genotype codes into the parts of a store: counts per variant, and per block
 * the list of consistent trios that carry a counted allele. store_from_codes and store_from_lists
 * both go through store_parts, which encodes the plan's phenotypes, members, models and families
 * and has tasks make the blocks. Each make_block sorts its trios into missing, inconsistent or
 * listed through add_trio or add_y_trio, and finish_block orders the entries and completes the
 * counts. The tasks share the counts without a lock, since each block writes its own range of
 * variants. store_block_from_lists makes a single block the same way, with counts of its own.
 */
#include "prepare/write/store_codes.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

#include "core/family/families.h"
#include "base/text/token_reader.h"
#include "base/threads/task_threads.h"
#include "core/qc/mendel.h"
#include "core/qc/trio_state.h"
#include "prepare/variants/study_variants.h"
#include "core/xchrom/x_check.h"

namespace {

// One listed trio at one variant, held in the order found until finish_block sorts by col; state
// packs the three codes.
struct Entry {
    uint32_t col;  // within the block
    uint32_t trio;
    uint8_t state;
};

// The trios a variant of the model counts.
struct TestedTrios {
    int32_t all = 0, x = 0, y = 0;
    int32_t of(uint8_t model) const
    {
        return model == model_x ? x : model == model_y_prepare ? y : all;
    }
};

// A son's Y from his father: the two codes (0 or 1) must be equal. A
// consistent trio is listed with the mother's code as 0, so that its
// entry carries the counts' alleles.
void add_y_trio(const XTrio& role, size_t q, uint32_t v, uint32_t t, int x, int p1, int p2,
                StoreCounts& counts, int32_t& missing, std::vector<Entry>& entries)
{
    // Other offspring add nothing, not even to missing: trio_roles leaves them out of tested.y,
    // from which missing is later subtracted.
    if (role.offspring != XOffspring::son)
        return;
    const int f = role.mother_first ? p2 : p1;
    // A missing code, or a heterozygous male call made missing.
    if (x > 1 || f > 1) {
        ++missing;
        return;
    }
    // Son 1 with father 0 is one error and adds no alleles to either count.
    if (x != f) {
        ++counts[count_errors][q];
        return;
    }
    counts[count_parents][q] += f;
    counts[count_offspring][q] += x;
    // Here x equals f, so a trio is listed only as 1 and 1. One that got this far just for the
    // mother's code, with son and father both 0, is left out.
    if (x + f > 0)
        entries.push_back(
            {v, t, role.mother_first ? encode_trio_state(x, 0, f) : encode_trio_state(x, f, 0)});
}

// One trio that is not 0/0/0 at variant q0 + v: counted missing or
// inconsistent, or listed with its counts. x_role: its roles when the
// variant is on X outside the PARs, else null.
void add_trio(const XTrio* x_role, size_t q, uint32_t v, uint32_t t, int x, int p1, int p2,
              StoreCounts& counts, int32_t& missing, std::vector<Entry>& entries)
{
    if (x_role) {
        // A 9 for a missing code, as in the text.
        auto code = [](int k) { return k == code_missing ? 9 : k; };
        const XTrioOutcome r = x_trio_outcome(*x_role, code(x), code(p1), code(p2));
        switch (r.check) {
        case XTrioCheck::untested:
            // Left uncounted, because missing is subtracted from the tested trios only.
            return;
        case XTrioCheck::missing:
        case XTrioCheck::outside:  // prepare codes every male 0 or 1
            ++missing;
            return;
        case XTrioCheck::error:
            ++counts[count_errors][q];
            return;
        case XTrioCheck::consistent:
            break;
        }
        // The parental count comes from the outcome and not from p1 + p2, while the entry keeps
        // both codes as read.
        counts[count_parents][q] += r.parent_alleles;
        counts[count_offspring][q] += x;
        entries.push_back({v, t, encode_trio_state(x, p1, p2)});
        return;
    }
    // A missing code is written as 9, which makes the sum exceed 8.
    if (x == code_missing || p1 == code_missing || p2 == code_missing) {
        // One missing code is enough to set the whole trio aside; the other two codes then add to
        // no count.
        ++missing;
        return;
    }
    // Parents 0 and 1 with offspring 2 are an error. Parents 1 and 1 with offspring 2 are
    // consistent and add 2 to the parents' count and 2 to the offspring's.
    if (mendel_error(p1, p2, x)) {
        ++counts[count_errors][q];
        return;
    }
    counts[count_parents][q] += p1 + p2;
    counts[count_offspring][q] += x;
    entries.push_back({v, t, encode_trio_state(x, p1, p2)});
}

// The block's counts of complete trios, and its entries in stored order.
template <class ModelOf>
StoredPiece finish_block(int64_t first, int32_t count, StoreCounts& counts,
                         const std::vector<int32_t>& missing, const std::vector<Entry>& entries,
                         bool compress, const ModelOf& model_of, const TestedTrios& tested,
                         const FamilyMap& families)
{
    // The counts are indexed by study variant, q0 + v; missing, per and the entries' col by place
    // within the block.
    const size_t q0 = static_cast<size_t>(first);
    std::vector<uint32_t> per(static_cast<size_t>(count), 0);
    // On X only the trios with a parent of each sex and a known offspring
    // sex are tested, on Y those of a son.
    for (size_t v = 0; v < per.size(); ++v)
        counts[count_complete][q0 + v] =
            tested.of(model_of(first + static_cast<int64_t>(v))) - missing[v];
    for (const Entry& e : entries)
        ++per[e.col];
    // Trio-major as found; column-major, trios rising, as stored.
    std::vector<uint32_t> slot(per.size() + 1, 0);
    // Running starts of the columns: per of 2, 0, 1 gives slot 0, 2, 2, 3.
    for (size_t v = 0; v < per.size(); ++v)
        slot[v + 1] = slot[v] + per[v];
    std::vector<uint32_t> trio(entries.size());
    std::vector<uint8_t> state(entries.size());
    for (const Entry& e : entries) {
        // A stable counting sort: within a column the entries keep the order they were found in,
        // so both make_block versions must find each column's trios rising. slot moves on as it is
        // used and ends up holding the column ends.
        const uint32_t at = slot[e.col]++;
        trio[at] = e.trio;
        state[at] = e.state;
    }
    // The parental codes once per family: its first listed trio's (the
    // others list the same parents' codes).
    FamilySeen seen;
    size_t e = 0;
    for (size_t v = 0; v < per.size(); ++v) {
        // Starting anew at each variant lets a family count once there: two sibling trios with
        // parents 1 and 0 add 1 in all, not 2.
        family_seen_next(seen, families.count);
        int32_t& sum = counts[count_family_parents][q0 + v];
        for (const size_t end = e + per[v]; e < end; ++e)
            if (!family_seen(seen, families.of[trio[e]]))
                sum += state_parent1(state[e]) + state_parent2(state[e]);
    }
    return pack_piece(encode_block(per, trio, state), compress);
}

// One block's variants [first, first + count): its lists, and its
// variants' counts in counts (disjoint from every other block's).
StoredPiece make_block(const TrioPlan& plan, const CodeStore& store, int64_t first,
                       int32_t count, StoreCounts& counts, std::vector<Entry>& entries,
                       bool compress, const std::vector<uint8_t>& models,
                       const std::vector<XTrio>& roles, const TestedTrios& tested,
                       const FamilyMap& families)
{
    entries.clear();
    const size_t q0 = static_cast<size_t>(first);
    std::vector<int32_t> missing(static_cast<size_t>(count), 0);
    auto model_of = [&](int64_t q) {
        // No models at all means that every variant is autosomal.
        return models.empty() ? uint8_t{model_autosome} : models[static_cast<size_t>(q)];
    };
    // The words that overlap the block, the end rounded up. Were a word to hold 32 codes, first 40
    // and count 30 would give w_lo 1 and w_hi 3, so words 1 and 2, which cover variants 32 to 95.
    const int64_t w_lo = first / codes_per_word;
    const int64_t w_hi = (first + count + codes_per_word - 1) / codes_per_word;
    for (size_t t = 0; t < plan.members.size(); ++t) {
        const auto& m = plan.members[t];
        for (int64_t w = w_lo; w < w_hi; ++w) {
            const uint64_t a = store_word(store, m[0], w);
            const uint64_t b = store_word(store, m[1], w);
            const uint64_t c = store_word(store, m[2], w);
            // 0/0/0 trios, almost all of them: complete, consistent, not listed.
            if ((a | b | c) == 0)
                continue;
            for (int j = 0; j < codes_per_word; ++j) {
                const int64_t q = w * codes_per_word + j;
                // The first and last words can also hold variants of the neighbouring blocks.
                // Taking them here would count them twice and index missing out of range.
                if (q < first || q >= first + count)
                    continue;
                // Variant j of the word lies at bits 2j and 2j + 1, so j = 3 is read by a shift of
                // 6.
                const int x = static_cast<int>((a >> (2 * j)) & 3);
                const int p1 = static_cast<int>((b >> (2 * j)) & 3);
                const int p2 = static_cast<int>((c >> (2 * j)) & 3);
                if ((x | p1 | p2) == 0)
                    continue;
                const size_t v = static_cast<size_t>(q - first);
                const uint8_t model = model_of(q);
                if (model == model_y_prepare)
                    add_y_trio(roles[t], q0 + v, static_cast<uint32_t>(v),
                               static_cast<uint32_t>(t), x, p1, p2, counts, missing[v], entries);
                else
                    add_trio(model == model_x ? &roles[t] : nullptr, q0 + v,
                             static_cast<uint32_t>(v), static_cast<uint32_t>(t), x, p1, p2,
                             counts, missing[v], entries);
            }
        }
    }
    return finish_block(first, count, counts, missing, entries, compress, model_of, tested,
                        families);
}

// The same block from the trio lists; trio_index maps the lists' trios to
// the plan's (-1: dropped; empty: the same).
StoredPiece make_block(const TrioCodeLists& lists, const std::vector<int32_t>& trio_index, int64_t first, int32_t count,
                       StoreCounts& counts, std::vector<Entry>& entries, bool compress,
                       const std::vector<uint8_t>& models, const std::vector<XTrio>& roles,
                       const TestedTrios& tested, const FamilyMap& families)
{
    entries.clear();
    std::vector<int32_t> missing(static_cast<size_t>(count), 0);
    auto model_of = [&](int64_t q) {
        return models.empty() ? uint8_t{model_autosome} : models[static_cast<size_t>(q)];
    };
    for (int32_t v = 0; v < count; ++v) {
        const int64_t q = first + v;
        const uint8_t model = model_of(q);
        const bool x = model == model_x;
        // Trios without an entry need no visit: finish_block starts from all tested trios and
        // subtracts the missing, so they count as complete with no alleles.
        for (int64_t i = lists.start[static_cast<size_t>(q)];
             i < lists.start[static_cast<size_t>(q) + 1]; ++i) {
            const uint32_t from = lists.trio[static_cast<size_t>(i)];
            // The map must rise over the kept trios, or the entries would leave the stored order.
            // With -1, 0, 1 the first trio is dropped and the next two move down by one.
            const int32_t t = trio_index.empty() ? static_cast<int32_t>(from) : trio_index[from];
            if (t < 0)
                continue;
            // Two bits each from the lowest up: offspring, first parent, second parent. A code of
            // 37 is 1, 1, 2.
            const uint8_t c = lists.codes[static_cast<size_t>(i)];
            if (model == model_y_prepare) {
                add_y_trio(roles[static_cast<size_t>(t)], static_cast<size_t>(q),
                           static_cast<uint32_t>(v), static_cast<uint32_t>(t), c & 3, (c >> 2) & 3,
                           (c >> 4) & 3, counts, missing[static_cast<size_t>(v)], entries);
                continue;
            }
            add_trio(x ? &roles[static_cast<size_t>(t)] : nullptr, static_cast<size_t>(q),
                     static_cast<uint32_t>(v), static_cast<uint32_t>(t), c & 3, (c >> 2) & 3,
                     (c >> 4) & 3, counts, missing[static_cast<size_t>(v)], entries);
        }
    }
    // Entries come variant by variant, trios rising: already in stored order.
    return finish_block(first, count, counts, missing, entries, compress, model_of, tested,
                        families);
}

// Each offspring's phenotype parsed from its line's sixth column, as the
// text reader takes it (the plan's own values come from the same text).
std::vector<float> line_phenotypes(const TrioPlan& plan)
{
    std::vector<float> out(plan.prefixes.size());
    for (size_t t = 0; t < out.size(); ++t) {
        const std::string& line = plan.prefixes[t][0];
        size_t at = 0;
        std::string_view tok;
        for (int col = 0; col < 6 && at < line.size(); ++col) {
            at = line.find_first_not_of(" \t", at);
            const size_t end = std::min(line.find_first_of(" \t", at), line.size());
            tok = std::string_view(line).substr(at, end - at);
            at = end;
        }
        // Where the text does not parse as a number, the plan's own value stands in.
        if (!parse_float(tok, out[t]))
            out[t] = plan.pheno[t];
    }
    return out;
}

} // namespace

std::vector<uint8_t> variant_models(const StudyVariants& v)
{
    return variant_models(v, 0, static_cast<int64_t>(v.pos.size()));
}

// Clips each chromosome's run to the range asked for: a run from 100 to 250 with first 200 and
// count 100 fills models 0 to 50. The result is indexed from first, as a block made on its own
// needs it. A variant in no run keeps the autosomal default.
std::vector<uint8_t> variant_models(const StudyVariants& v, int64_t first, int64_t count)
{
    std::vector<uint8_t> models(static_cast<size_t>(count), model_autosome);
    for (const ChromSpan& span : v.chroms)
        for (int64_t q = std::max(span.first, first); q <= std::min(span.last, first + count - 1);
             ++q) {
            // Asked for each variant and not once per run, since the kind within X changes with
            // the position at the PAR borders.
            const ChromKind kind = chrom_kind(span.name, v.pos[static_cast<size_t>(q)], v.build);
            uint8_t& m = models[static_cast<size_t>(q - first)];
            m = kind == ChromKind::x       ? uint8_t{model_x}
                : kind == ChromKind::x_par ? uint8_t{model_x_par}
                : kind == ChromKind::y     ? model_y_prepare
                                           : uint8_t{model_autosome};
        }
    return models;
}

namespace {

// Each member's sex, and the trio's roles on X; returns the trios tested
// on X and on Y.
TestedTrios trio_roles(const TrioPlan& plan, std::vector<uint8_t>& sexes,
                       std::vector<XTrio>& roles)
{
    // Three sexes per trio in member order, so trio 2 has its offspring at 6 and its parents at 7
    // and 8.
    sexes.assign(3 * plan.members.size(), sex_unknown);
    roles.assign(plan.members.size(), XTrio{});
    TestedTrios tested;
    tested.all = static_cast<int32_t>(plan.members.size());
    for (size_t t = 0; t < plan.members.size(); ++t) {
        for (size_t k = 0; k < 3; ++k) {
            const size_t sample = static_cast<size_t>(plan.members[t][k]);
            // A sample beyond the end of plan.sex counts as unknown, so a plan without sexes is
            // accepted.
            sexes[3 * t + k] = sample < plan.sex.size() ? plan.sex[sample] : uint8_t{sex_unknown};
        }
        roles[t] = x_trio(sexes[3 * t], sexes[3 * t + 1], sexes[3 * t + 2]);
        // Each comparison adds 0 or 1. A son adds to both totals, so x and y overlap and must not
        // be summed.
        tested.x += roles[t].offspring != XOffspring::untested;
        tested.y += roles[t].offspring == XOffspring::son;
    }
    return tested;
}

// The models as the store holds them: Y as autosomal.
std::vector<uint8_t> stored_models(std::vector<uint8_t> models)
{
    // Works on a copy. The blocks are made from the unchanged models, because model_y_prepare is
    // what selects add_y_trio and the total of sons.
    for (uint8_t& m : models)
        m = m == model_y_prepare ? uint8_t{model_autosome} : m;
    return models;
}

// The parts of a store whose blocks make_block(b, first, count, counts,
// entries, roles, tested) makes.
template <class MakeBlock>
StoreParts store_parts(const TrioPlan& plan, int64_t n_variants, int threads, bool compress,
                       const std::vector<uint8_t>& models, const MakeBlock& make)
{
    StoreParts p;
    p.n_trios = static_cast<int32_t>(plan.members.size());
    p.n_variants = static_cast<int32_t>(n_variants);
    p.pheno = pack_piece(encode_pheno(line_phenotypes(plan)), compress);
    p.members = pack_piece(encode_members(plan.prefixes), compress);
    std::vector<uint8_t> sexes;
    std::vector<XTrio> roles;
    const TestedTrios tested = trio_roles(plan, sexes, roles);
    p.model =
        pack_piece(encode_model(sexes, stored_models(models), p.n_trios, p.n_variants), compress);
    const FamilyMap families = group_families(plan.members);
    p.families = pack_piece(encode_families(families.of, p.n_trios), compress);

    StoreCounts counts;
    // Sized and zeroed before the tasks start: blocks add to these vectors in place, and a later
    // resize would move them under the other tasks.
    for (std::vector<int32_t>& c : counts)
        c.assign(static_cast<size_t>(n_variants), 0);
    const int64_t bv = store_block_variants;
    // Rounded up to take in a short last block. With no variants there are no blocks, and the one
    // task started below ends at once.
    const int64_t n_blocks = (n_variants + bv - 1) / bv;
    p.blocks.resize(static_cast<size_t>(n_blocks));
    std::atomic<int64_t> next{0};
    std::atomic<bool> out_of_memory{false};
    const int tasks = static_cast<int>(std::min<int64_t>(usable_threads(threads), n_blocks));
    run_tasks(std::max(tasks, 1), [&](int) {
        std::vector<Entry> entries;
        // fetch_add gives each number to one task only, so no block is made twice. After a failure
        // the other tasks finish their block and stop at the next claim.
        for (int64_t b; (b = next.fetch_add(1)) < n_blocks && !out_of_memory;) {
            const int64_t first = b * bv;
            const int32_t count = static_cast<int32_t>(std::min(bv, n_variants - first));
            try {
                p.blocks[static_cast<size_t>(b)] =
                    make(first, count, counts, entries, roles, tested, families);
            } catch (const std::bad_alloc&) {
                // Noted in a flag and thrown again on the calling thread after the tasks, so that
                // the caller sees an ordinary bad_alloc.
                out_of_memory = true;
            }
        }
    });
    if (out_of_memory)
        throw std::bad_alloc();
    // Encoded last, because the blocks fill the counts as they are made.
    p.counts = pack_piece(encode_counts(counts, p.n_trios), compress);
    return p;
}

} // namespace

// Scans the three samples of each trio word by word, so the work grows with trios times variants;
// store_from_lists visits only the listed entries.
StoreParts store_from_codes(const TrioPlan& plan, const CodeStore& store, int threads,
                            bool compress, const std::vector<uint8_t>& models)
{
    return store_parts(plan, store.variants, threads, compress, models,
                       [&](int64_t first, int32_t count, StoreCounts& counts,
                           std::vector<Entry>& entries, const std::vector<XTrio>& roles,
                           const TestedTrios& tested, const FamilyMap& families) {
                           return make_block(plan, store, first, count, counts, entries,
                                             compress, models, roles, tested, families);
                       });
}

// ahead, when given, holds blocks from store_block_from_lists, which keeps every trio of its
// lists, so trio_index must then drop or renumber none. Blocks absent from ahead are made here.
// The pieces are moved out, so ahead serves for one call only.
StoreParts store_from_lists(const TrioPlan& plan, const TrioCodeLists& lists,
                            const std::vector<int32_t>& trio_index, int threads, bool compress,
                            const std::vector<uint8_t>& models, std::vector<StoreBlock>* ahead)
{
    return store_parts(
        plan, lists.variants(), threads, compress, models,
        [&](int64_t first, int32_t count, StoreCounts& counts, std::vector<Entry>& entries,
            const std::vector<XTrio>& roles, const TestedTrios& tested, const FamilyMap& families) {
            const size_t b = static_cast<size_t>(first / store_block_variants);
            if (ahead && b < ahead->size() && (*ahead)[b].made) {
                StoreBlock& made = (*ahead)[b];
                // A block made ahead counts from its own variant 0; its counts are copied to the
                // study's variants from first on.
                for (size_t k = 0; k < counts.size(); ++k)
                    std::copy(made.counts[k].begin(), made.counts[k].end(),
                              counts[k].begin() + first);
                return std::move(made.piece);
            }
            return make_block(lists, trio_index, first, count, counts, entries, compress, models,
                              roles, tested, families);
        });
}

// lists and models cover one block, numbered from 0, with the plan's own trio numbers. Roles and
// families are worked out again on each call, so the function writes nothing that other threads
// share and can run while the study is still being read.
StoreBlock store_block_from_lists(const TrioPlan& plan, const TrioCodeLists& lists, bool compress,
                                  const std::vector<uint8_t>& models)
{
    std::vector<uint8_t> sexes;
    std::vector<XTrio> roles;
    const TestedTrios tested = trio_roles(plan, sexes, roles);
    const int64_t count = lists.variants();
    StoreBlock b;
    for (std::vector<int32_t>& c : b.counts)
        c.assign(static_cast<size_t>(count), 0);
    std::vector<Entry> entries;
    b.piece = make_block(lists, {}, 0, static_cast<int32_t>(count), b.counts, entries,
                         compress, models, roles, tested, group_families(plan.members));
    b.made = true;
    return b;
}
