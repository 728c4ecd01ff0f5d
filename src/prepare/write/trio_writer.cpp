#include "prepare/write/trio_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

#include "base/threads/task_threads.h"

namespace {

// Eight characters " a b c d" for each byte of four 2-bit codes.
struct CodeText {
    std::array<std::array<char, 8>, 256> chars;
};

const CodeText& code_text()
{
    static const CodeText t = [] {
        static const char digit[4] = {'0', '1', '2', '9'};
        CodeText c{};
        for (size_t b = 0; b < 256; ++b)
            for (size_t k = 0; k < 4; ++k) {
                c.chars[b][2 * k] = ' ';
                c.chars[b][2 * k + 1] = digit[(b >> (2 * k)) & 3];
            }
        return c;
    }();
    return t;
}

// The lines and where each starts, relative to the start of the file.
struct Layout {
    int64_t lines = 0;
    std::vector<int64_t> offset;      // lines + 1 entries
    std::vector<int64_t> task_first;  // first line of each task, then lines
};

const std::string& prefix_of(const TrioPlan& plan, int64_t line)
{
    return plan.prefixes[static_cast<size_t>(line / 3)][static_cast<size_t>(line % 3)];
}

int32_t sample_of(const TrioPlan& plan, int64_t line)
{
    return plan.members[static_cast<size_t>(line / 3)][static_cast<size_t>(line % 3)];
}

Layout lay_out(const TrioPlan& plan, int64_t variants, size_t task_bytes)
{
    Layout l;
    l.lines = 3 * static_cast<int64_t>(plan.members.size());
    l.offset.resize(static_cast<size_t>(l.lines) + 1);
    const int64_t codes = 2 * variants + 1;
    int64_t task_start = 0;
    for (int64_t i = 0; i < l.lines; ++i) {
        if (i == 0 || l.offset[static_cast<size_t>(i)] - task_start >=
                          static_cast<int64_t>(task_bytes)) {
            l.task_first.push_back(i);
            task_start = l.offset[static_cast<size_t>(i)];
        }
        l.offset[static_cast<size_t>(i) + 1] =
            l.offset[static_cast<size_t>(i)] + static_cast<int64_t>(prefix_of(plan, i).size()) +
            codes;
    }
    l.task_first.push_back(l.lines);
    return l;
}

// One line, exactly its length from the layout.
char* format_line(char* out, const std::string& prefix, const CodeStore& store, int32_t k)
{
    const CodeText& text = code_text();
    std::memcpy(out, prefix.data(), prefix.size());
    out += prefix.size();
    const int64_t full_words = store.variants / codes_per_word;
    for (int64_t w = 0; w < full_words; ++w) {
        uint64_t word = store_word(store, k, w);
        for (int b = 0; b < 8; ++b, word >>= 8, out += 8)
            std::memcpy(out, text.chars[word & 0xff].data(), 8);
    }
    const int tail = static_cast<int>(store.variants % codes_per_word);
    if (tail > 0) {
        const uint64_t word = store_word(store, k, full_words);
        for (int q = 0; q < tail; ++q) {
            *out++ = ' ';
            *out++ = "0129"[(word >> (2 * q)) & 3];
        }
    }
    *out++ = '\n';
    return out;
}

int64_t task_start(const Layout& l, int64_t t)
{
    return l.offset[static_cast<size_t>(l.task_first[static_cast<size_t>(t)])];
}

size_t task_length(const Layout& l, int64_t t)
{
    return static_cast<size_t>(task_start(l, t + 1) - task_start(l, t));
}

// Task t's lines from out on, task_length bytes.
void format_task(const Layout& l, int64_t t, const TrioPlan& plan, const CodeStore& store,
                 char* out)
{
    const int64_t end = l.task_first[static_cast<size_t>(t) + 1];
    for (int64_t i = l.task_first[static_cast<size_t>(t)]; i < end; ++i)
        out = format_line(out, prefix_of(plan, i), store, sample_of(plan, i));
}

bool store_at(int fd, const char* p, size_t n, int64_t at, int& error)
{
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            error = w < 0 ? errno : EIO;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
        at += w;
    }
    return true;
}

bool write_in_order(OutputFile& f, const Layout& l, const TrioPlan& plan,
                    const CodeStore& store, Error& err)
{
    std::vector<char> buf;
    const int64_t tasks = static_cast<int64_t>(l.task_first.size()) - 1;
    for (int64_t t = 0; t < tasks; ++t) {
        const size_t n = task_length(l, t);
        if (buf.size() < n)
            buf.resize(n);
        format_task(l, t, plan, store, buf.data());
        if (!write_output_bytes(f, buf.data(), n, err))
            return false;
    }
    return true;
}

// Whether the file may be written through memory maps once fallocate has
// given it its blocks: where storing into such blocks needs no more space,
// so that a full disk cannot turn into SIGBUS halfway (ext4 and XFS keep
// blocks aside for marking the blocks written; tmpfs has its pages).
bool mappable(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == 0xEF53UL        // ext2/3/4
           || type == 0x58465342UL  // XFS
           || type == 0x01021994UL; // tmpfs
}

enum class Store { mapped, pwritten };

// What went wrong in a task: errno of the failed store, or out of memory.
struct TaskFailure {
    std::atomic<bool> any{false};
    std::vector<int> error;  // per task, 0 for none; only its task's thread writes it
    std::vector<char> no_memory;
};

