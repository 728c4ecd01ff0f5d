// The tab-separated outputs of a study run as the report reads them: the
// fingerprint line and other '#' lines skipped, a header, then each line's
// fields by column name.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "base/diag/diag.h"
#include "base/text/text_lines.h"

struct Columns {
    std::vector<std::string> names;
    int at(const char* name) const
    {
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }
};

inline bool tsv_file_exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Calls row(fields) for each line after the header; false on a read error
// or a line of another width than the header's.
template <class Row>
bool each_row(const std::string& path, Columns& cols, Error& err, Row row)
{
    TextLines in;
    if (!open_lines(in, path, err))
        return false;
    bool ok = true;
    bool head = true;
    while (ok && next_line(in, err)) {
        // The run's fingerprint line comes before the header.
        if (in.fields.empty() || in.fields[0].front() == '#')
            continue;
        if (head) {
            for (std::string_view f : in.fields)
                cols.names.emplace_back(f);
            head = false;
            continue;
        }
        if (in.fields.size() != cols.names.size()) {
            set_error(err, path, in.line, "%zu fields where the header has %zu",
                      in.fields.size(), cols.names.size());
            ok = false;
            break;
        }
        row(in.fields);
    }
    close_lines(in);
    return ok && !err.failed();
}
