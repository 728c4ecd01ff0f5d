#include "store/store_reader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xxhash.h>
#include <zstd.h>

#include "base/threads/task_threads.h"
#include "core/qc/trio_state.h"

namespace {

// Where the bytes come from: the file by offset, or a buffer (fuzzing).
struct Source {
    int fd = -1;
    const uint8_t* mem = nullptr;
    uint64_t size = 0;
};

// A piece's unpacked size is checked against what it must hold before
// anything of that size is allocated; this bounds what a damaged frame can
// claim beyond that.
constexpr uint64_t max_ratio = store_max_ratio;

bool read_at(const Source& src, uint64_t offset, uint64_t len, uint8_t* out,
             const std::string& path, Error& err)
{
    if (offset > src.size || len > src.size - offset) {
        set_error(err, path, 0, "the store is truncated: %" PRIu64 " bytes, a piece needs bytes "
                  "%" PRIu64 " to %" PRIu64, src.size, offset, offset + len);
        return false;
    }
    if (src.mem) {
        if (len)
            std::memcpy(out, src.mem + offset, len);
        return true;
    }
    uint64_t done = 0;
    while (done < len) {
        const ssize_t got = pread(src.fd, out + done, len - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            set_error(err, path, 0, "read failed: %s", std::strerror(errno));
            return false;
        }
        if (got == 0) {
            set_error(err, path, 0, "the store is truncated: it ends at byte %" PRIu64
                      " within a piece that needs bytes %" PRIu64 " to %" PRIu64,
                      offset + done, offset, offset + len);
            return false;
        }
        done += static_cast<uint64_t>(got);
    }
    return true;
}

Source source_of(const StoreFile& s)
{
    return Source{s.fd, nullptr, s.header.file_size};
}

struct Cursor {
    const uint8_t* p;
    const uint8_t* end;
    template <typename T>
    bool get(T& v)
    {
        if (static_cast<size_t>(end - p) < sizeof v)
            return false;
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return true;
    }
};

// Reads a piece, checks its checksum and unpacks it into raw (sized as its
// section says). what names the piece in messages.
bool read_piece(const Source& src, const StoreSection& sec, const std::string& path,
                const std::string& what, std::vector<uint8_t>& stored, std::vector<uint8_t>& raw,
                Error& err, ZSTD_DCtx* dctx = nullptr)
{
    if (sec.raw != sec.stored && sec.raw / max_ratio > sec.stored) {
        set_error(err, path, 0, "%s is damaged: %" PRIu64 " bytes claim to unpack to %" PRIu64,
                  what.c_str(), sec.stored, sec.raw);
        return false;
    }
    if (sec.offset > src.size || sec.stored > src.size - sec.offset) {
        set_error(err, path, 0, "%s lies beyond the store's end (bytes %" PRIu64 " to %" PRIu64
                  " of %" PRIu64 ")", what.c_str(), sec.offset, sec.offset + sec.stored, src.size);
        return false;
    }
    stored.resize(sec.stored);
    if (!read_at(src, sec.offset, sec.stored, stored.data(), path, err))
        return false;
    if (XXH3_64bits(stored.data(), stored.size()) != sec.hash) {
        set_error(err, path, 0, "%s is damaged (checksum mismatch)", what.c_str());
        return false;
    }
    if (sec.raw == sec.stored) {
        raw.swap(stored);
        return true;
    }
    raw.resize(sec.raw);
    const size_t got =
        dctx ? ZSTD_decompressDCtx(dctx, raw.data(), raw.size(), stored.data(), stored.size())
             : ZSTD_decompress(raw.data(), raw.size(), stored.data(), stored.size());
    if (ZSTD_isError(got) || got != sec.raw) {
        set_error(err, path, 0, "%s does not unpack to its %" PRIu64 " bytes", what.c_str(),
                  sec.raw);
        return false;
    }
    return true;
}

// The header's size by its version: version 2 had no family section.
size_t header_size_of(uint16_t major)
{
    return major == 2 ? store_v2_header_bytes : store_header_bytes;
}

// Counts in the count section by version.
size_t counts_of(uint16_t major)
{
    return major == 2 ? store_v2_counts : size_t{n_store_counts};
}

// b holds at least the 16 bytes of magic, versions and header size, and
// len bytes in all.
bool parse_header(const uint8_t* b, size_t len, const std::string& path, StoreHeader& h,
                  Error& err)
{
    Cursor c{b + sizeof store_magic, b + len};
    uint32_t header_bytes = 0;
    c.get(h.major);
    c.get(h.minor);
    c.get(header_bytes);
    // The version rule: a newer major version is another format.
    if (h.major > store_major) {
        set_error(err, path, 0, "store format version %u.%u is newer than this orvane reads "
                  "(%u.x): use a newer orvane or prepare the study again",
                  unsigned{h.major}, unsigned{h.minor}, unsigned{store_major});
        return false;
    }
    // Version 1 had no sexes and no models: X would be read as autosomal.
    if (h.major == 1) {
        set_error(err, path, 0, "store format version %u.%u is older than this orvane reads "
                  "(%u.x, which knows each variant's model and each member's sex): prepare "
                  "the study again",
                  unsigned{h.major}, unsigned{h.minor}, unsigned{store_major});
        return false;
    }
    const size_t size = header_size_of(h.major);
    uint64_t hash = 0;
    if (len >= size)
        std::memcpy(&hash, b + size - 8, 8);
    if ((h.major != store_major && h.major != 2) || header_bytes != size || len < size ||
        XXH3_64bits(b, size - 8) != hash) {
        set_error(err, path, 0, "the store's header is damaged (checksum mismatch)");
        return false;
    }
    c.get(h.n_trios);
    c.get(h.n_variants);
    c.get(h.block_variants);
    c.get(h.n_blocks);
    h.families = StoreSection{};
    for (StoreSection* s : {&h.pheno, &h.members, &h.counts, &h.model, &h.families, &h.index}) {
        if (s == &h.families && h.major == 2)
            continue;
        c.get(s->offset);
        c.get(s->stored);
        c.get(s->raw);
        c.get(s->hash);
    }
    c.get(h.file_size);
    const uint64_t blocks_needed =
        h.block_variants == 0 ? 0
                              : (static_cast<uint64_t>(h.n_variants) + h.block_variants - 1) /
                                    h.block_variants;
    if (h.n_trios < 0 || h.n_variants < 0 || h.block_variants == 0 || h.n_blocks != blocks_needed) {
        set_error(err, path, 0, "the store's header is inconsistent: %d trios, %d variants in "
                  "%u blocks of %u", h.n_trios, h.n_variants, h.n_blocks, h.block_variants);
        return false;
    }
    const uint64_t n_variants = static_cast<uint64_t>(h.n_variants);
    if (h.counts.raw != counts_of(h.major) * 4 * n_variants ||
        h.index.raw != store_section_bytes * h.n_blocks || h.index.stored != h.index.raw ||
        h.pheno.raw != 4 * static_cast<uint64_t>(h.n_trios) ||
        h.members.raw < 12 * static_cast<uint64_t>(h.n_trios) ||
        h.model.raw != 3 * static_cast<uint64_t>(h.n_trios) + n_variants ||
        (h.major != 2 && h.families.raw != 4 * static_cast<uint64_t>(h.n_trios))) {
        set_error(err, path, 0, "the store's header is inconsistent: piece sizes do not fit %d "
                  "trios and %d variants", h.n_trios, h.n_variants);
        return false;
    }
    return true;
}

// Families numbered in the order of their first trio: each number at most
// one above every earlier one.
bool parse_families(const std::vector<uint8_t>& raw, int32_t n, const std::string& path,
                    std::vector<uint32_t>& family, int32_t& count, Error& err)
{
    family.resize(static_cast<size_t>(n));
    if (n)
        std::memcpy(family.data(), raw.data(), 4 * static_cast<size_t>(n));
    count = 0;
    for (size_t t = 0; t < family.size(); ++t) {
        if (family[t] > static_cast<uint32_t>(count)) {
            set_error(err, path, 0, "trio %zu: the store's family section gives family %u "
                      "after %d families (families are numbered in order of their first trio)",
                      t + 1, family[t] + 1, count);
            return false;
        }
        count += family[t] == static_cast<uint32_t>(count);
    }
    return true;
}

bool parse_members(const std::vector<uint8_t>& raw, int32_t n, const std::string& path,
                   std::vector<std::array<std::string, 3>>& lines, Error& err)
{
    Cursor c{raw.data(), raw.data() + raw.size()};
    lines.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        bool ok = true;
        for (std::string& line : lines[static_cast<size_t>(i)]) {
            uint32_t len = 0;
            ok = ok && c.get(len) && len <= static_cast<size_t>(c.end - c.p);
            if (!ok)
                break;
            line.assign(reinterpret_cast<const char*>(c.p), len);
            c.p += len;
        }
        if (!ok) {
            set_error(err, path, 0, "the store's member section ends within trio %d of %d",
                      i + 1, n);
            return false;
        }
    }
    if (c.p != c.end) {
        set_error(err, path, 0, "the store's member section holds more than its %d trios", n);
        return false;
    }
    return true;
}

