/*
 * Makes the per-trio counts in two ways that share one result type. The first walks the packed
 * codes of each trio's three members and divides the trios among the tasks. The second starts from
 * a baseline of homozygous 0 calls and adds a tabulated difference for each listed entry, dividing
 * the variants among the tasks and summing their partial counts at the end. trio_identity cuts the
 * names for the reports out of the plan's text prefixes.
 */
#include "prepare/triocheck/trio_check_pass.h"

#include <algorithm>

#include "base/threads/task_threads.h"

std::vector<TrioCounts> count_trios(const CodeStore& store, const TrioPlan& plan,
                                    const VariantMarks& marks, int threads)
{
    const int64_t trios = static_cast<int64_t>(plan.members.size());
    std::vector<TrioCounts> counts(static_cast<size_t>(trios));
    // Rounded up, so that a last, partly filled word is counted too: 65 variants at 32 to a word
    // take 3 words.
    const int64_t words = (store.variants + codes_per_word - 1) / codes_per_word;
    // At least one task even without trios; its range is then empty.
    const int count = static_cast<int>(std::max<int64_t>(
        1, std::min<int64_t>(usable_threads(threads), trios)));
    run_tasks(count, [&](int j) {
        // Neighbouring tasks share a bound, so no trio is skipped or counted twice: 10 trios over
        // 3 tasks end at 3, 6 and 10.
        const int64_t end = trios * (j + 1) / count;
        for (int64_t t = trios * j / count; t < end; ++t) {
            const auto& m = plan.members[static_cast<size_t>(t)];
            TrioCounts& c = counts[static_cast<size_t>(t)];
            for (int64_t w = 0; w < words; w += chunk_words) {
                const uint64_t* chunk = store.chunks[static_cast<size_t>(w / chunk_words)].get();
                const size_t n = static_cast<size_t>(std::min<int64_t>(chunk_words, words - w));
                const TrioMarks tm{marks.mendel.data() + w, marks.ibs.data() + w};
                // Within a chunk each sample's words lie together, chunk_words apart from the next
                // sample's, also in a last chunk of which only n words are used.
                count_trio_words(chunk + static_cast<size_t>(m[0]) * chunk_words,
                                 chunk + static_cast<size_t>(m[1]) * chunk_words,
                                 chunk + static_cast<size_t>(m[2]) * chunk_words, tm, n, c);
            }
        }
    });
    return counts;
}

namespace {

// sign is 1 to add d and -1 to take it off again.
void add_counts(TrioCounts& to, const TrioCounts& d, int sign)
{
    to.errors += sign * d.errors;
    to.called += sign * d.called;
    to.errors_called += sign * d.errors_called;
    for (int p = 0; p < 2; ++p) {
        to.errors_parent[p] += sign * d.errors_parent[p];
        to.informative[p] += sign * d.informative[p];
        to.ibs0[p] += sign * d.ibs0[p];
    }
}

// What one entry adds beyond a 0/0/0 trio, by packed codes and marks
// (bit 0 Mendelian, bit 1 IBS0), from the code-by-code reference.
struct EntryDeltas {
    TrioCounts d[4][64];
};

EntryDeltas entry_deltas()
{
    EntryDeltas e;
    for (int mark = 0; mark < 4; ++mark) {
        const uint8_t mendel = mark & 1, ibs = (mark >> 1) & 1;
        const uint8_t zero = 0;
        TrioCounts none;
        count_trio_codes(&zero, &zero, &zero, &mendel, &ibs, 1, none);
        for (int c = 0; c < 64; ++c) {
            // Offspring in the low two bits, then father, then mother: c = 18 is offspring 2,
            // father 0, mother 1. The codes in the lists must be packed the same way.
            const uint8_t o = c & 3, f = (c >> 2) & 3, m = (c >> 4) & 3;
            TrioCounts got;
            count_trio_codes(&o, &f, &m, &mendel, &ibs, 1, got);
            // Differences can be negative. With both marks set, c = 18 gives one error laid to the
            // father and one father IBS0, with called unchanged; c = 3, the offspring missing,
            // gives -1 for called and for each informative.
            add_counts(got, none, -1);
            e.d[mark][c] = got;
        }
    }
    return e;
}

} // namespace

std::vector<TrioCounts> count_trios(const TrioCodeLists& lists, size_t n_trios,
                                    const VariantMarks& marks, int threads)
{
    // Built once, before the tasks start, and only read by them.
    static const EntryDeltas deltas = entry_deltas();
    const int64_t variants = lists.variants();
    // One more task is allowed for each full 4096 variants, so that a small study does not pay for
    // idle threads: 10000 variants use at most 3.
    const int count = static_cast<int>(std::max<int64_t>(
        1, std::min<int64_t>(usable_threads(threads), variants / 4096 + 1)));
    // The entries of one trio can fall to several tasks, so each task sums into its own array; a
    // shared one would be a data race.
    std::vector<std::vector<TrioCounts>> part(static_cast<size_t>(count),
                                              std::vector<TrioCounts>(n_trios));
    run_tasks(count, [&](int j) {
        std::vector<TrioCounts>& c = part[static_cast<size_t>(j)];
        const int64_t end = variants * (j + 1) / count;
        for (int64_t q = variants * j / count; q < end; ++q) {
            const size_t w = static_cast<size_t>(q / codes_per_word);
            const int shift = static_cast<int>(2 * (q % codes_per_word));
            const int mark = static_cast<int>(((marks.mendel[w] >> shift) & 1) |
                                              (((marks.ibs[w] >> shift) & 1) << 1));
            const TrioCounts* d = deltas.d[mark];
            for (int64_t i = lists.start[static_cast<size_t>(q)];
                 i < lists.start[static_cast<size_t>(q) + 1]; ++i)
                add_counts(c[lists.trio[static_cast<size_t>(i)]],
                           d[lists.codes[static_cast<size_t>(i)]], 1);
        }
    });
    std::vector<TrioCounts> counts(n_trios);
    for (TrioCounts& c : counts) {
        // A trio of three 0 calls is called at every Mendelian variant and informative at every
        // IBS0 variant, without an error; the listed differences correct this.
        c.called = marks.mendel_count;
        c.informative[0] = c.informative[1] = marks.ibs_count;
    }
    for (const std::vector<TrioCounts>& p : part)
        for (size_t t = 0; t < n_trios; ++t)
            add_counts(counts[t], p[t], 1);
    return counts;
}

TrioIdentity trio_identity(const TrioPlan& plan, size_t t)
{
    // The offspring's prefix: FID IID PAT MAT SEX PHENO, one blank apart.
    const std::string& p = plan.prefixes[t][0];
    std::string* fields[5];
    TrioIdentity id;
    fields[0] = &id.fid;
    fields[1] = &id.offspring;
    fields[2] = &id.father;
    fields[3] = &id.mother;
    fields[4] = &id.ped_sex;
    size_t at = 0;
    for (std::string* f : fields) {
        // A prefix that ends early leaves the remaining fields empty, since at then stays at the
        // end of the text. PHENO is not read.
        const size_t blank = p.find(' ', at);
        *f = p.substr(at, blank == std::string::npos ? blank : blank - at);
        at = blank == std::string::npos ? p.size() : blank + 1;
    }
    return id;
}
