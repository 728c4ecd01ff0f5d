/*
 * Wraps a stdio stream so that failures end up in err with the file's path. Because output is
 * buffered, a write can succeed here and fail only when flushed, so the result of close_output
 * decides whether the file is complete.
 */
#include "input/output_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

bool open_output(OutputFile& out, const std::string& path, Error& err)
{
    out.path = path;
    out.f = std::fopen(path.c_str(), "w");
    if (!out.f) {
        set_error(err, path, 0, "cannot create for writing: %s", std::strerror(errno));
        return false;
    }
    // Large buffer: the report holds one line per variant.
    std::setvbuf(out.f, nullptr, _IOFBF, size_t{1} << 16);
    return true;
}

bool write_output(OutputFile& out, Error& err, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int rc = std::vfprintf(out.f, fmt, ap);
    va_end(ap);
    if (rc < 0) {
        set_error(err, out.path, 0, "write failed: %s", std::strerror(errno));
        return false;
    }
    return true;
}

bool write_output_bytes(OutputFile& out, const char* data, size_t len, Error& err)
{
    if (len > 0 && std::fwrite(data, 1, len, out.f) != len) {
        set_error(err, out.path, 0, "write failed: %s", std::strerror(errno));
        return false;
    }
    return true;
}

bool close_output(OutputFile& out, Error& err)
{
    // Never opened or already closed counts as success, so a second call is harmless.
    if (!out.f)
        return true;
    // ferror also catches an earlier write that failed, even if this flush succeeds.
    bool ok = std::fflush(out.f) == 0 && !std::ferror(out.f);
    int saved = errno;
    // The stream is closed even after a failed flush; the earlier errno is then the one reported.
    if (std::fclose(out.f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    out.f = nullptr;
    if (!ok)
        set_error(err, out.path, 0, "write failed: %s", std::strerror(saved));
    return ok;
}
