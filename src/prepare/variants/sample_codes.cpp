#include "prepare/variants/sample_codes.h"

void init_store(CodeStore& s, int32_t samples)
{
    s = CodeStore{};
    s.samples = samples;
    s.block.assign(static_cast<size_t>(samples), 0);
    s.quad.assign(static_cast<size_t>(samples), 0);
}

namespace {

// The quad's four codes (or fewer, at the end) into their byte of the block.
void flush_quad(CodeStore& s)
{
    const int filled = (s.block_fill + 3) / 4;  // bytes of the block in use, this one included
    if (filled == 0)
        return;
    const int shift = 8 * (filled - 1);
    const size_t n = static_cast<size_t>(s.samples);
    uint64_t* __restrict acc = s.block.data();
    uint8_t* __restrict quad = s.quad.data();
    for (size_t k = 0; k < n; ++k) {
        acc[k] |= static_cast<uint64_t>(quad[k]) << shift;
        quad[k] = 0;
    }
}

void flush_block(CodeStore& s)
{
    if (s.block_fill == 0)
        return;
    const int64_t w = (s.variants - 1) / codes_per_word;
    const size_t chunk = static_cast<size_t>(w / chunk_words);
    const size_t n = static_cast<size_t>(s.samples);
    // Not cleared: every word up to the last variant is written here, and
    // none beyond it is read.
    if (chunk == s.chunks.size())
        s.chunks.emplace_back(new uint64_t[n * chunk_words]);
    uint64_t* dst = s.chunks[chunk].get() + w % chunk_words;
    uint64_t* acc = s.block.data();
    for (size_t k = 0; k < n; ++k) {
        dst[k * chunk_words] = acc[k];
        acc[k] = 0;
    }
    s.block_fill = 0;
}

} // namespace

void store_variant(CodeStore& s, const uint8_t* codes)
{
    const size_t n = static_cast<size_t>(s.samples);
    const int shift = 2 * (s.block_fill % 4);
    uint8_t* __restrict quad = s.quad.data();
    const uint8_t* __restrict in = codes;
    for (size_t k = 0; k < n; ++k)
        quad[k] = static_cast<uint8_t>(quad[k] | in[k] << shift);
    ++s.block_fill;
    ++s.variants;
    if (s.block_fill % 4 == 0)
        flush_quad(s);
    if (s.block_fill == codes_per_word)
        flush_block(s);
}

void finish_store(CodeStore& s)
{
    if (s.block_fill % 4 != 0)
        flush_quad(s);
    flush_block(s);
}
