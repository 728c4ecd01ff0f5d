/*
 * Counts the lines of a file by reading it in 1 MiB blocks and adding up the LF bytes. Two entry
 * points share the counting loop: one folds the outcome into a single 32-bit number, the other
 * keeps the 64-bit count and reports the cause of a failure.
 */
#include "input/line_count.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "input/open_input.h"

namespace {

// Counts LF bytes; the compiler vectorises this loop.
size_t count_newlines(const unsigned char* p, size_t len)
{
    size_t c = 0;
    for (size_t i = 0; i < len; ++i)
        c += p[i] == '\n';
    return c;
}

// 1 on success, 0 when the file cannot be opened, -1 on a read error; why
// says what went wrong.
int count_fd_lines(const char* path, int64_t& lines, std::string& why)
{
    int fd = open_input_file(path, why);
    if (fd < 0)
        return 0;
    constexpr size_t block = size_t{1} << 20;
    std::unique_ptr<unsigned char[]> buf(new unsigned char[block]);
    int64_t count = 0;
    // Starting at LF makes an empty file count 0 lines.
    unsigned char last = '\n';
    for (;;) {
        ssize_t got = ::read(fd, buf.get(), block);
        if (got < 0) {
            // A read interrupted by a signal is repeated, not treated as a failure.
            if (errno == EINTR)
                continue;
            // Taken before close, which may change errno.
            why = std::strerror(errno);
            ::close(fd);
            return -1;
        }
        if (got == 0)
            break;
        count += static_cast<int64_t>(count_newlines(buf.get(), static_cast<size_t>(got)));
        last = buf[static_cast<size_t>(got) - 1];
    }
    ::close(fd);
    // An unterminated last line counts too: "a\nb" has one LF and ends in b, giving 2.
    lines = count + (last != '\n');
    return 1;
}

} // namespace

int32_t number_of_lines(const char* path)
{
    if (!path)
        return -1;
    int64_t lines = 0;
    std::string why;
    // An unopenable file and a read error both give 0, like an empty file; only a null path gives
    // -1.
    if (count_fd_lines(path, lines, why) != 1)
        return 0;
    return lines > INT32_MAX ? INT32_MAX : static_cast<int32_t>(lines);
}

bool count_lines(const std::string& path, int64_t& lines, Error& err)
{
    std::string why;
    int rc = count_fd_lines(path.c_str(), lines, why);
    if (rc == 0)
        set_error(err, path, 0, "cannot open for reading: %s", why.c_str());
    else if (rc < 0)
        set_error(err, path, 0, "read failed: %s", why.c_str());
    return rc == 1;
}
