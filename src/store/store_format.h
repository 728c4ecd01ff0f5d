// The study store, trios.orv: the trios, the per-variant counts that reading
// the genotypes yields, and every variant's carrier list, so that orvane
// needs neither the text nor a dense matrix. docs/store-format.md describes
// the bytes; this file holds the constants both ends share. All integers are
// little-endian; every byte of the file is covered by a checksum (XXH3_64).
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the store is read and written as little-endian words");

// A first byte that no text file starts with, then the name and the line
// ends that a text transfer would mangle.
constexpr unsigned char store_magic[8] = {0x89, 'O', 'R', 'V', '\r', '\n', 0x1a, '\n'};
constexpr uint16_t store_major = 3;
constexpr uint16_t store_minor = 0;

// The most a packed piece may unpack to per stored byte: a reader checks a
// frame's claim against it before unpacking, so a writer keeps a piece that
// packs better than this (long runs of zeros) as it is.
constexpr uint64_t store_max_ratio = 4096;

// Variants per block: a shard reads the blocks of its window only.
constexpr uint32_t store_block_variants = 1024;

// One stretch of the file: where it lies, its size as stored and as used
// (they differ when it is a zstd frame) and the XXH3_64 of the stored bytes.
struct StoreSection {
    uint64_t offset = 0;
    uint64_t stored = 0;
    uint64_t raw = 0;
    uint64_t hash = 0;
};
constexpr size_t store_section_bytes = 32;

struct StoreHeader {
    uint16_t major = store_major;
    uint16_t minor = store_minor;
    int32_t n_trios = 0;
    int32_t n_variants = 0;
    uint32_t block_variants = store_block_variants;
    uint32_t n_blocks = 0;
    StoreSection pheno;    // per trio its offspring phenotype, float
    StoreSection members;  // per trio the leading columns of its three lines
    StoreSection counts;   // four int32 arrays of n_variants entries
    StoreSection model;    // per trio its members' sexes, per variant its model
    StoreSection families; // per trio its family (version 3 on; empty before)
    StoreSection index;   // n_blocks sections, one per block
    uint64_t file_size = 0;
};
// magic, versions, header size, counts, six sections, file size, hash.
constexpr size_t store_header_bytes = 8 + 8 + 16 + 6 * store_section_bytes + 8 + 8;
// Version 2 had no family section, and four counts.
constexpr size_t store_v2_header_bytes = store_header_bytes - store_section_bytes;

// How a variant is inherited: as on an autosome, in X's pseudo-autosomal
// regions (the same), or on X outside them (xchrom/).
enum store_model : uint8_t { model_autosome = 0, model_x_par = 1, model_x = 2 };

// The per-variant counts, in their order in the counts section.
enum store_count {
    count_errors = 0,      // Mendelian-inconsistent complete trios
    count_complete = 1,    // complete trios (code sum at most 8; stored as n - complete)
    count_parents = 2,     // parental codes summed after quality control
    count_offspring = 3,   // offspring codes summed after quality control
    // Parental codes summed once per family (version 3 on; a version 2
    // store, whose trios are each a family, reads count_parents here).
    count_family_parents = 4,
    n_store_counts = 5,
};
constexpr size_t store_v2_counts = 4;

// Whether the first bytes of a file are the store's magic.
bool has_store_magic(const unsigned char* bytes, size_t len);

// Whether they are near enough to it (six of its eight bytes) that the
// file is a store, damaged there, rather than a text file: no text file
// holds its 0x89, CR LF and 0x1a.
bool looks_like_store(const unsigned char* bytes, size_t len);