bool check_counts(const StoreCounts& k, int32_t n, const std::string& path, Error& err)
{
    for (size_t q = 0; q < k[0].size(); ++q) {
        const int32_t errors = k[count_errors][q], complete = k[count_complete][q];
        const int64_t parents = k[count_parents][q], offspring = k[count_offspring][q];
        const int64_t family_parents = k[count_family_parents][q];
        if (complete < 0 || complete > n || errors < 0 || errors > complete || parents < 0 ||
            parents > 4 * static_cast<int64_t>(complete) || offspring < 0 ||
            offspring > 2 * static_cast<int64_t>(complete) || family_parents < 0 ||
            family_parents > parents) {
            set_error(err, path, 0, "variant %zu: the store's counts disagree (%d complete of "
                      "%d trios, %d inconsistent, %" PRId64 " parental and %" PRId64
                      " offspring alleles, %" PRId64 " parental alleles once per family)",
                      q + 1, complete, n, errors, parents, offspring, family_parents);
            return false;
        }
    }
    return true;
}

bool open_from(const Source& src, const std::string& path, StoreFile& s, Error& err)
{
    s.path = path;
    uint8_t head[store_header_bytes];
    // The magic and the versions, which give the header's size.
    constexpr size_t lead = sizeof store_magic + 8;
    if (src.size < lead) {
        set_error(err, path, 0, "the store is truncated: %" PRIu64 " bytes, shorter than its "
                  "%zu-byte header", src.size, store_header_bytes);
        return false;
    }
    if (!read_at(src, 0, lead, head, path, err))
        return false;
    if (!has_store_magic(head, sizeof head)) {
        set_error(err, path, 0,
                  looks_like_store(head, sizeof head)
                      ? "a damaged study store: its magic number (the first 8 bytes) is not a "
                        "store's; prepare the study again"
                      : "not a study store (wrong magic number)");
        return false;
    }
    uint16_t major = 0;
    std::memcpy(&major, head + sizeof store_magic, 2);
    // Another major version is refused by its number alone.
    const size_t head_size = major == 2 || major == store_major ? header_size_of(major) : lead;
    if (src.size < head_size) {
        set_error(err, path, 0, "the store is truncated: %" PRIu64 " bytes, shorter than its "
                  "%zu-byte header", src.size, head_size);
        return false;
    }
    if (!read_at(src, lead, head_size - lead, head + lead, path, err))
        return false;
    StoreHeader& h = s.header;
    if (!parse_header(head, head_size, path, h, err))
        return false;
    if (h.file_size != src.size) {
        set_error(err, path, 0, "the store is %s: %" PRIu64 " bytes, its header says %" PRIu64,
                  src.size < h.file_size ? "truncated" : "too long", src.size, h.file_size);
        return false;
    }
    std::vector<uint8_t> stored, raw;
    if (!read_piece(src, h.pheno, path, "the store's phenotype section", stored, raw, err))
        return false;
    s.pheno.resize(static_cast<size_t>(h.n_trios));
    if (h.n_trios)
        std::memcpy(s.pheno.data(), raw.data(), raw.size());
    if (!read_piece(src, h.counts, path, "the store's count section", stored, raw, err))
        return false;
    const size_t n_variants = static_cast<size_t>(h.n_variants);
    for (size_t k = 0; k < counts_of(h.major); ++k) {
        s.counts[k].resize(n_variants);
        if (n_variants)
            std::memcpy(s.counts[k].data(), raw.data() + 4 * n_variants * k, 4 * n_variants);
    }
    // Version 2 knows no families: each trio is one.
    if (h.major == 2)
        s.counts[count_family_parents] = s.counts[count_parents];
    // Stored as the missing trios; a count below 0 or above n fails the check below.
    for (int32_t& c : s.counts[count_complete])
        c = c < 0 ? -1 : h.n_trios - c;
    if (!check_counts(s.counts, h.n_trios, path, err))
        return false;
    if (!read_piece(src, h.model, path, "the store's model section", stored, raw, err))
        return false;
    const size_t sex_bytes = 3 * static_cast<size_t>(h.n_trios);
    s.sexes.assign(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(sex_bytes));
    s.models.assign(raw.begin() + static_cast<std::ptrdiff_t>(sex_bytes), raw.end());
    for (size_t i = 0; i < s.sexes.size(); ++i)
        if (s.sexes[i] > 2) {
            set_error(err, path, 0, "trio %zu: the store's model section gives sex %u (0, 1 "
                      "or 2 expected)", i / 3 + 1, unsigned{s.sexes[i]});
            return false;
        }
    for (size_t q = 0; q < s.models.size(); ++q)
        if (s.models[q] > model_x) {
            set_error(err, path, 0, "variant %zu: the store's model section gives model %u "
                      "(0 autosome, 1 X PAR, 2 X expected)", q + 1, unsigned{s.models[q]});
            return false;
        }
    // No run needs the members, but the trio checks and the report rely on
    // them beside these genotypes: every open checks them, so that no byte
    // of the store goes unchecked by a run.
    if (!read_piece(src, h.members, path, "the store's member section", stored, raw, err) ||
        !parse_members(raw, h.n_trios, path, s.members, err))
        return false;
    if (h.major == 2) {
        s.family.clear();
        s.n_families = h.n_trios;
    } else if (!read_piece(src, h.families, path, "the store's family section", stored, raw,
                           err) ||
               !parse_families(raw, h.n_trios, path, s.family, s.n_families, err)) {
        return false;
    }
    if (!read_piece(src, h.index, path, "the store's block index", stored, raw, err))
        return false;
    s.blocks.resize(h.n_blocks);
    Cursor c{raw.data(), raw.data() + raw.size()};
    for (StoreSection& b : s.blocks) {
        c.get(b.offset);
        c.get(b.stored);
        c.get(b.raw);
        c.get(b.hash);
    }
    return true;
}

