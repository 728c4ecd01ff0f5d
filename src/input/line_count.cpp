#include "input/line_count.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Counts LF bytes; the compiler vectorises this loop.
size_t count_newlines(const unsigned char* p, size_t len)
{
    size_t c = 0;
    for (size_t i = 0; i < len; ++i)
        c += p[i] == '\n';
    return c;
}

// 1 on success, 0 when the file cannot be opened, -1 on a read error.
int count_fd_lines(const char* path, int64_t& lines, int& saved_errno)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        saved_errno = errno;
        return 0;
    }
    constexpr size_t block = size_t{1} << 20;
    std::unique_ptr<unsigned char[]> buf(new unsigned char[block]);
    int64_t count = 0;
    unsigned char last = '\n';
    for (;;) {
        ssize_t got = ::read(fd, buf.get(), block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            saved_errno = errno;
            ::close(fd);
            return -1;
        }
        if (got == 0)
            break;
        count += static_cast<int64_t>(count_newlines(buf.get(), static_cast<size_t>(got)));
        last = buf[static_cast<size_t>(got) - 1];
    }
    ::close(fd);
    lines = count + (last != '\n');
    return 1;
}

} // namespace

int32_t number_of_lines(const char* path)
{
    if (!path)
        return -1;
    int64_t lines = 0;
    int e = 0;
    if (count_fd_lines(path, lines, e) != 1)
        return 0;
    return lines > INT32_MAX ? INT32_MAX : static_cast<int32_t>(lines);
}

bool count_lines(const std::string& path, int64_t& lines, Error& err)
{
    int e = 0;
    int rc = count_fd_lines(path.c_str(), lines, e);
    if (rc == 0)
        set_error(err, path, 0, "cannot open for reading: %s", std::strerror(e));
    else if (rc < 0)
        set_error(err, path, 0, "read failed: %s", std::strerror(e));
    return rc == 1;
}
