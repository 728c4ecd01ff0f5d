// The trio file, pedigree.txt: three lines per trio (offspring, father,
// mother), the leading columns then " C" per variant, C = 0, 1, 2 or 9.
//
// Every line's length is known before it is written (its leading columns
// plus two characters per variant and the newline), so the lines fall into
// tasks of consecutive lines with known offsets. One thread writes the tasks
// in order through the file's stream; several format tasks side by side and
// each stores its own at its offset, which needs a regular file.
// The bytes are the same either way.
#pragma once
#include <cstddef>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "prepare/variants/sample_codes.h"
#include "prepare/trios/trio_plan.h"

struct TrioWriting {
    int threads = 1;  // 1, or a file that is not a regular one: in order, one thread
    // Consecutive lines go into one task until it holds this many bytes
    // (always at least one line): a buffer of this size per thread.
    size_t task_bytes = size_t{1} << 22;
    // Side by side, each task is formatted straight into a memory map of its
    // part of the file where the file system allows (see mappable), else
    // into a buffer stored with pwrite, whose writers queue for the file's
    // lock. false: always pwrite, for the test that both agree.
    bool map = true;
};

// Writes the whole file at the stream's current position; nothing may be
// written to f's stream before that is flushed. The stream is left at the end.
bool write_trio_file(OutputFile& f, const TrioPlan& plan, const CodeStore& store,
                     const TrioWriting& how, Error& err);
