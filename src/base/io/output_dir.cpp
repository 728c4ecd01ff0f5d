#include "base/io/output_dir.h"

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
        // false without an error: another process (a parallel shard) made
        // it meanwhile, which is as good.
        if (fs::create_directory(m, ec))
            created.paths.push_back(m);
        if (ec)
            break;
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

