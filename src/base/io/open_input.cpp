/*
 * Opens a path without blocking, checks what was opened, then restores blocking mode. Each failure
 * after the open closes the descriptor before returning, so -1 leaves nothing for the caller to
 * close.
 */
#include "base/io/open_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO or pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "a special file";
}

} // namespace

int open_input_file(const char* path, std::string& why)
{
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat st;
    // Checks the descriptor, not the path, so the answer holds for the very file opened even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        // Taken before close, which may change errno.
        why = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = std::string(kind_of(st.st_mode)) + ", not a regular file";
        ::close(fd);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}
