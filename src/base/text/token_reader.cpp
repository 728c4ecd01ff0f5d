#include "base/text/token_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/io/open_input.h"

bool open_tokens(TokenReader& r, const std::string& path, Error& err, size_t cap)
{
    r = TokenReader{};
    r.path = path;
    std::string why;
    r.fd = open_input_file(path.c_str(), why);
    if (r.fd < 0) {
        set_error(err, path, 0, "cannot open for reading: %s", why.c_str());
        return false;
    }
    r.cap = cap < 16 ? 16 : cap;
    // One byte more than the longest token, to see the white space after it.
    r.buf.reset(new char[r.cap + 1]);
    r.pos = r.end = r.buf.get();
    return true;
}

void open_token_range(TokenReader& r, const std::string& path, int fd, int64_t begin,
                      int64_t range_end, long line, size_t cap)
{
    r = TokenReader{};
    r.path = path;
    r.fd = fd;
    r.offset = begin;
    r.range_end = range_end;
    r.line = r.token_line = line;
    r.read_size = size_t{128} << 10;
    r.cap = cap < 16 ? 16 : cap;
    r.buf.reset(new char[r.cap + 1]);
    r.pos = r.end = r.buf.get();
}

void close_tokens(TokenReader& r)
{
    if (r.fd >= 0 && r.offset < 0)
        ::close(r.fd);
    r.fd = -1;
}

// One read(2), or one pread(2) within the range of a range reader.
static ssize_t read_some(TokenReader& r, char* to, size_t room)
{
    if (r.offset < 0)
        return ::read(r.fd, to, room);
    if (r.offset >= r.range_end)
        return 0;
    const uint64_t left = static_cast<uint64_t>(r.range_end - r.offset);
    if (room > left)
        room = static_cast<size_t>(left);
    ssize_t got = ::pread(r.fd, to, room, static_cast<off_t>(r.offset));
    if (got > 0)
        r.offset += got;
    return got;
}

// Moves the bytes from keep to end to the front of the buffer and reads more
// after them. Returns false when nothing more could be read (end of file or
// error, the latter with err set). keep must lie within [buf, end].
static bool refill(TokenReader& r, char*& keep, Error& err)
{
    if (r.eof)
        return false;
    size_t kept = static_cast<size_t>(r.end - keep);
    size_t pos_off = static_cast<size_t>(r.pos - keep);
    if (kept && keep != r.buf.get())
        std::memmove(r.buf.get(), keep, kept);
    keep = r.buf.get();
    r.pos = keep + pos_off;
    r.end = keep + kept;
    if (kept > r.cap)
        return false;   // the caller reports the over-long token
    for (;;) {
        size_t room = r.cap + 1 - kept;
        if (r.read_size && room > r.read_size)
            room = r.read_size;
        ssize_t got = read_some(r, r.end, room);
        if (got > 0) {
            r.end += got;
            r.last_byte = static_cast<unsigned char>(r.end[-1]);
            return true;
        }
        if (got == 0) {
            r.eof = true;
            return false;
        }
        if (errno == EINTR)
            continue;
        set_error(err, r.path, r.line, "read failed: %s", std::strerror(errno));
        r.eof = true;
        return false;
    }
}

// Skips white space; false at the end of the file.
static bool skip_space(TokenReader& r, Error& err)
{
    for (;;) {
        char* p = r.pos;
        char* e = r.end;
        long line = r.line;
        while (p < e && is_token_space(static_cast<unsigned char>(*p))) {
            line += *p == '\n';
            ++p;
        }
        r.pos = p;
        r.line = line;
        if (p < e)
            return true;
        char* keep = r.end;
        if (!refill(r, keep, err))
            return false;
    }
}

bool next_token(TokenReader& r, std::string_view& tok, Error& err)
{
    if (!skip_space(r, err))
        return false;
    r.token_line = r.line;
    char* start = r.pos;
    char* p = r.pos;
    for (;;) {
        while (p < r.end && !is_token_space(static_cast<unsigned char>(*p)))
            ++p;
        if (p < r.end || r.eof)
            break;
        size_t scanned = static_cast<size_t>(p - start);
        r.pos = p;
        bool more = refill(r, start, err);
        p = start + scanned;
        if (!more) {
            if (err.failed())
                return false;
            if (static_cast<size_t>(r.end - start) > r.cap) {
                set_error(err, r.path, r.token_line, "a token is longer than %zu bytes", r.cap);
                return false;
            }
            break;   // the token ends at the end of the file
        }
    }
    tok = std::string_view(start, static_cast<size_t>(p - start));
    r.pos = p;
    return true;
}

bool skip_token(TokenReader& r, Error& err)
{
    if (!skip_space(r, err))
        return false;
    r.token_line = r.line;
    for (;;) {
        char* p = r.pos;
        while (p < r.end && !is_token_space(static_cast<unsigned char>(*p)))
            ++p;
        r.pos = p;
        if (p < r.end)
            return true;
        char* keep = r.end;
        if (!refill(r, keep, err))
            return !err.failed();
    }
}

bool line_ends_here(TokenReader& r, Error& err)
{
    for (;;) {
        char* p = r.pos;
        char* const e = r.end;
        while (p < e && *p != '\n' && is_token_space(static_cast<unsigned char>(*p))) {
            if (*p == '\r' && (p + 1 == e || p[1] != '\n'))
                break;   // a lone CR, or one whose next byte is not read yet
            ++p;
        }
        r.pos = p;
        if (p < e && *p != '\r')
            return *p == '\n';
        if (p < e && p + 1 < e) {
            set_error(err, r.path, r.line, "%s", lone_cr_message);
            return false;
        }
        char* keep = p;
        if (!refill(r, keep, err)) {
            if (!err.failed() && r.pos < r.end)   // a CR is the file's last byte
                set_error(err, r.path, r.line, "%s", lone_cr_message);
            return !err.failed();
        }
    }
}
