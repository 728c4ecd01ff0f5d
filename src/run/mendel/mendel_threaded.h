// Reading and classifying the trio genotype file on several threads, with
// the result and the messages of check_mendel whatever the thread count.
//
// The file is split into byte ranges at line starts whose line number is a
// multiple of three plus one, so that in the usual layout (one record per
// line) each range holds whole trios and its first trio number follows from
// its first line. Each range is read by a thread of its own into the rows of
// its trios and counts of its own. A range is used only if it read exactly
// its trios and nothing but white space followed them in it; as the ranges
// before it were read the same way, it then read what the serial reader would
// have. From the first range that did not (an error, a record over more or
// fewer lines than one, a file that ends early) the serial reader takes over
// and reads to the end, so the first problem in file order is reported with
// the serial message.
#pragma once
#include <string>

#include "base/diag/diag.h"
#include "core/data/run_data.h"
#include "run/mendel/line_index.h"

// How a read was shared out, for tests and benchmarks.
struct ReadSplit {
    int chunks = 0;        // byte ranges read on threads of their own (0: serial only)
    int serial_from = 0;   // the first range the serial reader read from (chunks: none)
};

// check_mendel (with the vector lanes) on `threads` threads; threads <= 1 is
// check_mendel itself, with no thread started. index, when given, is what
// count_lines_threaded learned about the same file; without it (or when it
// does not fit the file) the file is indexed here first. On failure only the
// message is defined, not what the arrays hold.
bool check_mendel_threaded(const std::string& pedigree_path, RunData& data, int threads,
                           Error& err, const LineIndex* index = nullptr,
                           ReadSplit* split = nullptr);
