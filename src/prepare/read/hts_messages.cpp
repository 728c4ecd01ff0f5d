#include "prepare/read/hts_messages.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

void capture_hts_messages(HtsMessages& m)
{
    std::fflush(stderr);
    FILE* tmp = std::tmpfile();
    if (!tmp)
        return;
    m.capture_fd = ::dup(fileno(tmp));
    std::fclose(tmp);
    m.saved_fd = ::dup(2);
    if (m.capture_fd < 0 || m.saved_fd < 0 || ::dup2(m.capture_fd, 2) < 0) {
        release_hts_messages(m);
        return;
    }
}

std::string last_hts_message(const HtsMessages& m)
{
    std::fflush(stderr);
    return last_hts_message(m, hts_messages_size(m));
}

long hts_messages_size(const HtsMessages& m)
{
    if (m.capture_fd < 0)
        return -1;
    // No fflush: stderr is unbuffered. fstat rather than lseek: the offset
    // is shared with stderr, which a reading thread may be writing to.
    struct stat st;
    return ::fstat(m.capture_fd, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

std::string last_hts_message(const HtsMessages& m, long end)
{
    if (m.capture_fd < 0)
        return {};
    const off_t size = static_cast<off_t>(end);
    if (size <= 0)
        return {};
    // The tail is enough for the last line.
    const off_t from = size > 4096 ? size - 4096 : 0;
    std::string text(static_cast<size_t>(size - from), '\0');
    if (::pread(m.capture_fd, text.data(), text.size(), from) != static_cast<ssize_t>(text.size()))
        return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const size_t nl = text.rfind('\n');
    std::string line = nl == std::string::npos ? text : text.substr(nl + 1);
    if (line.size() > 4 && line[0] == '[') {
        const size_t close = line.find("] ");
        if (close != std::string::npos)
            line = line.substr(close + 2);
    }
    return line;
}

void release_hts_messages(HtsMessages& m)
{
    std::fflush(stderr);
    if (m.saved_fd >= 0) {
        ::dup2(m.saved_fd, 2);
        ::close(m.saved_fd);
    }
    if (m.capture_fd >= 0)
        ::close(m.capture_fd);
    m = HtsMessages{};
}
