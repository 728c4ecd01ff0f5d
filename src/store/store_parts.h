// The pieces of a store before they are written: each encoded the way
// docs/store-format.md gives and packed (a zstd frame where that is smaller).
// Encoding and packing run per piece, so the blocks can be made on threads.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/carriers/carrier_lists.h"
#include "store/store_format.h"

struct StoredPiece {
    std::vector<uint8_t> bytes;  // as stored
    uint64_t raw = 0;            // its size unpacked
};

// Packs raw: a zstd frame when compress is set and the frame is smaller,
// else raw as it is.
StoredPiece pack_piece(std::vector<uint8_t> raw, bool compress);

// The trios: per trio its phenotype as orvane reads it and the leading
// columns of its offspring, first-parent and second-parent lines.
struct StoreTrios {
    std::vector<float> pheno;
    std::vector<std::array<std::string, 3>> lines;
    std::vector<uint32_t> family;  // per trio (family/families.h); empty: one each
};
// Phenotypes and leading columns are pieces of their own: a run needs only
// the first.
std::vector<uint8_t> encode_pheno(const std::vector<float>& pheno);
std::vector<uint8_t> encode_members(const std::vector<std::array<std::string, 3>>& lines);

// The model section: per trio the PED sexes of offspring, first and second
// parent (core/xchrom/x_trio.h), then per variant its store_model. Empty
// vectors stand for sexes unknown and every variant autosomal.
std::vector<uint8_t> encode_model(const std::vector<uint8_t>& sexes,
                                  const std::vector<uint8_t>& models, int32_t n_trios,
                                  int32_t n_variants);

// The family section: per trio its family number (family/families.h); an
// empty family stands for a family of its own per trio.
std::vector<uint8_t> encode_families(const std::vector<uint32_t>& family, int32_t n_trios);

// counts[k][q]: count k (store_count) of variant q.
using StoreCounts = std::array<std::vector<int32_t>, n_store_counts>;
// The complete trios are stored as the missing ones, n - complete: almost
// all 0, as the other three counts, which packs them to about a byte each.
std::vector<uint8_t> encode_counts(const StoreCounts& counts, int32_t n_trios);

// One block: the entry count of each of its variants, then their trios,
// then their states (columns first .. first + count - 1 of lists, counted
// from lists.col_lo).
std::vector<uint8_t> encode_block(const CarrierLists& lists, int32_t first, int32_t count);

// The same from a block's entries already in column order.
std::vector<uint8_t> encode_block(const std::vector<uint32_t>& per_variant,
                                  const std::vector<uint32_t>& trio,
                                  const std::vector<uint8_t>& state);

struct StoreParts {
    int32_t n_trios = 0;
    int32_t n_variants = 0;
    uint32_t block_variants = store_block_variants;
    StoredPiece pheno, members, counts, model, families;
    std::vector<StoredPiece> blocks;  // ceil(n_variants / block_variants)
};

// Every piece from whole lists of all variants (tests and the simulator);
// small blocks make small test stores of several blocks. sexes and models
// as for encode_model.
StoreParts make_store_parts(const StoreTrios& trios, const StoreCounts& counts,
                            const CarrierLists& lists, bool compress,
                            uint32_t block_variants = store_block_variants,
                            const std::vector<uint8_t>& sexes = {},
                            const std::vector<uint8_t>& models = {});

// The per-variant counts that reading the genotypes would give, from the
// lists and each variant's missing and inconsistent trios; the parental
// codes once per family of family (empty: each trio its own).
void count_from_lists(const CarrierLists& lists, int32_t n_trios,
                      const std::vector<int32_t>& missing, const std::vector<int32_t>& errors,
                      StoreCounts& counts, const std::vector<uint32_t>& family = {});
