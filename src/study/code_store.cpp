#include "study/code_store.h"

#include <cstring>

void init_store(CodeStore& s, int32_t samples)
{
    s = CodeStore{};
    s.samples = samples;
    s.block.assign(static_cast<size_t>(samples) * codes_per_word, 0);
}

namespace {

void flush_block(CodeStore& s)
{
    if (s.block_fill == 0)
        return;
    const int64_t w = (s.variants - 1) / codes_per_word;
    const size_t chunk = static_cast<size_t>(w / chunk_words);
    const size_t n = static_cast<size_t>(s.samples);
    if (chunk == s.chunks.size()) {
        s.chunks.emplace_back(new uint64_t[n * chunk_words]);
        std::memset(s.chunks.back().get(), 0, n * chunk_words * sizeof(uint64_t));
    }
    uint64_t* dst = s.chunks[chunk].get() + w % chunk_words;
    const uint8_t* rows = s.block.data();
    const int fill = s.block_fill;
    for (size_t k = 0; k < n; ++k) {
        uint64_t word = 0;
        for (int b = 0; b < fill; ++b)
            word |= static_cast<uint64_t>(rows[static_cast<size_t>(b) * n + k]) << (2 * b);
        dst[k * chunk_words] = word;
    }
    s.block_fill = 0;
}

} // namespace

void store_variant(CodeStore& s, const uint8_t* codes)
{
    const size_t n = static_cast<size_t>(s.samples);
    std::memcpy(s.block.data() + static_cast<size_t>(s.block_fill) * n, codes, n);
    ++s.block_fill;
    ++s.variants;
    if (s.block_fill == codes_per_word)
        flush_block(s);
}

void finish_store(CodeStore& s) { flush_block(s); }
