/*
 * Writes the text to a uniquely named temporary file, renames it over the destination, and removes
 * the temporary when a step after its creation fails.
 */
#include "report/page_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "input/output_file.h"

bool write_page_file(const std::string& path, const std::string& content, Error& err)
{
    // Sharing the destination's folder keeps both names on one file system, which rename needs.
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        set_error(err, path, 0, "cannot create a temporary file beside it: %s",
                  std::strerror(errno));
        return false;
    }
    // mkstemp makes the file private; the page gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    const std::string tmp(name.data());

    OutputFile out;
    bool ok = open_output(out, tmp, err) && write_output(out, err, "%s", content.c_str());
    // close_output comes first in the expression so that it also runs after a failed write.
    ok = close_output(out, err) && ok;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        set_error(err, path, 0, "cannot rename %s to it: %s", tmp.c_str(), std::strerror(errno));
        ok = false;
    }
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}