// Block b's variants [first, last] (1-based), for messages.
std::string block_name(const StoreFile& s, size_t b)
{
    const uint64_t first = b * s.header.block_variants;
    uint64_t last = first + s.header.block_variants;
    if (last > static_cast<uint64_t>(s.header.n_variants))
        last = static_cast<uint64_t>(s.header.n_variants);
    return "block " + std::to_string(b + 1) + " (variants " + std::to_string(first + 1) + " to " +
           std::to_string(last) + ")";
}

// State s = 9 x + 3 p1 + p2 (core/qc/trio_state.h): for s up to 26, s / 3 and
// s / 9 by a multiply and a shift, so that a column's sums need no table.
constexpr uint32_t third(uint32_t s) { return (s * 171) >> 9; }
constexpr uint32_t ninth(uint32_t s) { return (s * 57) >> 9; }
constexpr bool thirds_and_ninths_hold()
{
    for (uint32_t s = 0; s < n_trio_states; ++s)
        if (third(s) != s / 3 || ninth(s) != s / 9)
            return false;
    return true;
}
static_assert(thirds_and_ninths_hold());

// Checks one column's entries (k trios at ts, k states at ss): trios rising
// and below n, states 1 to 26; and sums its parental and offspring alleles.
// Simple loops over the whole column, so that the compiler runs them on
// vector lanes. False when any entry is bad (the caller finds which).
bool check_column(const uint8_t* ts, const uint8_t* ss, uint32_t k, uint32_t n, int64_t& parents,
                  int64_t& offspring)
{
    uint32_t bad = 0;
    if (k > 0) {
        uint32_t t0 = 0;
        std::memcpy(&t0, ts, 4);
        bad |= static_cast<uint32_t>(t0 >= n);
    }
    for (uint32_t i = 1; i < k; ++i) {
        uint32_t a = 0, b = 0;
        std::memcpy(&a, ts + 4 * static_cast<size_t>(i), 4);
        std::memcpy(&b, ts + 4 * static_cast<size_t>(i) - 4, 4);
        bad |= static_cast<uint32_t>(a <= b) | static_cast<uint32_t>(a >= n);
    }
    uint64_t sum = 0, thirds = 0, ninths = 0;
    for (uint32_t i = 0; i < k; ++i) {
        const uint32_t st = ss[i];
        bad |= static_cast<uint32_t>(st - 1 >= n_trio_states - 1);
        sum += st;
        thirds += third(st);
        ninths += ninth(st);
    }
    // p1 + p2 = (s / 3 - 3 (s / 9)) + (s - 3 (s / 3)).
    parents = static_cast<int64_t>(sum - 2 * thirds - 3 * ninths);
    offspring = static_cast<int64_t>(ninths);
    return bad == 0;
}

