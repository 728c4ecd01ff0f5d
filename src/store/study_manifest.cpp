#include "store/study_manifest.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include "base/io/output_file.h"
#include "store/store_format.h"

namespace {

constexpr const char* manifest_title =
    "# orvane study manifest: the files of this study and the settings that made them\n";

bool parse_hex(const std::string& s, uint64_t& v)
{
    if (s.size() != 16 || s.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    v = std::strtoull(s.c_str(), nullptr, 16);
    return true;
}

bool parse_size(const std::string& s, uint64_t& v)
{
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    v = std::strtoull(s.c_str(), nullptr, 10);
    return true;
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        const size_t j = line.find(' ', i);
        w.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    return w;
}

} // namespace

std::string format_manifest(const StudyManifest& m)
{
    std::string t = manifest_title;
    for (const auto& [k, v] : m.settings)
        t += k + ' ' + v + '\n';
    char hex[17];
    for (const ManifestFile& f : m.files) {
        std::snprintf(hex, sizeof hex, "%016" PRIx64, f.hash);
        t += "file " + f.name + ' ' + std::to_string(f.size) + (f.store ? " store " : " xxh3 ") +
             hex + '\n';
    }
    return t;
}

bool parse_manifest(const std::string& text, const std::string& path, StudyManifest& m,
                    Error& err)
{
    m = StudyManifest{};
    if (text.rfind("# orvane study manifest", 0) != 0) {
        set_error(err, path, 1, "not a study manifest of orvane-prepare; prepare the study again");
        return false;
    }
    long number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> w = words(line);
        bool ok = w.size() >= 2;
        if (ok && w[0] == "file") {
            ManifestFile f;
            ok = w.size() == 5 && !w[1].empty() && w[1].find('/') == std::string::npos &&
                 parse_size(w[2], f.size) && (w[3] == "xxh3" || w[3] == "store") &&
                 parse_hex(w[4], f.hash) && !manifest_file(m, w[1]);
            f.name = w[1];
            f.store = w[3] == "store";
            if (ok)
                m.files.push_back(f);
        } else if (ok) {
            m.settings.emplace_back(w[0], line.substr(w[0].size() + 1));
        }
        if (!ok) {
            set_error(err, path, number, "not a line of a study manifest; prepare the study "
                                         "again");
            return false;
        }
    }
    return true;
}

std::string manifest_setting(const StudyManifest& m, const std::string& key)
{
    for (const auto& [k, v] : m.settings)
        if (k == key)
            return v;
    return {};
}

const ManifestFile* manifest_file(const StudyManifest& m, const std::string& name)
{
    for (const ManifestFile& f : m.files)
        if (f.name == name)
            return &f;
    return nullptr;
}

bool describe_file(int dirfd, const std::string& dir, const std::string& name,
                   ManifestFile& entry, Error& err)
{
    const std::string shown = dir + "/" + name;
    // A symbolic link is followed (workflow engines stage a folder's files
    // as links); what it names must be a regular file.
    const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        set_error(err, shown, 0, "cannot read: %s",
                  fd < 0 ? std::strerror(errno) : "not a regular file");
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    entry = ManifestFile{};
    entry.name = name;
    entry.size = static_cast<uint64_t>(st.st_size);
    // A store's header checksum closes its header, whose size it gives
    // (every version keeps the size at byte 12); the reader checks the rest.
    unsigned char head[16];
    uint32_t header_size = 0;
    if (::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
        has_store_magic(head, sizeof head)) {
        std::memcpy(&header_size, head + 12, 4);
        entry.store = true;
        if (header_size < sizeof head + 8 || header_size > entry.size ||
            ::pread(fd, &entry.hash, 8, header_size - 8) != 8)
            entry.hash = 0;  // no header: the store reader names the fault
        ::close(fd);
        return true;
    }
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    std::vector<char> buf(size_t{1} << 20);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            set_error(err, shown, 0, "read failed: %s", std::strerror(errno));
            ok = false;
        }
        if (n <= 0)
            break;
        XXH3_64bits_update(state, buf.data(), static_cast<size_t>(n));
    }
    entry.hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    ::close(fd);
    return ok;
}

bool write_study_manifest(const std::string& dir, StudyManifest m,
                          const std::vector<std::string>& names, Error& err)
{
    const int dirfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) {
        set_error(err, dir, 0, "cannot open the study folder: %s", std::strerror(errno));
        return false;
    }
    bool ok = true;
    for (const std::string& n : names) {
        ManifestFile f;
        ok = ok && describe_file(dirfd, dir, n, f, err);
        m.files.push_back(f);
    }
    ::close(dirfd);
    if (!ok)
        return false;
    const std::string text = format_manifest(m);
    OutputFile out;
    return open_output(out, dir + "/" + study_manifest_name, err) &&
           write_output_bytes(out, text.data(), text.size(), err) && close_output(out, err);
}
