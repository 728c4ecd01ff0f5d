/*
 * Turns trios, counts and carrier lists into the byte sections of a store. make_store_parts drives
 * the work: each section is first encoded as plain bytes, then handed to pack_piece, which keeps
 * either a zstd frame or the bytes themselves. Variants are cut into blocks so that each can be
 * unpacked alone. count_from_lists derives the per-variant counts, which make_store_parts expects
 * ready made.
 */
#include "store/store_parts.h"

#include <algorithm>
#include <cstring>

#include <zstd.h>

#include "core/family/families.h"
#include "core/qc/trio_state.h"

namespace {

// Fast enough to keep up with the readers; higher levels gain little on
// lists of trio numbers.
constexpr int zstd_level = 3;

// Appends the value's bytes in memory order, which the header's endianness assertion makes
// little-endian. Copying with memcpy allows any position in the buffer, aligned or not.
template <typename T>
void put(std::vector<uint8_t>& out, T v)
{
    const size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

template <typename T>
void put_array(std::vector<uint8_t>& out, const T* v, size_t count)
{
    const size_t at = out.size();
    out.resize(at + count * sizeof(T));
    // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
    if (count)
        std::memcpy(out.data() + at, v, count * sizeof(T));
}

} // namespace

bool has_store_magic(const unsigned char* bytes, size_t len)
{
    return len >= sizeof store_magic && std::memcmp(bytes, store_magic, sizeof store_magic) == 0;
}

bool looks_like_store(const unsigned char* bytes, size_t len)
{
    if (len < sizeof store_magic)
        return false;
    size_t same = 0;
    for (size_t k = 0; k < sizeof store_magic; ++k)
        same += bytes[k] == store_magic[k];
    // Bytes are compared place by place: two altered bytes still pass, three do not.
    return same >= 6;
}

StoredPiece pack_piece(std::vector<uint8_t> raw, bool compress)
{
    StoredPiece p;
    // Taken before raw is moved from, so it is the unpacked size in either outcome; a piece kept
    // as it is has raw equal to bytes.size().
    p.raw = raw.size();
    if (compress && !raw.empty()) {
        // ZSTD_compressBound gives the worst-case frame size, so the frame fits even when the data
        // does not shrink.
        std::vector<uint8_t> frame(ZSTD_compressBound(raw.size()));
        const size_t got = ZSTD_compress(frame.data(), frame.size(), raw.data(), raw.size(),
                                         zstd_level);
        // A frame that fails, does not shrink or shrinks beyond what a reader
        // accepts leaves the piece as it is.
        if (!ZSTD_isError(got) && got < raw.size() && raw.size() / store_max_ratio <= got) {
            frame.resize(got);
            // Gives back the unused part of the worst-case buffer, since the pieces stay in memory
            // together.
            frame.shrink_to_fit();
            p.bytes = std::move(frame);
            return p;
        }
    }
    p.bytes = std::move(raw);
    return p;
}

std::vector<uint8_t> encode_pheno(const std::vector<float>& pheno)
{
    std::vector<uint8_t> out;
    put_array(out, pheno.data(), pheno.size());
    return out;
}

std::vector<uint8_t> encode_members(const std::vector<std::array<std::string, 3>>& lines)
{
    std::vector<uint8_t> out;
    for (const std::array<std::string, 3>& trio : lines) {
        for (const std::string& line : trio) {
            // The length goes first and no terminator follows, so a reader has to walk the lines
            // in order: "ab" takes 4 + 2 bytes.
            put(out, static_cast<uint32_t>(line.size()));
            put_array(out, line.data(), line.size());
        }
    }
    return out;
}

std::vector<uint8_t> encode_families(const std::vector<uint32_t>& family, int32_t n_trios)
{
    std::vector<uint8_t> out;
    if (!family.empty()) {
        put_array(out, family.data(), family.size());
        return out;
    }
    // Without family numbers each trio is its own family, numbered 0 to n_trios - 1.
    for (uint32_t t = 0; t < static_cast<uint32_t>(n_trios); ++t)
        put(out, t);
    return out;
}

std::vector<uint8_t> encode_counts(const StoreCounts& counts, int32_t n_trios)
{
    std::vector<uint8_t> out;
    for (size_t k = 0; k < counts.size(); ++k) {
        if (k != count_complete) {
            put_array(out, counts[k].data(), counts[k].size());
            continue;
        }
        // Stored as the number of trios that are not complete: 998 complete of 1000 is written as
        // 2. The array keeps its place and its four bytes per entry, and a reader has to subtract
        // again.
        for (const int32_t complete : counts[k])
            put(out, n_trios - complete);
    }
    return out;
}

std::vector<uint8_t> encode_block(const std::vector<uint32_t>& per_variant,
                                  const std::vector<uint32_t>& trio,
                                  const std::vector<uint8_t>& state)
{
    std::vector<uint8_t> out;
    // Four bytes per variant for its list length, then per carrier four for the trio number and
    // one for its state. Two variants with 3 and 1 carriers take 8 + 20 = 28 bytes.
    out.reserve(4 * per_variant.size() + 5 * trio.size());
    put_array(out, per_variant.data(), per_variant.size());
    put_array(out, trio.data(), trio.size());
    put_array(out, state.data(), state.size());
    return out;
}

// Gathers the lists of count columns and passes them to the other overload. first counts from the
// start of the lists, so col_lo is added before the lookup.
std::vector<uint8_t> encode_block(const CarrierLists& lists, int32_t first, int32_t count)
{
    std::vector<uint32_t> per_variant(static_cast<size_t>(count));
    std::vector<uint32_t> trio;
    std::vector<uint8_t> state;
    for (int32_t c = 0; c < count; ++c) {
        const size_t before = trio.size();
        for_each_carrier(lists, lists.col_lo + first + c, [&](uint32_t t, uint8_t s) {
            trio.push_back(t);
            state.push_back(s);
        });
        // The list's length is how far trio grew during this column; an empty list gives 0 and
        // still keeps its entry.
        per_variant[static_cast<size_t>(c)] = static_cast<uint32_t>(trio.size() - before);
    }
    return encode_block(per_variant, trio, state);
}

std::vector<uint8_t> encode_model(const std::vector<uint8_t>& sexes,
                                  const std::vector<uint8_t>& models, int32_t n_trios,
                                  int32_t n_variants)
{
    // Three sexes per trio, then one model per variant. An empty input leaves its part zero, which
    // for the models means model_autosome; a non-empty one must hold the full number of entries,
    // as the copies take their size from the counts.
    std::vector<uint8_t> out(3 * static_cast<size_t>(n_trios) + static_cast<size_t>(n_variants),
                             0);
    if (!sexes.empty())
        std::memcpy(out.data(), sexes.data(), 3 * static_cast<size_t>(n_trios));
    if (!models.empty())
        std::memcpy(out.data() + 3 * static_cast<size_t>(n_trios), models.data(),
                    static_cast<size_t>(n_variants));
    return out;
}

StoreParts make_store_parts(const StoreTrios& trios, const StoreCounts& counts,
                            const CarrierLists& lists, bool compress,
                            uint32_t block_variants, const std::vector<uint8_t>& sexes,
                            const std::vector<uint8_t>& models)
{
    StoreParts p;
    p.block_variants = block_variants;
    // The phenotypes set the number of trios, so the other per-trio inputs have to agree with
    // their length.
    p.n_trios = static_cast<int32_t>(trios.pheno.size());
    p.n_variants = lists.n_cols;
    p.pheno = pack_piece(encode_pheno(trios.pheno), compress);
    p.members = pack_piece(encode_members(trios.lines), compress);
    p.counts = pack_piece(encode_counts(counts, p.n_trios), compress);
    p.model = pack_piece(encode_model(sexes, models, p.n_trios, p.n_variants), compress);
    p.families = pack_piece(encode_families(trios.family, p.n_trios), compress);
    const int32_t bv = static_cast<int32_t>(block_variants);
    // 2500 variants in blocks of 1024 give blocks of 1024, 1024 and 452. The step is
    // block_variants, so it must be above zero for the loop to advance.
    for (int32_t first = 0; first < lists.n_cols; first += bv) {
        const int32_t count = lists.n_cols - first < bv ? lists.n_cols - first : bv;
        p.blocks.push_back(pack_piece(encode_block(lists, first, count), compress));
    }
    return p;
}

// Walks each column's carriers once and adds up their codes; trios absent from a list add nothing.
// missing and errors need an entry for every column.
void count_from_lists(const CarrierLists& lists, int32_t n_trios,
                      const std::vector<int32_t>& missing, const std::vector<int32_t>& errors,
                      StoreCounts& counts, const std::vector<uint32_t>& family)
{
    const size_t cols = static_cast<size_t>(lists.n_cols);
    // Resets whatever the arrays held, so the same counts object can be filled again.
    for (std::vector<int32_t>& c : counts)
        c.assign(cols, 0);
    // Starts at the number of trios and grows to the highest family number plus one, so every
    // number in family passes the range check below.
    int32_t families = n_trios;
    for (uint32_t f : family)
        families = std::max(families, static_cast<int32_t>(f) + 1);
    FamilySeen seen;
    for (size_t c = 0; c < cols; ++c) {
        counts[count_errors][c] = errors[c];
        counts[count_complete][c] = n_trios - missing[c];
        // Runs before each column's carriers, so that a family met in one column can count again
        // in the next.
        family_seen_next(seen, families);
        for_each_carrier(lists, lists.col_lo + static_cast<int32_t>(c), [&](uint32_t t, uint8_t s) {
            const int32_t parents = state_parent1(s) + state_parent2(s);
            counts[count_parents][c] += parents;
            counts[count_offspring][c] += state_offspring(s);
            // Lists of trios beyond n (damaged on purpose) add to no family.
            const uint32_t f = family.empty() ? t : t < family.size() ? family[t] : UINT32_MAX;
            // Siblings share their parents, so only the first carrier of a family adds them: two
            // children whose parents' codes sum to 1 add 2 to count_parents but 1 here. The range
            // test comes first to keep numbers outside the families away from family_seen.
            if (f < static_cast<uint32_t>(families) && !family_seen(seen, f))
                counts[count_family_parents][c] += parents;
        });
    }
}
