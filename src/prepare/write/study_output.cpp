#include "prepare/write/study_output.h"

#include <filesystem>

bool make_output_dir(const std::string& dir, CreatedDirs& created, Error& err)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The missing folders on the way, outermost first.
    std::vector<std::string> missing;
    fs::path start = fs::path(dir).lexically_normal();
    if (start.has_parent_path() && start.filename().empty())
        start = start.parent_path();  // "out/" is "out"
    for (fs::path p = start; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.insert(missing.begin(), p.string());
        if (p == p.parent_path())
            break;
    }
    ec.clear();
    for (const std::string& m : missing) {
        if (!fs::create_directory(m, ec) || ec)
            break;
        created.paths.push_back(m);
    }
    if (ec || !std::filesystem::is_directory(dir)) {
        set_error(err, dir, 0, "cannot create the output folder: %s",
                  ec ? ec.message().c_str() : "not a folder");
        return false;
    }
    return true;
}

void remove_created_dirs(const CreatedDirs& created)
{
    for (auto it = created.paths.rbegin(); it != created.paths.rend(); ++it) {
        std::error_code ec;
        std::filesystem::remove(*it, ec);  // only an empty folder goes
    }
}

bool commit_outputs(const std::vector<OutputFile*>& files, Error& err)
{
    bool ok = !err.failed();
    for (OutputFile* f : files)
        ok = ok && finish_output(*f, err);
    for (OutputFile* f : files)
        ok = ok && rename_output(*f, err);
    if (!ok)
        for (OutputFile* f : files)
            discard_output(*f);
    return ok;
}

bool write_region_file(OutputFile& f, const std::vector<GeneRegion>& regions, Error& err)
{
    std::string text;
    for (const GeneRegion& r : regions) {
        text += r.name;
        text += ' ';
        text += std::to_string(r.first);
        text += ' ';
        text += std::to_string(r.last);
        text += '\n';
    }
    return write_output_bytes(f, text.data(), text.size(), err);
}
