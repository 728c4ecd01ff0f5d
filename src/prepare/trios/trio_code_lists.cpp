/*
 * Finds, per variant, the trios with a code other than 0 and packs their codes. sample_trios
 * builds the index from sample to trios once; find_variant_trios follows it from the nonzero
 * samples, with TrioFinder as reused scratch; append_variant_trios adds the result to the study's
 * lists. The index holds sample and trio numbers of its plan, so a renumbered plan needs a new
 * one.
 */
#include "prepare/trios/trio_code_lists.h"

#include <algorithm>
#include <cstring>

SampleTrios sample_trios(const TrioPlan& plan, size_t samples)
{
    SampleTrios st;
    st.first.assign(samples + 1, 0);
    for (const auto& m : plan.members)
        for (int32_t k : m)
            ++st.first[static_cast<size_t>(k) + 1];
    for (size_t k = 0; k < samples; ++k)
        st.first[k + 1] += st.first[k];
    // A sample twice in one trio lists it twice; the finder's stamps see it once.
    st.trio.resize(st.first[samples]);
    // Next free slot per sample. Trios {0,1,2} and {3,1,2} give first = 0,1,3,5,6 and trio =
    // 0,0,1,0,1,1.
    std::vector<uint32_t> at(st.first.begin(), st.first.end() - 1);
    for (size_t t = 0; t < plan.members.size(); ++t)
        for (int32_t k : plan.members[t])
            st.trio[at[static_cast<size_t>(k)]++] = static_cast<uint32_t>(t);
    return st;
}

void find_variant_trios(const TrioPlan& plan, const SampleTrios& st, const uint8_t* sample_codes,
                        size_t n, TrioFinder& f, std::vector<uint32_t>& trio,
                        std::vector<uint8_t>& codes)
{
    // Taken out of f while the other form works on f, and given back at the end to keep its
    // memory.
    std::vector<uint32_t> nonzero = std::move(f.nonzero);
    nonzero.clear();
    // Eight codes at a time: almost all are 0.
    for (size_t k = 0; k < n; k += 8) {
        uint64_t w = 0;
        const size_t len = std::min<size_t>(8, n - k);
        // The last group may be shorter than 8; the bytes of w not copied stay 0.
        std::memcpy(&w, sample_codes + k, len);
        if (w == 0)
            continue;
        for (size_t j = 0; j < len; ++j)
            if (sample_codes[k + j] != 0)
                nonzero.push_back(static_cast<uint32_t>(k + j));
    }
    find_variant_trios(plan, st, sample_codes, nonzero, f, trio, codes);
    f.nonzero = std::move(nonzero);
}

void find_variant_trios(const TrioPlan& plan, const SampleTrios& st, const uint8_t* sample_codes,
                        const std::vector<uint32_t>& nonzero, TrioFinder& f,
                        std::vector<uint32_t>& trio, std::vector<uint8_t>& codes)
{
    const size_t trios = plan.members.size();
    trio.clear();
    codes.clear();
    if (nonzero.empty())
        return;
    if (f.seen.size() != trios) {
        f.seen.assign(trios, 0);
        f.stamp = 0;
    }
    // A new stamp unmarks every trio without clearing seen. When it wraps to 0, old marks could
    // match again, so they are cleared and counting restarts at 1.
    if (++f.stamp == 0) {
        std::fill(f.seen.begin(), f.seen.end(), 0);
        f.stamp = 1;
    }
    const uint32_t stamp = f.stamp;
    uint32_t* __restrict seen = f.seen.data();
    f.found.clear();
    for (uint32_t s : nonzero)
        for (uint32_t i = st.first[s]; i < st.first[s + 1]; ++i) {
            const uint32_t t = st.trio[i];
            if (seen[t] != stamp) {
                seen[t] = stamp;
                f.found.push_back(t);
            }
        }
    // With 1600 trios, more than 100 found take the walk, others the sort; both give rising
    // numbers.
    if (f.found.size() > trios / 16) {
        // Many: in order by a walk over all trios.
        for (uint32_t t = 0; t < trios; ++t)
            if (seen[t] == stamp)
                trio.push_back(t);
    } else {
        std::sort(f.found.begin(), f.found.end());
        trio.assign(f.found.begin(), f.found.end());
    }
    codes.resize(trio.size());
    for (size_t i = 0; i < trio.size(); ++i) {
        const auto& m = plan.members[trio[i]];
        // Codes must be 0 to 3 by now, or one would spill into the next; 1, 0, 2 packs to 1 + 32 =
        // 33.
        codes[i] = pack_trio_codes(sample_codes[m[0]], sample_codes[m[1]], sample_codes[m[2]]);
    }
}

void append_variant_trios(TrioCodeLists& l, const std::vector<uint32_t>& trio,
                          const std::vector<uint8_t>& codes)
{
    l.trio.insert(l.trio.end(), trio.begin(), trio.end());
    l.codes.insert(l.codes.end(), codes.begin(), codes.end());
    // Pushed even when no trio was found, so that every variant has its range.
    l.start.push_back(static_cast<int64_t>(l.trio.size()));
}
