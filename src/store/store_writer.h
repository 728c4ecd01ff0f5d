// Writes a store's pieces as one file: the header, the trios, the counts,
// the block index, the blocks.
#pragma once
#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "store/store_parts.h"

// Writes at the stream's current position, which must be the file's start.
bool write_store(OutputFile& f, const StoreParts& parts, Error& err);
