/*
 * Searches the PATH folders in order for an executable, and runs command lines through /bin/sh by
 * way of run_program.
 */
#include "prepare/study_tools.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::string find_tool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
        size_t colon = dirs.find(':', from);
        if (colon == std::string::npos)
            colon = dirs.size();
        const std::string candidate = dirs.substr(from, colon - from) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        // The last entry has no colon: colon is then size(), and from becomes size() + 1, which
        // ends the loop.
        from = colon + 1;
    }
    return {};
}

ProgramResult shell(const std::string& command, const std::string& dir)
{
    return run_program("/bin/sh", {"-c", command}, dir);
}
