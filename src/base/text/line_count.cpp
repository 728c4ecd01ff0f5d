/*
 * Counts LF bytes in memory and, on top of that, the lines of a file read in blocks of 1 MiB. The
 * public file counters go through count_fd_lines, which gives each block to count_newlines and,
 * when asked, first to lone_cr_line. They differ in how they report a failure and in whether a
 * lone CR is refused. What crosses a block border is the running count, the last byte and whether
 * a CR still waits for its next byte.
 */
#include "base/text/line_count.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "base/cpu/cpu.h"
#include "base/text/fields.h"
#include "base/text/newline_count_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include "base/io/open_input.h"

size_t count_newlines_plain(const unsigned char* p, size_t len)
{
    size_t c = 0;
    for (size_t i = 0; i < len; ++i)
        c += p[i] == '\n';
    return c;
}

#if defined(__x86_64__)

size_t count_newlines_sse2(const unsigned char* p, size_t len)
{
    const __m128i nl = _mm_set1_epi8('\n');
    size_t c = 0;
    size_t i = 0;
    while (len - i >= 16) {
        // A byte lane wraps past 255, so the lanes are summed into c after at most 255 rounds. For
        // 5000 bytes that is 255 rounds (4080 bytes), then 57 (912), and the last 8 bytes go to
        // the plain loop.
        size_t rounds = (len - i) / 16;
        if (rounds > lane_rounds)
            rounds = lane_rounds;
        __m128i acc = _mm_setzero_si128();
        for (size_t r = 0; r < rounds; ++r, i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // A matching byte compares as 0xff, which is -1, so subtracting it adds one to its
            // lane.
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(v, nl));
        }
        // The sum of differences from zero adds up the eight lanes of each half into a 64-bit
        // number; the halves are then added.
        __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
        c += static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    return c + count_newlines_plain(p + i, len - i);
}

#endif

namespace {

// The line of the first CR in p[0..len) that no LF follows, or 0; before
// counts the lines that end before p, and cr_pending says that the previous
// block ended in a CR (then set again for this one).
int64_t lone_cr_line(const unsigned char* p, size_t len, int64_t before, bool& cr_pending)
{
    if (cr_pending && len > 0 && p[0] != '\n')
        return before + 1;
    cr_pending = false;
    for (const unsigned char* c = p; (c = static_cast<const unsigned char*>(
                                          std::memchr(c, '\r', len - static_cast<size_t>(c - p))));
         ++c) {
        if (c + 1 == p + len) {
            cr_pending = true;
            break;
        }
        // Only the LFs ahead of the CR count: with before = 4 and two LFs ahead of it in this
        // block, its line is 7.
        if (c[1] != '\n')
            return before + 1 + static_cast<int64_t>(count_newlines(p, static_cast<size_t>(c - p)));
    }
    return 0;
}

// 1 on success, 0 when the file cannot be opened, -1 on a read error; why
// says what went wrong. With cr_line, the line of the first lone CR (0 if
// none) is noted.
int count_fd_lines(const char* path, int64_t& lines, std::string& why, int64_t* cr_line = nullptr)
{
    int fd = open_input_file(path, why);
    if (fd < 0)
        return 0;
    constexpr size_t block = size_t{1} << 20;
    std::unique_ptr<unsigned char[]> buf(new unsigned char[block]);
    int64_t count = 0;
    unsigned char last = '\n';
    bool cr_pending = false;
    for (;;) {
        ssize_t got = ::read(fd, buf.get(), block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            why = std::strerror(errno);
            ::close(fd);
            return -1;
        }
        if (got == 0)
            break;
        // Must come before count grows, as lone_cr_line needs the lines that end before this
        // block.
        if (cr_line && *cr_line == 0)
            *cr_line = lone_cr_line(buf.get(), static_cast<size_t>(got), count, cr_pending);
        count += static_cast<int64_t>(count_newlines(buf.get(), static_cast<size_t>(got)));
        last = buf[static_cast<size_t>(got) - 1];
    }
    ::close(fd);
    // An unfinished last line adds one: "a\nb" gives 1 + 1 = 2. An empty file leaves last at its
    // initial LF and gives 0.
    lines = count + (last != '\n');
    // A CR that is the file's last byte had no later block to settle it, so it is lone and on the
    // unfinished line.
    if (cr_line && *cr_line == 0 && cr_pending)
        *cr_line = count + 1;
    return 1;
}

} // namespace

size_t count_newlines(const unsigned char* p, size_t len)
{
    // Per level, plain first.
    using CountNewlines = size_t (*)(const unsigned char* p, size_t len);
    static constexpr CountNewlines kernels[] = {
        count_newlines_plain,
#if defined(__x86_64__)
        count_newlines_sse2,
        count_newlines_avx2,
#endif
    };
    // The level is the index, so the table must keep the order of the values simd_level() returns.
    return kernels[static_cast<int>(simd_level())](p, len);
}

int32_t number_of_lines(const char* path)
{
    if (!path)
        return -1;
    int64_t lines = 0;
    std::string why;
    // A read error part way gives 0 as well; the partial count is dropped.
    if (count_fd_lines(path, lines, why) != 1)
        return 0;
    return lines > INT32_MAX ? INT32_MAX : static_cast<int32_t>(lines);
}

namespace {

bool count_checked(const std::string& path, int64_t& lines, Error& err, bool refuse_lone_cr)
{
    std::string why;
    int64_t cr_line = 0;
    int rc = count_fd_lines(path.c_str(), lines, why, refuse_lone_cr ? &cr_line : nullptr);
    if (rc == 0)
        set_error(err, path, 0, "cannot open for reading: %s", why.c_str());
    else if (rc < 0)
        set_error(err, path, 0, "read failed: %s", why.c_str());
    else if (cr_line > 0)
        set_error(err, path, cr_line, "%s", lone_cr_message);
    return rc == 1 && cr_line == 0;
}

} // namespace

bool count_lines(const std::string& path, int64_t& lines, Error& err)
{
    return count_checked(path, lines, err, false);
}

bool count_record_lines(const std::string& path, int64_t& lines, Error& err)
{
    return count_checked(path, lines, err, true);
}
