/*
 * Commits a group of output files in two passes, finishing them all before renaming them, and
 * writes gene regions as lines of text.
 */
#include "prepare/write/study_output.h"

bool commit_outputs(const std::vector<OutputFile*>& files, Error& err)
{
    // An error set earlier skips both passes and leads straight to discarding.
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
    // No regions give an empty file.
    return write_output_bytes(f, text.data(), text.size(), err);
}