// One task's buffers, kept from block to block, and its unpacking context
// (a fresh one per frame would be allocated and its pages faulted in anew).
struct DCtxFree {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};
struct BlockScratch {
    std::vector<uint8_t> stored, raw;
    std::unique_ptr<ZSTD_DCtx, DCtxFree> dctx{ZSTD_createDCtx()};
};

// Where one task puts what it decodes: its slab, and the window's columns
// it has filled so far.
struct SlabFill {
    CarrierSlab& slab;
    size_t col = 0;  // next column of the window to fill
};

// Reads, checks and decodes block b, appending its columns within
// [col_lo, col_hi) to out (only those with keep set, when keep is given;
// the others stay empty). Every entry of the block is checked whether kept
// or not. scratch holds the task's buffers.
bool decode_block(const Source& src, const StoreFile& s, size_t b, int32_t col_lo, int32_t col_hi,
                  const uint8_t* keep, BlockScratch& scratch, SlabFill& out, Error& err)
{
    const StoreHeader& h = s.header;
    const uint32_t bv = h.block_variants;
    const StoreSection& sec = s.blocks[b];
    const uint64_t first = b * bv;
    const uint64_t count = std::min<uint64_t>(bv, static_cast<uint64_t>(h.n_variants) - first);
    // Each variant lists at most every trio.
    const uint64_t most = 4 * count + 5 * count * static_cast<uint64_t>(h.n_trios);
    if (sec.raw < 4 * count || sec.raw > most || (sec.raw - 4 * count) % 5 != 0) {
        set_error(err, s.path, 0, "%s is damaged: %" PRIu64 " bytes do not hold the lists "
                  "of %" PRIu64 " variants", block_name(s, b).c_str(), sec.raw, count);
        return false;
    }
    std::vector<uint8_t>& raw = scratch.raw;
    if (!read_piece(src, sec, s.path, block_name(s, b), scratch.stored, raw, err,
                    scratch.dctx.get()))
        return false;
    const uint64_t entries = (sec.raw - 4 * count) / 5;
    const uint8_t* per = raw.data();
    const uint8_t* trio = per + 4 * count;
    const uint8_t* state = trio + 4 * entries;
    const uint32_t n = static_cast<uint32_t>(h.n_trios);
    CarrierSlab& slab = out.slab;
    uint64_t e = 0;
    for (uint64_t v = 0; v < count; ++v) {
        uint32_t k = 0;
        std::memcpy(&k, per + 4 * v, 4);
        const uint64_t q = first + v;
        const size_t qi = static_cast<size_t>(q);
        const int32_t usable = s.counts[count_complete][qi] - s.counts[count_errors][qi];
        if (k > static_cast<uint64_t>(usable) || k > entries - e) {
            set_error(err, s.path, 0, "%s: variant %" PRIu64 " lists %u carriers, more than "
                      "its %d consistent complete trios", block_name(s, b).c_str(), q + 1, k,
                      usable);
            return false;
        }
        const uint8_t* ts = trio + 4 * e;
        const uint8_t* ss = state + e;
        int64_t parents = 0, offspring = 0;
        if (!check_column(ts, ss, k, n, parents, offspring)) {
            int64_t prev = -1;
            for (uint32_t i = 0; i < k; ++i) {
                uint32_t t = 0;
                std::memcpy(&t, ts + 4 * static_cast<size_t>(i), 4);
                if (static_cast<int64_t>(t) <= prev || t >= n || ss[i] == cleared_trio_state ||
                    ss[i] >= n_trio_states) {
                    set_error(err, s.path, 0, "%s: variant %" PRIu64 " has a bad carrier entry "
                              "(trio %u, state %u)", block_name(s, b).c_str(), q + 1, t + 1,
                              unsigned{ss[i]});
                    return false;
                }
                prev = t;
            }
        }
        if (parents != s.counts[count_parents][qi] ||
            offspring != s.counts[count_offspring][qi]) {
            set_error(err, s.path, 0, "%s: variant %" PRIu64 " carries %" PRId64 " parental "
                      "and %" PRId64 " offspring alleles, its counts say %d and %d",
                      block_name(s, b).c_str(), q + 1, parents, offspring,
                      s.counts[count_parents][qi], s.counts[count_offspring][qi]);
            return false;
        }
        e += k;
        if (q < static_cast<uint64_t>(col_lo) || q >= static_cast<uint64_t>(col_hi))
            continue;
        if (k > 0 && (!keep || keep[out.col])) {
            if (slab.trio.size() + k > UINT32_MAX) {
                set_error(err, s.path, 0,
                          "more than 2^32 carriers in one slab of the variants of one run");
                return false;
            }
            const size_t at = slab.trio.size();
            slab.trio.resize(at + k);
            std::memcpy(slab.trio.data() + at, ts, 4 * static_cast<size_t>(k));
            slab.state.insert(slab.state.end(), ss, ss + k);
        }
        slab.start[++out.col] = static_cast<uint32_t>(slab.trio.size());
    }
    if (e != entries) {
        set_error(err, s.path, 0, "%s is damaged: its counts list %" PRIu64 " of its %" PRIu64
                  " entries", block_name(s, b).c_str(), e, entries);
        return false;
    }
    return true;
}

