#include "store/store_writer.h"

#include <cstring>
#include <vector>

#include <xxhash.h>

namespace {

template <typename T>
void put(std::vector<uint8_t>& out, T v)
{
    const size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

void put_section(std::vector<uint8_t>& out, const StoreSection& s)
{
    put(out, s.offset);
    put(out, s.stored);
    put(out, s.raw);
    put(out, s.hash);
}

StoreSection section_of(const uint8_t* bytes, size_t stored, uint64_t raw, uint64_t& at)
{
    StoreSection s;
    s.offset = at;
    s.stored = stored;
    s.raw = raw;
    s.hash = XXH3_64bits(bytes, stored);
    at += stored;
    return s;
}

bool write_bytes(OutputFile& f, const std::vector<uint8_t>& b, Error& err)
{
    return write_output_bytes(f, reinterpret_cast<const char*>(b.data()), b.size(), err);
}

} // namespace

bool write_store(OutputFile& f, const StoreParts& parts, Error& err)
{
    uint64_t at = store_header_bytes;
    StoreHeader h;
    h.n_trios = parts.n_trios;
    h.n_variants = parts.n_variants;
    h.block_variants = parts.block_variants;
    h.n_blocks = static_cast<uint32_t>(parts.blocks.size());
    h.pheno = section_of(parts.pheno.bytes.data(), parts.pheno.bytes.size(), parts.pheno.raw, at);
    h.members = section_of(parts.members.bytes.data(), parts.members.bytes.size(),
                           parts.members.raw, at);
    h.counts =
        section_of(parts.counts.bytes.data(), parts.counts.bytes.size(), parts.counts.raw, at);
    h.model = section_of(parts.model.bytes.data(), parts.model.bytes.size(), parts.model.raw, at);
    h.families = section_of(parts.families.bytes.data(), parts.families.bytes.size(),
                            parts.families.raw, at);
    // The index lies before the blocks, whose offsets follow from it.
    const uint64_t index_bytes = store_section_bytes * parts.blocks.size();
    uint64_t block_at = at + index_bytes;
    std::vector<uint8_t> index;
    index.reserve(index_bytes);
    for (const StoredPiece& b : parts.blocks)
        put_section(index, section_of(b.bytes.data(), b.bytes.size(), b.raw, block_at));
    h.index = section_of(index.data(), index.size(), index.size(), at);
    h.file_size = block_at;

    std::vector<uint8_t> head(sizeof store_magic);
    std::memcpy(head.data(), store_magic, sizeof store_magic);
    head.reserve(store_header_bytes);
    put(head, h.major);
    put(head, h.minor);
    put(head, static_cast<uint32_t>(store_header_bytes));
    put(head, h.n_trios);
    put(head, h.n_variants);
    put(head, h.block_variants);
    put(head, h.n_blocks);
    put_section(head, h.pheno);
    put_section(head, h.members);
    put_section(head, h.counts);
    put_section(head, h.model);
    put_section(head, h.families);
    put_section(head, h.index);
    put(head, h.file_size);
    put(head, static_cast<uint64_t>(XXH3_64bits(head.data(), head.size())));

    if (!write_bytes(f, head, err) || !write_bytes(f, parts.pheno.bytes, err) ||
        !write_bytes(f, parts.members.bytes, err) ||
        !write_bytes(f, parts.counts.bytes, err) || !write_bytes(f, parts.model.bytes, err) ||
        !write_bytes(f, parts.families.bytes, err) || !write_bytes(f, index, err))
        return false;
    for (const StoredPiece& b : parts.blocks)
        if (!write_bytes(f, b.bytes, err))
            return false;
    return true;
}
