// Counting the lines of a file on several threads, each over one byte range
// of it. The pass also notes where the first line ends of each range lie,
// which is all the threaded pedigree reader needs to split the file at whole
// trios without a pass of its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct LineBlock {
    int64_t begin = 0;   // the block is the bytes [begin, end) of the file
    int64_t end = 0;
    int64_t newlines = 0;                 // LF bytes in the block
    int64_t first_lf[3] = {-1, -1, -1};   // offsets of its first three LFs; -1: none
    unsigned char last = '\n';            // its last byte read ('\n' when none)
    std::string failure;                  // why a read failed, when one did
};

struct LineIndex {
    int64_t size = 0;    // bytes, as the file's status gave when it was opened
    int64_t lines = 0;   // the count that count_lines gives
    std::vector<LineBlock> blocks;   // in file order, covering [0, size)
};

// The count of count_lines (same value, same messages), on `threads`
// threads. threads <= 1 is count_lines itself, on the calling thread. When
// index is given and more than one thread runs, it is filled too (else its
// blocks are left empty).
bool count_lines_threaded(const std::string& path, int threads, int64_t& lines, Error& err,
                          LineIndex* index = nullptr);

// The same pass over an open regular file: one block per thread. False when
// a read fails; why says what went wrong.
bool index_lines(int fd, int threads, LineIndex& index, std::string& why);