// Task t formatted straight into a map of its bytes, or into buf and
// stored with pwrite; false with fail set for t.
bool write_task(int fd, Store how, char* map, int64_t base, const Layout& l, int64_t t,
                const TrioPlan& plan, const CodeStore& store, std::vector<char>& buf,
                TaskFailure& fail)
{
    const size_t n = task_length(l, t);
    const int64_t at = base + task_start(l, t);
    int& error = fail.error[static_cast<size_t>(t)];
    if (how == Store::mapped) {
        format_task(l, t, plan, store, map + at);
        // The written pages leave this process's memory (they stay in the
        // page cache, dirty); not fatal if they cannot.
        static const int64_t page = ::sysconf(_SC_PAGESIZE);
        const int64_t from = (at + page - 1) / page * page;
        const int64_t to = (at + static_cast<int64_t>(n)) / page * page;
        if (to > from)
            (void)::madvise(map + from, static_cast<size_t>(to - from), MADV_DONTNEED);
        return true;
    }
    try {
        if (buf.size() < n)
            buf.resize(n);
    } catch (const std::bad_alloc&) {
        fail.no_memory[static_cast<size_t>(t)] = 1;
        return false;
    }
    format_task(l, t, plan, store, buf.data());
    return store_at(fd, buf.data(), n, at, error);
}

bool write_side_by_side(OutputFile& f, int fd, int64_t base, const Layout& l,
                        const TrioPlan& plan, const CodeStore& store, const TrioWriting& how,
                        int threads, Error& err)
{
    const int64_t tasks = static_cast<int64_t>(l.task_first.size()) - 1;
    const int64_t total = l.offset.back();
    Store kind = Store::pwritten;
    // A map needs the file open for reading too: opened again by name, and
    // used only if that is still the same file.
    const int rw = how.map ? ::open((f.temp_path.empty() ? f.path : f.temp_path).c_str(),
                                    O_RDWR | O_CLOEXEC)
                           : -1;
    struct FdCloser {
        int fd;
        ~FdCloser()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{rw};
    struct stat a, b;
    if (rw >= 0 && ::fstat(fd, &a) == 0 && ::fstat(rw, &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino && mappable(rw)) {
        // Linux's own call: posix_fallocate would emulate it by writing.
        if (::fallocate(rw, 0, static_cast<off_t>(base), static_cast<off_t>(total)) == 0) {
            kind = Store::mapped;
            fd = rw;
        } else if (errno != EOPNOTSUPP && errno != ENOSYS) {
            set_error(err, f.path, 0, "write failed: %s", std::strerror(errno));
            return false;
        }
    }
    char* map = nullptr;
    if (kind == Store::mapped) {
        void* m = ::mmap(nullptr, static_cast<size_t>(base + total), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (m == MAP_FAILED) { set_error(err, f.path, 0, "write failed: %s", std::strerror(errno)); return false; }
        map = static_cast<char*>(m);
    }
    TaskFailure fail;
    fail.error.assign(static_cast<size_t>(tasks), 0);
    fail.no_memory.assign(static_cast<size_t>(tasks), 0);
    // Each thread its own run of consecutive tasks: threads filling pages
    // side by side in one stretch of the file queue for the kernel's locks.
    run_tasks(threads, [&](int j) {
        std::vector<char> buf;
        const int64_t end = tasks * (j + 1) / threads;
        for (int64_t t = tasks * j / threads; t < end; ++t) {
            if (fail.any.load(std::memory_order_relaxed))
                return;
            if (!write_task(fd, kind, map, base, l, t, plan, store, buf, fail)) {
                fail.any = true;
                return;
            }
        }
    });
    if (map) ::munmap(map, static_cast<size_t>(base + total));
    // The first failed task speaks, whichever thread met it first.
    for (int64_t t = 0; t < tasks; ++t) {
        if (fail.no_memory[static_cast<size_t>(t)])
            throw std::bad_alloc();
        if (fail.error[static_cast<size_t>(t)] != 0) {
            set_error(err, f.path, 0, "write failed: %s",
                      std::strerror(fail.error[static_cast<size_t>(t)]));
            return false;
        }
    }
    if (fseeko(f.f, static_cast<off_t>(base + total), SEEK_SET) != 0) {
        set_error(err, f.path, 0, "write failed: %s", std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

bool write_trio_file(OutputFile& f, const TrioPlan& plan, const CodeStore& store,
                     const TrioWriting& how, Error& err)
{
    const Layout l = lay_out(plan, store.variants, how.task_bytes);
    const int64_t tasks = static_cast<int64_t>(l.task_first.size()) - 1;
    const int threads = static_cast<int>(
        std::min<int64_t>(usable_threads(how.threads), tasks));
    if (threads <= 1)
        return write_in_order(f, l, plan, store, err);
    if (std::fflush(f.f) != 0) {
        set_error(err, f.path, 0, "write failed: %s", std::strerror(errno));
        return false;
    }
    const int fd = ::fileno(f.f);
    struct stat st;
    const off_t base = ftello(f.f);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || base < 0)
        return write_in_order(f, l, plan, store, err);
    return write_side_by_side(f, fd, base, l, plan, store, how, threads, err);
}
