// A store in place of the trio genotype file: fills what reading the text
// would have filled, for the variants the run keeps.
#pragma once
#include "base/diag/diag.h"
#include "core/data/run_data.h"
#include "store/store_reader.h"

// Preconditions: data.n and data.nall match the store (the driver checks
// both), col_lo and col_hi set, trio_state null or holding n * n_cols()
// bytes. Fills pheno, complete_trios, mend_errors, parent_alleles, the
// carrier lists of the kept columns and trio_state when allocated.
// The blocks are decoded on `threads` threads. keep, when given, flags the
// kept columns whose lists are wanted (read_store_lists); the dense form
// needs every one.
bool load_store(const StoreFile& s, RunData& data, Error& err, int threads = 1,
                const std::vector<uint8_t>* keep = nullptr);

// The two halves of load_store, so that a run can choose which lists it
// wants from the counts: first the phenotypes, counts and models, then the
// lists (and the dense form).
void load_store_counts(const StoreFile& s, RunData& data);
bool load_store_lists(const StoreFile& s, RunData& data, Error& err, int threads = 1,
                      const std::vector<uint8_t>* keep = nullptr);
