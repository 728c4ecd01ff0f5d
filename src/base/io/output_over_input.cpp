#include "base/io/output_over_input.h"

#include <sys/stat.h>

bool outputs_spare_inputs(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs,
                          Error& err)
{
    for (const RunFile& out : outputs) {
        struct stat out_st;
        // A name that does not exist yet replaces nothing; a device or FIFO
        // is written in place, never replaced.
        if (out.path.empty() || ::stat(out.path.c_str(), &out_st) != 0 ||
            !S_ISREG(out_st.st_mode))
            continue;
        for (const RunFile& in : inputs) {
            struct stat in_st;
            if (!in.path.empty() && ::stat(in.path.c_str(), &in_st) == 0 &&
                in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino) {
                set_error(err, out.path, 0, "this %s would replace the %s %s, an input of the run",
                          out.what.c_str(), in.what.c_str(), in.path.c_str());
                return false;
            }
        }
    }
    return true;
}
