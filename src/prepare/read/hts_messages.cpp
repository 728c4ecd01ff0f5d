#include "prepare/read/hts_messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "base/io/temp_cleanup.h"

namespace {

// htslib ends the process with exit(1) when an allocation fails inside it
// (hts_realloc_or_die), with its message in the capture file and the
// temporaries left. exit runs this handler first; it can reach only static
// state, so the capture in force is noted here. It says what happened in
// the program's one line, removes the temporaries and ends with status 2.
const HtsMessages* capture_in_force = nullptr;
char said[4096];

void on_library_exit()
{
    const HtsMessages* m = capture_in_force;
    if (!m || m->saved_fd < 0)
        return;
    remove_noted_temporaries();
    // The last line htslib wrote, without its "[E::function] " tag; no
    // allocation, as memory is what ran out.
    struct stat st;
    ssize_t got = 0;
    if (::fstat(m->capture_fd, &st) == 0 && st.st_size > 0) {
        const off_t from = st.st_size > off_t{sizeof said - 1} ? st.st_size - off_t{sizeof said - 1} : 0;
        got = ::pread(m->capture_fd, said, static_cast<size_t>(st.st_size - from), from);
    }
    size_t len = got > 0 ? static_cast<size_t>(got) : 0;
    while (len > 0 && (said[len - 1] == '\n' || said[len - 1] == '\r'))
        --len;
    said[len] = '\0';
    const char* line = std::strrchr(said, '\n');
    line = line ? line + 1 : said;
    if (line[0] == '[')
        if (const char* close = std::strstr(line, "] "))
            line = close + 2;
    const bool memory = std::strstr(line, "allocate memory") != nullptr;
    dprintf(m->saved_fd, "orvane-prepare: error: %s (htslib: %s)\n",
            memory ? "out of memory" : "htslib stopped the program", line[0] ? line : "no message");
    ::_exit(2);
}

} // namespace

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
    static const bool registered = std::atexit(on_library_exit) == 0;
    (void)registered;
    capture_in_force = &m;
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
    if (capture_in_force == &m)
        capture_in_force = nullptr;
    std::fflush(stderr);
    if (m.saved_fd >= 0) {
        ::dup2(m.saved_fd, 2);
        ::close(m.saved_fd);
    }
    if (m.capture_fd >= 0)
        ::close(m.capture_fd);
    m = HtsMessages{};
}
