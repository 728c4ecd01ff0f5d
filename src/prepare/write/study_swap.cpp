/*
 * Builds a study in a sibling folder and swaps it with the target by rename. begin_study_build
 * checks that the target may be replaced and makes the new folder; the caller fills it, then calls
 * swap_in_study, or abandon_study_build after a failure. The steps share the StudyBuild, whose dir
 * names the folder still to be dealt with: first the new one, after an exchange the old one, and
 * empty when nothing is left to remove. as_shown rewrites messages while dir is set.
 */
#include "prepare/write/study_swap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "store/study_check.h"
#include "store/study_manifest.h"

namespace fs = std::filesystem;

namespace {

// The files orvane-prepare writes, and wrote before it kept a manifest.
constexpr const char* prepare_names[] = {
    "study.txt",   "trios.orv",    "pedigree.txt", "pass.txt",        "regions.txt",
    "weights.txt", "variants.txt", "summary.txt",  "trio_checks.tsv", "tests.txt"};

bool known_name(const std::string& n, const StudyManifest& listed)
{
    // NAME.tmp.PID: the temporary of a killed older run.
    const size_t tmp = n.find(".tmp.");
    // The text before the first ".tmp." is what gets compared: "pass.txt.tmp.123" is accepted
    // because "pass.txt" is a known name.
    const std::string base = tmp == std::string::npos ? n : n.substr(0, tmp);
    for (const char* k : prepare_names)
        if (base == k)
            return true;
    return manifest_file(listed, base) != nullptr;
}

// Whether the existing folder holds only what a preparation writes.
bool replaceable(const std::string& shown, const std::string& target, Error& err)
{
    // Stays empty without a manifest, and then the fixed names alone decide.
    StudyManifest listed;
    std::error_code ec;
    const fs::path manifest = fs::path(target) / study_manifest_name;
    if (fs::is_regular_file(manifest, ec)) {
        std::string text;
        if (FILE* f = std::fopen(manifest.c_str(), "r")) {
            char buf[1 << 14];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                text.append(buf, n);
            std::fclose(f);
        }
        // A manifest that does not parse is no error here; the listing below still decides whether
        // the folder is refused.
        Error ignored;
        parse_manifest(text, manifest.string(), listed, ignored);
    }
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        // A subfolder is refused whatever its name, since the swap ends by deleting the whole old
        // folder.
        if (it->is_directory(ec) || !known_name(n, listed)) {
            set_error(err, shown + "/" + n, 0, "not written by orvane-prepare: --out must be a "
                      "new folder, an empty one or a study folder (the whole folder is "
                      "replaced by the new study)");
            return false;
        }
    }
    // The loop also ends when listing fails, so this check keeps an unreadable folder from passing
    // as an empty one.
    if (ec) {
        set_error(err, shown, 0, "cannot list the folder: %s", ec.message().c_str());
        return false;
    }
    return true;
}

} // namespace

bool begin_study_build(const std::string& out, StudyBuild& b, CreatedDirs& created, Error& err)
{
    std::error_code ec;
    b.shown = out;
    // The size test keeps "/" itself from becoming an empty path.
    while (b.shown.size() > 1 && b.shown.back() == '/')
        b.shown.pop_back();
    const fs::path given(b.shown);
    if (fs::exists(given, ec)) {
        if (!fs::is_directory(given, ec)) {
            set_error(err, b.shown, 0, "cannot create the output folder: not a folder");
            return false;
        }
        // "." or a link cannot be renamed over as given: its real place is.
        b.target = fs::canonical(given, ec).string();
        if (ec) {
            set_error(err, b.shown, 0, "cannot resolve the output folder: %s",
                      ec.message().c_str());
            return false;
        }
        if (!replaceable(b.shown, b.target, err))
            return false;
    } else {
        b.target = fs::absolute(given, ec).lexically_normal().string();
        // Normalising can leave a slash at the end: "/x/a/." becomes "/x/a/", whose parent_path is
        // "/x/a" itself. Without this the target would be created as its own parent, and the new
        // folder would land inside it.
        while (b.target.size() > 1 && b.target.back() == '/')
            b.target.pop_back();
        const std::string parent = fs::path(b.target).parent_path().string();
        if (!make_output_dir(parent, created, err))
            return false;
    }
    // Beside the target, so a plain rename can move it: "/x/a" in process 42 builds in
    // "/x/a.new-42".
    b.dir = b.target + ".new-" + std::to_string(::getpid());
    fs::remove_all(b.dir, ec);  // left by a killed run of the same process id
    if (::mkdir(b.dir.c_str(), 0777) != 0) {
        set_error(err, b.dir, 0, "cannot create the new study folder beside %s: %s",
                  b.shown.c_str(), std::strerror(errno));
        // With dir empty, abandon_study_build removes nothing after this failure.
        b.dir.clear();
        return false;
    }
    return true;
}

bool swap_in_study(StudyBuild& b, std::vector<std::string>& warnings, Error& err)
{
    // Exchanged, both names exist throughout: a run sees one folder or the other.
    if (::renameat2(AT_FDCWD, b.dir.c_str(), AT_FDCWD, b.target.c_str(), RENAME_EXCHANGE) != 0) {
        // Kept because the renames below may overwrite errno.
        const int why = errno;
        if (why == ENOENT) {
            // No earlier study: the new folder takes the name.
            if (::rename(b.dir.c_str(), b.target.c_str()) != 0) {
                set_error(err, b.shown, 0, "cannot put the new study in place: %s",
                          std::strerror(errno));
                return false;
            }
            b.dir.clear();
            return true;
        }
        // These three codes mean that the exchange is not supported here; another code is a real
        // failure and ends the swap with dir still naming the new folder.
        if (why != EINVAL && why != ENOSYS && why != ENOTSUP) {
            set_error(err, b.shown, 0, "cannot put the new study in place: %s",
                      std::strerror(why));
            return false;
        }
        // A file system without the exchange: the old folder steps aside
        // first, and a run in between finds no study rather than a mixed one.
        const std::string old = b.target + ".old-" + std::to_string(::getpid());
        if (::rename(b.target.c_str(), old.c_str()) != 0 ||
            ::rename(b.dir.c_str(), b.target.c_str()) != 0) {
            set_error(err, b.shown, 0, "cannot put the new study in place: %s",
                      std::strerror(errno));
            return false;
        }
        // The old study now has the same role as after an exchange, so the removal below serves
        // both ways.
        b.dir = old;
    }
    // b.dir now holds the old study.
    std::error_code ec;
    fs::remove_all(b.dir, ec);
    if (ec)
        warnings.push_back("cannot remove the earlier study, now " + b.dir + ": " +
                           ec.message());
    // Cleared even if removal failed: the study is in place, and a later abandon_study_build must
    // find nothing to delete.
    b.dir.clear();
    return true;
}

void abandon_study_build(const StudyBuild& b)
{
    std::error_code ec;
    if (!b.dir.empty())
        fs::remove_all(b.dir, ec);
}

std::string as_shown(const StudyBuild& b, const std::string& text)
{
    // An empty name would match at every position, and the loop below would keep inserting without
    // end.
    if (b.dir.empty())
        return text;
    std::string t = text;
    for (size_t at = t.find(b.dir); at != std::string::npos; at = t.find(b.dir, at)) {
        t.replace(at, b.dir.size(), b.shown);
        // Goes on behind the inserted name, so the replacement is not searched again.
        at += b.shown.size();
    }
    return t;
}
