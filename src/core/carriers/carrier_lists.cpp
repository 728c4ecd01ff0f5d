#include "core/carriers/carrier_lists.h"

#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The parts' blocks are freed as the slabs are made, but glibc keeps freed
// blocks of this size in its heaps; giving the pages back as we go keeps the
// peak at the lists plus what is yet to be joined.
void give_back_freed_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// A block of entries: large enough that there are few, small enough that a
// part's last one wastes little.
constexpr size_t part_block = size_t{1} << 18;
// The most an entry takes: a gap below 2^35 in five bytes, and the state.
constexpr size_t max_entry = 6;

struct EntryWriter {
    CarrierPart& part;
    std::vector<uint8_t>* block = nullptr;

    explicit EntryWriter(CarrierPart& p) : part(p)
    {
        if (!part.blocks.empty())
            block = &part.blocks.back();
    }
    void put(uint32_t gap, uint8_t state)
    {
        if (!block || block->capacity() - block->size() < max_entry) {
            part.blocks.emplace_back();
            block = &part.blocks.back();
            block->reserve(part_block);
        }
        while (gap >= 0x80) {
            block->push_back(static_cast<uint8_t>(gap | 0x80));
            gap >>= 7;
        }
        block->push_back(static_cast<uint8_t>(gap));
        block->push_back(state);
    }
};

// Reads a part's entries back in order.
struct EntryReader {
    const CarrierPart& part;
    size_t block = 0;
    const uint8_t* p = nullptr;
    const uint8_t* end = nullptr;

    explicit EntryReader(const CarrierPart& pt) : part(pt)
    {
        if (!part.blocks.empty()) {
            p = part.blocks[0].data();
            end = p + part.blocks[0].size();
        }
    }
    // The next entry's gap; its state follows with state().
    uint32_t gap()
    {
        if (p == end) {
            ++block;
            p = part.blocks[block].data();
            end = p + part.blocks[block].size();
        }
        uint32_t g = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t b = *p++;
            g |= static_cast<uint32_t>(b & 0x7f) << shift;
            if (b < 0x80)
                return g;
        }
    }
    uint8_t state() { return *p++; }
};

// Trios [t0, t1) of the part (per_trio indices), whose entries the reader
// stands at, into a slab: counted by column in one pass over a copy of the
// reader, placed in a second.
void make_slab(const CarrierPart& part, EntryReader& at, size_t t0, size_t t1, size_t cols,
               CarrierSlab& slab)
{
    slab.start.assign(cols + 1, 0);
    EntryReader count = at;
    uint64_t total = 0;
    for (size_t t = t0; t < t1; ++t) {
        size_t col = 0;
        for (uint32_t i = 0; i < part.per_trio[t]; ++i) {
            col += count.gap();
            count.state();
            ++slab.start[col + 1];
            ++col;
        }
        total += part.per_trio[t];
    }
    for (size_t c = 0; c < cols; ++c)
        slab.start[c + 1] += slab.start[c];
    slab.trio.resize(total);
    slab.state.resize(total);
    // start[c] walks forward as column c fills, then is put back.
    for (size_t t = t0; t < t1; ++t) {
        const uint32_t trio = static_cast<uint32_t>(part.first_trio) + static_cast<uint32_t>(t);
        size_t col = 0;
        for (uint32_t i = 0; i < part.per_trio[t]; ++i) {
            col += at.gap();
            const uint32_t slot = slab.start[col]++;
            slab.trio[slot] = trio;
            slab.state[slot] = at.state();
            ++col;
        }
    }
    for (size_t c = cols; c > 0; --c)
        slab.start[c] = slab.start[c - 1];
    slab.start[0] = 0;
}

} // namespace

void carriers_of(const CarrierLists& lists, int32_t q, std::vector<uint32_t>& trios,
                 std::vector<uint8_t>& states)
{
    trios.clear();
    states.clear();
    for_each_carrier(lists, q, [&](uint32_t t, uint8_t s) {
        trios.push_back(t);
        states.push_back(s);
    });
}