bool read_lists_from(const Source& src, const StoreFile& s, int32_t col_lo, int32_t col_hi,
                     const uint8_t* keep, CarrierLists& lists, Error& err, int threads)
{
    const StoreHeader& h = s.header;
    const int32_t n_cols = col_hi > col_lo ? col_hi - col_lo : 0;
    lists = CarrierLists{};
    lists.col_lo = col_lo;
    lists.n_cols = n_cols;
    lists.ready = true;
    const uint32_t bv = h.block_variants;
    const size_t b_lo = static_cast<size_t>(col_lo) / bv;
    const size_t b_end = n_cols == 0 ? b_lo : (static_cast<size_t>(col_hi) - 1) / bv + 1;
    // The blocks fall into runs of consecutive blocks, cut where their
    // stored and unpacked bytes are shared about evenly, a few runs a
    // thread; each thread takes the next run no one has taken (so a thread
    // the system slows takes fewer) and decodes it into a slab of its own,
    // the lists' final memory. A thread's runs rise, so its slab's columns
    // do; every column's entries lie in one slab, in trio order. Which
    // slab holds a column may vary from run to run; the lists do not, and
    // the message is that of the first run with a fault (its first faulty
    // block), as on one thread.
    constexpr size_t runs_per_thread = 4;
    const size_t n_blocks = b_end - b_lo;
    const size_t tasks =
        std::max<size_t>(1, std::min(static_cast<size_t>(threads > 1 ? threads : 1), n_blocks));
    const size_t runs = tasks == 1 ? 1 : std::min(n_blocks, tasks * runs_per_thread);
    std::vector<uint64_t> cost(n_blocks + 1, 0);
    for (size_t b = b_lo; b < b_end; ++b)
        cost[b - b_lo + 1] = cost[b - b_lo] + s.blocks[b].stored + s.blocks[b].raw + 1;
    std::vector<size_t> cut(runs + 1, b_end);
    cut[0] = b_lo;
    for (size_t k = 1; k < runs; ++k) {
        const uint64_t goal = cost.back() / runs * k;
        size_t b = std::min(cut[k - 1] + 1, b_end);
        while (b < b_end && cost[b - b_lo] < goal)
            ++b;
        cut[k] = b;
    }
    // The entries the blocks claim: room for twice a thread's share is
    // reserved (not touched, so not resident; a slab that needs more
    // grows). The claim is only a hint, bounded by the file's size.
    uint64_t claimed = 0;
    for (size_t b = b_lo; b < b_end; ++b)
        if (s.blocks[b].raw >= 4 * bv)
            claimed += (s.blocks[b].raw - 4 * bv) / 5;
    claimed = std::min<uint64_t>(claimed, 16 * h.file_size);
    const uint64_t room = tasks == 1 ? claimed : std::min(claimed, 2 * claimed / tasks);
    // A task's buffers are sized once for the largest block it may meet:
    // grown block by block they were faulted in again at each step. Only
    // claims the block's own checks would let through count (they must fit
    // the file and its ratio); the size is a hint, so a failed reservation
    // leaves the buffers to grow.
    uint64_t most_stored = 0, most_raw = 0;
    for (size_t b = b_lo; b < b_end; ++b) {
        const StoreSection& sec = s.blocks[b];
        if (sec.offset > src.size || sec.stored > src.size - sec.offset ||
            (sec.raw != sec.stored && sec.raw / max_ratio > sec.stored))
            continue;
        most_stored = std::max(most_stored, sec.stored);
        most_raw = std::max(most_raw, sec.raw);
    }
    lists.slabs.resize(tasks);
    std::vector<Error> errs(runs), no_room(tasks);
    std::atomic<size_t> next_run{0};
    std::atomic<size_t> first_failed{runs};
    auto decode = [&](int task) {
        const size_t t = static_cast<size_t>(task);
        // The task's own slab until it is done: slabs side by side share
        // cache lines, and every column appended changes their sizes.
        CarrierSlab slab;
        struct GiveBack {
            CarrierSlab& from;
            CarrierSlab& to;
            ~GiveBack() { to = std::move(from); }
        } give_back{slab, lists.slabs[t]};
        size_t r = runs;
        try {
            slab.start.assign(static_cast<size_t>(n_cols) + 1, 0);
            if (n_cols == 0)
                return;
            slab.trio.reserve(static_cast<size_t>(room));
            slab.state.reserve(static_cast<size_t>(room));
            SlabFill fill{slab, 0};
            BlockScratch scratch;
            try {
                scratch.stored.reserve(static_cast<size_t>(most_stored));
                scratch.raw.reserve(static_cast<size_t>(most_raw));
            } catch (const std::bad_alloc&) {
            }
            while ((r = next_run.fetch_add(1)) < runs) {
                // Runs after a known fault cannot hold the first one; the
                // cut may leave the last runs empty.
                if (r > first_failed.load() || cut[r] >= cut[r + 1])
                    continue;
                // The columns before the run's first hold none of its entries.
                const uint64_t first_col = cut[r] * uint64_t{bv};
                const size_t c0 =
                    first_col > static_cast<uint64_t>(col_lo)
                        ? static_cast<size_t>(first_col - static_cast<uint64_t>(col_lo))
                        : 0;
                for (size_t c = fill.col + 1; c <= c0; ++c)
                    slab.start[c] = static_cast<uint32_t>(slab.trio.size());
                fill.col = std::max(fill.col, c0);
                for (size_t b = cut[r]; b < cut[r + 1]; ++b)
                    if (!decode_block(src, s, b, col_lo, col_hi, keep, scratch, fill, errs[r])) {
                        size_t seen = first_failed.load();
                        while (r < seen && !first_failed.compare_exchange_weak(seen, r)) {
                        }
                        break;
                    }
            }
            // The columns after the slab's last run hold none of its entries.
            for (size_t c = fill.col + 1; c <= static_cast<size_t>(n_cols); ++c)
                slab.start[c] = static_cast<uint32_t>(slab.trio.size());
        } catch (const std::bad_alloc&) {
            // Within a run, the run's message; else the task's own.
            Error& e = r < runs ? errs[r] : no_room[t];
            set_error(e, s.path, 0, "out of memory while reading %s",
                      block_name(s, cut[r < runs ? r : 0]).c_str());
            size_t seen = first_failed.load();
            while (r < seen && !first_failed.compare_exchange_weak(seen, r)) {
            }
        }
    };
    if (tasks == 1)
        decode(0);
    else
        run_tasks(static_cast<int>(tasks), decode);
    for (const std::vector<Error>* v : {&errs, &no_room})
        for (const Error& e : *v)
            if (e.failed()) {
                err = e;
                lists = CarrierLists{};
                return false;
            }
    return true;
}

} // namespace

