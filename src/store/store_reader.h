// Reads a store: the header, phenotypes, counts and block index when it is
// opened, then the blocks of whichever variants a run keeps, by offset
// (pread), so a shard reads its window and no more. Every piece is checked
// against its checksum and the counts against each other and against the
// lists; any fault is one message naming the file and what is wrong.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/carriers/carrier_lists.h"
#include "base/diag/diag.h"
#include "store/store_format.h"
#include "store/store_parts.h"

struct StoreFile {
    std::string path;
    int fd = -1;
    StoreHeader header;
    std::vector<float> pheno;
    // Checked and filled by every open (no run needs them, the report does).
    std::vector<std::array<std::string, 3>> members;
    StoreCounts counts;
    std::vector<uint8_t> sexes;   // per trio: offspring, first, second parent
    std::vector<uint8_t> models;  // per variant: store_model
    // Per trio its family (family/families.h), and their number; empty (and
    // n_families the trios) for a version 2 store, which knows none.
    std::vector<uint32_t> family;
    int32_t n_families = 0;
    std::vector<StoreSection> blocks;

    StoreFile() = default;
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;
    ~StoreFile();
};

// Whether path is a regular file that starts with the store's magic, or
// with a damaged copy of it (looks_like_store: open_store says it is
// damaged); any other file, or one that cannot be opened, is left to the
// text reader.
bool is_store_file(const std::string& path);

// The size of a regular file that holds only the first bytes of the store's
// magic (a store cut below its 8 bytes, which the text reader would take for
// an empty pedigree); 0 for any other file.
int64_t cut_store_size(const std::string& path);

// Opens path and reads what every run needs: the header, the phenotypes,
// the counts and the block index.
bool open_store(const std::string& path, StoreFile& s, Error& err);

// The leading columns of each trio's three lines, which no run needs.
bool read_store_members(const StoreFile& s, std::vector<std::array<std::string, 3>>& lines,
                        Error& err);

// The carrier lists of variants [col_lo, col_hi) (0-based; col_hi at most
// the variant count), from the blocks that hold them, decoded on `threads`
// threads (the lists and any message do not depend on the count). With
// keep (one flag per column of the window), the lists of the columns whose
// flag is 0 are left empty; their blocks are still read and checked whole.
// The lists come as one slab per thread, each holding the columns of the
// runs of blocks that thread read: every column still lists its trios in
// order.
bool read_store_lists(const StoreFile& s, int32_t col_lo, int32_t col_hi, CarrierLists& lists,
                      Error& err, int threads = 1, const std::vector<uint8_t>* keep = nullptr);

// The same from a store held in memory (the fuzz target): open, then read
// every variant's list.
bool read_store_bytes(const std::string& name, const uint8_t* bytes, size_t len,
                      StoreFile& s, CarrierLists& lists, Error& err);