void begin_carrier_part(CarrierPart& part, int32_t first_trio)
{
    part.first_trio = first_trio;
    part.per_trio.clear();
    part.blocks.clear();
}

uint32_t add_carrier_row(CarrierPart& part, const uint8_t* row, int32_t n_cols)
{
    const size_t cols = static_cast<size_t>(n_cols);
    EntryWriter out(part);
    uint32_t added = 0;
    size_t next = 0;  // the column after the trio's previous entry
    auto take = [&](size_t i) {
        out.put(static_cast<uint32_t>(i - next), row[i]);
        next = i + 1;
        ++added;
    };
    size_t c = 0;
    // Rows are almost all zero: skip them eight bytes at a time.
    for (; c + 8 <= cols; c += 8) {
        uint64_t word;
        std::memcpy(&word, row + c, 8);
        if (word == 0)
            continue;
        for (size_t i = c; i < c + 8; ++i)
            if (row[i])
                take(i);
    }
    for (; c < cols; ++c)
        if (row[c])
            take(c);
    part.per_trio.push_back(added);
    return added;
}

void join_carrier_parts(std::vector<CarrierPart>& parts, int32_t col_lo, int32_t n_cols,
                        CarrierLists& lists, uint64_t max_slab_entries)
{
    const size_t cols = static_cast<size_t>(n_cols);
    lists.col_lo = col_lo;
    lists.n_cols = n_cols;
    lists.slabs.clear();
    lists.ready = true;
    // The readers' scratch (buffers, codes, rows), freed on their threads,
    // goes back before the lists take their room.
    give_back_freed_memory();
    for (CarrierPart& part : parts) {
        EntryReader at(part);
        const size_t trios = part.per_trio.size();
        size_t t0 = 0;
        while (t0 < trios) {
            // As many whole trios as fit (a trio alone always does: it has
            // fewer entries than columns).
            size_t t1 = t0;
            uint64_t entries = 0;
            while (t1 < trios && (t1 == t0 || entries + part.per_trio[t1] <= max_slab_entries))
                entries += part.per_trio[t1++];
            lists.slabs.emplace_back();
            make_slab(part, at, t0, t1, cols, lists.slabs.back());
            t0 = t1;
            // The blocks read past are done with.
            for (size_t b = 0; b < at.block; ++b)
                std::vector<uint8_t>().swap(part.blocks[b]);
            give_back_freed_memory();
        }
        part = CarrierPart{};
    }
}

void keep_carrier_columns(CarrierLists& lists, const std::vector<uint8_t>& keep)
{
    const size_t cols = static_cast<size_t>(lists.n_cols);
    for (CarrierSlab& s : lists.slabs) {
        uint32_t out = 0;
        for (size_t c = 0; c < cols; ++c) {
            const uint32_t b = s.start[c], e = s.start[c + 1];
            s.start[c] = out;
            if (!keep[c])
                continue;
            for (uint32_t i = b; i < e; ++i, ++out) {
                s.trio[out] = s.trio[i];
                s.state[out] = s.state[i];
            }
        }
        s.start[cols] = out;
        s.trio.resize(out);
        s.trio.shrink_to_fit();
        s.state.resize(out);
        s.state.shrink_to_fit();
        give_back_freed_memory();
    }
}

CarrierLists carriers_from_rows(const uint8_t* rows, int32_t n, int32_t col_lo, int32_t n_cols)
{
    std::vector<CarrierPart> parts(1);
    begin_carrier_part(parts[0], 0);
    for (int32_t t = 0; t < n; ++t)
        add_carrier_row(parts[0], rows + static_cast<size_t>(t) * static_cast<size_t>(n_cols),
                        n_cols);
    CarrierLists lists;
    join_carrier_parts(parts, col_lo, n_cols, lists);
    return lists;
}