StoreFile::~StoreFile()
{
    if (fd >= 0)
        ::close(fd);
}

bool is_store_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    unsigned char head[sizeof store_magic];
    const bool yes = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
                     looks_like_store(head, sizeof head);
    ::close(fd);
    return yes;
}

int64_t cut_store_size(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    struct stat st;
    unsigned char head[sizeof store_magic];
    int64_t cut = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        st.st_size < static_cast<off_t>(sizeof head)) {
        const size_t len = static_cast<size_t>(st.st_size);
        if (pread(fd, head, len, 0) == static_cast<ssize_t>(len) &&
            std::memcmp(head, store_magic, len) == 0)
            cut = st.st_size;
    }
    ::close(fd);
    return cut;
}

bool open_store(const std::string& path, StoreFile& s, Error& err)
{
    s.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (s.fd < 0) {
        set_error(err, path, 0, "cannot open: %s", std::strerror(errno));
        return false;
    }
    struct stat st;
    if (fstat(s.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        set_error(err, path, 0, "a study store must be a regular file");
        return false;
    }
    return open_from(Source{s.fd, nullptr, static_cast<uint64_t>(st.st_size)}, path, s, err);
}

bool read_store_members(const StoreFile& s, std::vector<std::array<std::string, 3>>& lines,
                        Error& err)
{
    std::vector<uint8_t> stored, raw;
    return read_piece(source_of(s), s.header.members, s.path, "the store's member section",
                      stored, raw, err) &&
           parse_members(raw, s.header.n_trios, s.path, lines, err);
}

bool read_store_lists(const StoreFile& s, int32_t col_lo, int32_t col_hi, CarrierLists& lists,
                      Error& err, int threads, const std::vector<uint8_t>* keep)
{
    return read_lists_from(source_of(s), s, col_lo, col_hi, keep ? keep->data() : nullptr, lists,
                           err, threads);
}

bool read_store_bytes(const std::string& name, const uint8_t* bytes, size_t len,
                      StoreFile& s, CarrierLists& lists, Error& err)
{
    const Source src{-1, bytes, len};
    return open_from(src, name, s, err) &&
           read_lists_from(src, s, 0, s.header.n_variants, nullptr, lists, err, 1);
}
