// The store's blocks made on a thread of their own while the study is
// still being read, each once all its variants are in, so that little of
// the store is left for after the reading. Only for a run whose trio
// checks can drop no trio (a block depends on which trios are kept).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "prepare/write/store_codes.h"
#include "prepare/trios/trio_code_lists.h"
#include "prepare/trios/trio_plan.h"

struct StoreBlocksAhead {
    struct Job {
        size_t block = 0;
        TrioCodeLists lists;          // the block's variants only
        std::vector<uint8_t> models;  // theirs
    };
    const TrioPlan* plan = nullptr;
    bool compress = true;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;     // under mutex
    bool closing = false;     // under mutex
    bool failed = false;      // under mutex: out of memory; the rest are made later
    std::vector<StoreBlock> made;  // by block; the thread's until joined
    std::thread thread;
    ~StoreBlocksAhead();
};

void start_blocks_ahead(StoreBlocksAhead& a, const TrioPlan& plan, bool compress = true);

// Block b (variants b * store_block_variants on) of lists is complete;
// models: its variants' store_model. Copies what the thread needs.
void add_block_ahead(StoreBlocksAhead& a, const TrioCodeLists& lists, size_t b,
                     std::vector<uint8_t> models);

// Waits for the thread; the blocks it made, for store_from_lists.
std::vector<StoreBlock> finish_blocks_ahead(StoreBlocksAhead& a);
