// The genotype codes of the kept samples, 2 bits each (0, 1, 2 copies of
// the counted allele; 3 missing), held sample-major because the trio file
// is written one person per line while the study files come one variant at
// a time. Each sample's codes of the current 32 variants gather in one
// 64-bit word, stored in place when the block is full, so both filling and
// writing run through memory in order. The codes of four variants gather
// in a byte first: a quarter of the traffic through the words.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

constexpr uint8_t code_missing = 3;
constexpr int codes_per_word = 32;
// Words per sample in one chunk: 256 variants in 64 bytes. Filling a block
// stores one word per sample at a stride of 64 bytes, writing reads a
// sample's 64 bytes per chunk: both stay friendly to caches and TLB.
constexpr int64_t chunk_words = 8;

struct CodeStore {
    int32_t samples = 0;
    int64_t variants = 0;  // stored so far, block included
    std::vector<std::unique_ptr<uint64_t[]>> chunks;  // samples * chunk_words words each
    std::vector<uint64_t> block;  // per sample: the codes of the current block
    std::vector<uint8_t> quad;    // per sample: the block's last (up to) four codes
    int block_fill = 0;
};

void init_store(CodeStore& s, int32_t samples);

// Adds one variant: codes[k] (0 to 3) for kept sample k. Throws
// std::bad_alloc when memory runs out.
void store_variant(CodeStore& s, const uint8_t* codes);

// Moves the last partial block into place; call once, after the last variant.
void finish_store(CodeStore& s);

// Word w (variants 32w to 32w+31, 2 bits each from the low end) of sample k.
inline uint64_t store_word(const CodeStore& s, int32_t k, int64_t w)
{
    return s.chunks[static_cast<size_t>(w / chunk_words)]
                   [static_cast<size_t>(k) * chunk_words + static_cast<size_t>(w % chunk_words)];
}
