#include "base/io/output_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/io/temp_cleanup.h"

namespace {

// Large buffer: the report holds one line per variant.
void set_buffer(FILE* f)
{
    std::setvbuf(f, nullptr, _IOFBF, size_t{1} << 16);
}

bool open_in_place(OutputFile& out, Error& err)
{
    out.f = std::fopen(out.path.c_str(), "w");
    if (!out.f) {
        set_error(err, out.path, 0, "cannot create for writing: %s", std::strerror(errno));
        return false;
    }
    set_buffer(out.f);
    return true;
}

// The folder part of p with its slash, or "" for a bare name.
std::string folder_of(const std::string& p)
{
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// stem.tmp.PID, created exclusively so that no other file is ever truncated;
// a name left by an earlier process of the same id gets a counter.
int create_temp(const std::string& stem, std::string& name)
{
    const std::string base = stem + ".tmp." + std::to_string(::getpid());
    for (int n = 0; n < 1000; ++n) {
        name = n == 0 ? base : base + "-" + std::to_string(n);
        // 0666: the kernel applies the umask (and a folder's default ACL).
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

OutputFile::~OutputFile()
{
    discard_output(*this);
}

bool open_output(OutputFile& out, const std::string& path, Error& err)
{
    discard_output(out);
    out.path = path;
    out.target = path;
    struct stat st;
    const bool existing = ::stat(path.c_str(), &st) == 0;
    if (existing) {
        // A device or FIFO (also behind a link, as /dev/stdout is) is a stream.
        if (!S_ISREG(st.st_mode))
            return open_in_place(out, err);
    } else if (errno != ENOENT) {
        // A name that cannot be looked up: as fopen has it.
        return open_in_place(out, err);
    }
    // A link, dangling or to a regular file, is replaced by the finished file
    // itself: nothing is ever written through it.
    int fd = create_temp(out.target, out.temp_path);
    if (fd < 0 && errno == ENAMETOOLONG)
        fd = create_temp(folder_of(out.target) + "orvane", out.temp_path);
    if (fd < 0) {
        const int saved = errno;
        out.temp_path.clear();
        set_error(err, path, 0, "cannot create for writing: %s", std::strerror(saved));
        return false;
    }
    out.temp_slot = note_temporary(out.temp_path.c_str());
    // Replacing a file keeps its permission bits, as truncating it would. Not
    // fatal: the file still holds the right bytes.
    if (existing)
        (void)::fchmod(fd, st.st_mode & 0777);
    out.f = ::fdopen(fd, "w");
    if (!out.f) {
        const int saved = errno;
        ::close(fd);
        discard_output(out);
        set_error(err, path, 0, "cannot create for writing: %s", std::strerror(saved));
        return false;
    }
    set_buffer(out.f);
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

bool finish_output(OutputFile& out, Error& err)
{
    if (!out.f)
        return true;
    bool ok = std::fflush(out.f) == 0 && !std::ferror(out.f);
    int saved = errno;
    if (std::fclose(out.f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    out.f = nullptr;
    if (!ok) {
        set_error(err, out.path, 0, "write failed: %s", std::strerror(saved));
        discard_output(out);
    }
    return ok;
}

bool close_output(OutputFile& out, Error& err)
{
    if (err.failed()) {
        discard_output(out);
        return false;
    }
    return finish_output(out, err) && rename_output(out, err);
}

bool rename_output(OutputFile& out, Error& err)
{
    if (out.temp_path.empty())
        return true;
    if (std::rename(out.temp_path.c_str(), out.target.c_str()) != 0) {
        set_error(err, out.path, 0, "cannot put the finished file under this name: %s",
                  std::strerror(errno));
        discard_output(out);
        return false;
    }
    forget_temporary(out.temp_slot);
    out.temp_slot = -1;
    out.temp_path.clear();
    return true;
}

void discard_output(OutputFile& out)
{
    if (out.f) {
        std::fclose(out.f);
        out.f = nullptr;
    }
    if (!out.temp_path.empty()) {
        ::unlink(out.temp_path.c_str());
        forget_temporary(out.temp_slot);
        out.temp_slot = -1;
        out.temp_path.clear();
    }
}
