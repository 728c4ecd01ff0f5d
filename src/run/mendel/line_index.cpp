/*
 * Counts the lines of a file by cutting its bytes into nearly equal blocks, scanning each block in
 * its own task and adding up the newlines. A task writes to its own LineBlock alone, and the
 * blocks are merged in file order after run_tasks. Cuts fall anywhere, even inside a line, so
 * whether the last line lacks its newline is settled in the merge and not per block.
 */
#include "run/mendel/line_index.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text/line_count.h"
#include "base/io/open_input.h"
#include "base/threads/task_threads.h"

namespace {

// Small enough to stay in the core's own cache while every core reads.
constexpr size_t read_block = size_t{128} << 10;

// Counts the LFs of one block with pread(2). A file that turns out shorter
// than its status said simply ends early, as it would for read(2).
void scan_block(int fd, LineBlock& b)
{
    try {
        const uint64_t span = static_cast<uint64_t>(b.end - b.begin);
        const size_t cap = span < read_block ? static_cast<size_t>(span) : read_block;
        std::unique_ptr<unsigned char[]> buf(new unsigned char[cap ? cap : 1]);
        int found = 0;
        int64_t at = b.begin;
        while (at < b.end) {
            const uint64_t left = static_cast<uint64_t>(b.end - at);
            const size_t want = left < cap ? static_cast<size_t>(left) : cap;
            // pread takes its own offset and leaves the descriptor's position alone, so the tasks
            // can share fd. It may return fewer bytes than asked for; the loop then goes on from
            // at + got.
            ssize_t got = ::pread(fd, buf.get(), want, static_cast<off_t>(at));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                b.failure = std::strerror(errno);
                return;
            }
            if (got == 0)
                break;
            const size_t len = static_cast<size_t>(got);
            // The first line ends of the block, while fewer than three are known.
            for (const unsigned char* p = buf.get(); found < 3;) {
                const void* lf = std::memchr(p, '\n', len - static_cast<size_t>(p - buf.get()));
                if (!lf)
                    break;
                const unsigned char* q = static_cast<const unsigned char*>(lf);
                // Stored as an offset in the file, not in the buffer: an LF at index 5 of a buffer
                // read at 131072 is noted as 131077.
                b.first_lf[found++] = at + (q - buf.get());
                p = q + 1;
            }
            b.newlines += static_cast<int64_t>(count_newlines(buf.get(), len));
            b.last = buf[len - 1];
            at += got;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported through the block, like a failed read.
        b.failure = std::strerror(ENOMEM);
    }
}

} // namespace

bool index_lines(int fd, int threads, LineIndex& index, std::string& why)
{
    index = LineIndex{};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    const int64_t size = st.st_size;
    index.size = size;
    // Equal blocks, the first size % count of them one byte longer.
    int64_t count = usable_threads(threads);
    // At least one byte per block: 2 bytes on 8 threads make 2 blocks. An empty file keeps one
    // block [0, 0), so the divisions below never divide by zero.
    if (count > size)
        count = size > 0 ? size : 1;
    index.blocks.resize(static_cast<size_t>(count));
    const int64_t base = size / count;
    // 10 bytes in 4 blocks give base 2 and extra 2: [0, 3), [3, 6), [6, 8) and [8, 10).
    const int64_t extra = size % count;
    int64_t at = 0;
    for (int64_t k = 0; k < count; ++k) {
        LineBlock& b = index.blocks[static_cast<size_t>(k)];
        b.begin = at;
        at += base + (k < extra ? 1 : 0);
        b.end = at;
    }
    run_tasks(static_cast<int>(count),
              [&](int k) { scan_block(fd, index.blocks[static_cast<size_t>(k)]); });
    int64_t newlines = 0;
    unsigned char last = '\n';
    for (const LineBlock& b : index.blocks) {
        if (!b.failure.empty()) {
            why = b.failure;   // the first failure in file order
            return false;
        }
        newlines += b.newlines;
        // A last of '\n' alone could also mean that nothing was read, but a block that really
        // ended on an LF has a first_lf. Blocks that read nothing must not replace the last byte
        // of an earlier one.
        if (b.first_lf[0] >= 0 || b.last != '\n')
            last = b.last;   // a block that read something
    }
    // An unended last line counts too: "a\nb" has 1 newline and 2 lines, "a\nb\n" has 2 of each,
    // and an empty file has 0 lines because last starts as '\n'.
    index.lines = newlines + (last != '\n');
    return true;
}

bool count_lines_threaded(const std::string& path, int threads, int64_t& lines, Error& err,
                          LineIndex* index)
{
    if (index)
        *index = LineIndex{};
    if (usable_threads(threads) == 1)
        return count_lines(path, lines, err);
    std::string why;
    const int fd = open_input_file(path.c_str(), why);
    if (fd < 0) {
        set_error(err, path, 0, "cannot open for reading: %s", why.c_str());
        return false;
    }
    LineIndex own;
    LineIndex& idx = index ? *index : own;
    const bool ok = index_lines(fd, threads, idx, why);
    ::close(fd);
    if (!ok) {
        // Drops the partly filled blocks, so a caller never sees an index of a failed pass.
        idx = LineIndex{};
        set_error(err, path, 0, "read failed: %s", why.c_str());
        return false;
    }
    lines = idx.lines;
    return true;
}
