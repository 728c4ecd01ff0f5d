#include "store/study_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* again = "prepare the study again";

bool read_small(int dirfd, const std::string& name, std::string& text, int& error)
{
    // A symbolic link is followed (workflow engines stage a folder's files
    // as links); what it names must be a regular file.
    const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = fd < 0 ? errno : EINVAL;
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    text.clear();
    char buf[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        text.append(buf, static_cast<size_t>(n));
    }
}

// The folder's entries other than folders (which no study holds and no run
// reads), sorted.
bool list_files(int dirfd, std::vector<std::string>& names)
{
    const int dup = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = dup < 0 ? nullptr : ::fdopendir(dup);
    if (!d) {
        if (dup >= 0)
            ::close(dup);
        return false;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        struct stat st;
        if (::fstatat(dirfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            continue;
        names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

} // namespace

StudyHold::~StudyHold()
{
    if (fd >= 0)
        ::close(fd);
}

bool check_study(const std::string& given, StudyHold& hold, Error& err)
{
    std::string dir = given;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    hold.dir = dir;
    hold.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (hold.fd < 0 || ::fstat(hold.fd, &st) != 0) {
        set_error(err, dir, 0, "cannot open the study folder: %s", std::strerror(errno));
        return false;
    }
    hold.dev = st.st_dev;
    hold.ino = st.st_ino;
    const std::string manifest_path = dir + "/" + study_manifest_name;
    int why = 0;
    if (!read_small(hold.fd, study_manifest_name, hold.manifest_text, why)) {
        if (why == ENOENT)
            set_error(err, manifest_path, 0, "missing: not a study folder of this "
                      "orvane-prepare (an older one wrote no manifest); %s", again);
        else
            set_error(err, manifest_path, 0, "cannot read: %s", std::strerror(why));
        return false;
    }
    if (!parse_manifest(hold.manifest_text, manifest_path, hold.manifest, err))
        return false;
    std::vector<std::string> names;
    if (!list_files(hold.fd, names)) {
        set_error(err, dir, 0, "cannot list the study folder: %s", std::strerror(errno));
        return false;
    }
    for (const std::string& n : names)
        if (n != study_manifest_name && !manifest_file(hold.manifest, n)) {
            set_error(err, dir + "/" + n, 0, "not part of this study (written by an earlier "
                      "orvane-prepare); %s", again);
            return false;
        }
    for (const ManifestFile& f : hold.manifest.files) {
        const std::string shown = dir + "/" + f.name;
        if (!std::binary_search(names.begin(), names.end(), f.name)) {
            set_error(err, shown, 0, "missing from this study (%s lists it); %s",
                      manifest_path.c_str(), again);
            return false;
        }
        ManifestFile now;
        if (!describe_file(hold.fd, dir, f.name, now, err))
            return false;
        if (now.size != f.size || now.store != f.store || now.hash != f.hash) {
            set_error(err, shown, 0, "not the file this study was prepared with (its %s "
                      "differs from %s); %s", now.size != f.size ? "size" : "checksum",
                      manifest_path.c_str(), again);
            return false;
        }
    }
    return true;
}

bool study_unchanged(const StudyHold& hold, Error& err)
{
    struct stat now;
    if (::stat(hold.dir.c_str(), &now) != 0 || now.st_dev != hold.dev ||
        now.st_ino != hold.ino) {
        set_error(err, hold.dir, 0, "the study was prepared again while this run read it; "
                  "run again");
        return false;
    }
    return true;
}
