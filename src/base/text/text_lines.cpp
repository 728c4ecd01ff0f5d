/*
 * Reads a text file one line per call, keeping the stream, buffer and line number in TextLines
 * between calls. open_lines must succeed before next_line is called, and close_lines releases both
 * stream and buffer. The fields point into that buffer, so they end with the following next_line
 * or close_lines.
 */
#include "base/text/text_lines.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool open_lines(TextLines& in, const std::string& path, Error& err)
{
    in.path = path;
    in.f = std::fopen(path.c_str(), "r");
    if (!in.f) {
        set_error(err, path, 0, "cannot open for reading: %s", std::strerror(errno));
        return false;
    }
    return true;
}

void close_lines(TextLines& in)
{
    if (in.f)
        std::fclose(in.f);
    in.f = nullptr;
    std::free(in.buf);
    in.buf = nullptr;
    in.cap = 0;
}

bool next_line(TextLines& in, Error& err)
{
    // Cleared first, so that a false return leaves no views of an earlier line.
    in.fields.clear();
    errno = 0;
    const ssize_t n = ::getline(&in.buf, &in.cap, in.f);
    if (n < 0) {
        if (std::ferror(in.f))
            set_error(err, in.path, in.line + 1, "read failed: %s",
                      std::strerror(errno ? errno : EIO));
        return false;
    }
    ++in.line;
    const std::string_view text(in.buf, static_cast<size_t>(n));
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        set_error(err, in.path, in.line, "holds a NUL byte at character %zu; not a text file",
                  nul + 1);
        return false;
    }
    if (find_lone_cr(text) != std::string_view::npos) {
        set_error(err, in.path, in.line, "%s", lone_cr_message);
        return false;
    }
    // A blank line returns true with no fields; it does not mean the end of the file.
    split_fields(text, in.fields);
    return true;
}

bool is_comment_line(const TextLines& in)
{
    return !in.fields.empty() && !in.fields[0].empty() && in.fields[0][0] == '#';
}
