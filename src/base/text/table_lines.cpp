/*
 * Reads a text table with getline and hands the lines that have fields to a callback. A line is
 * checked for a lone CR and a NUL before it is split, and the first refusal, read error or false
 * from the callback ends the loop with a false result. One buffer and one TextLine serve the whole
 * file, so the field views hold only until the callback returns.
 */
#include "base/text/table_lines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

} // namespace

bool read_text_table(const std::string& path, Error& err,
                     const std::function<bool(const TextLine&)>& on_line)
{
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "r"));
    if (!f) {
        set_error(err, path, 0, "cannot open: %s", std::strerror(errno));
        return false;
    }
    char* buf = nullptr;
    size_t cap = 0;
    TextLine line;
    bool ok = true;
    for (;;) {
        errno = 0;
        const ssize_t got = ::getline(&buf, &cap, f.get());
        if (got < 0) {
            // getline returns -1 at the end of the file too, which leaves ok true.
            if (std::ferror(f.get())) {
                set_error(err, path, line.number + 1, "read failed: %s", std::strerror(errno));
                ok = false;
            }
            break;
        }
        ++line.number;
        if (find_lone_cr(std::string_view(buf, static_cast<size_t>(got))) !=
            std::string_view::npos) {
            set_error(err, path, line.number, "%s", lone_cr_message);
            ok = false;
            break;
        }
        size_t len = static_cast<size_t>(got);
        if (len > 0 && buf[len - 1] == '\n')
            --len;
        if (std::memchr(buf, '\0', len) != nullptr) {
            set_error(err, path, line.number, "a NUL byte in the line");
            ok = false;
            break;
        }
        line.fields.clear();
        split_fields(std::string_view(buf, len), line.fields);
        // A blank line is not passed on but was numbered above, so later numbers still match the
        // file.
        if (!line.fields.empty() && !on_line(line)) {
            ok = false;
            break;
        }
    }
    std::free(buf);
    return ok;
}
