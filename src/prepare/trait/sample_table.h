// Tables of values per individual, as phenotype and covariate files are
// written: a header line "FID IID NAME...", then one line per individual,
// white-space separated; NA or -9 is a missing value.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct SampleTable {
    std::string path;
    std::vector<std::string> names;  // the columns read, in the order asked for
    std::vector<std::string> fid, iid;
    std::vector<long> line;
    // Per row, per column read: the value (NaN when missing) and its text.
    std::vector<std::vector<double>> values;
    std::vector<std::vector<std::string>> text;
};

// Reads path, keeping the columns named in wanted (every column after FID
// and IID when wanted is empty). Errors, each naming file and line: no
// header, a header that does not begin FID IID, a column named twice or not
// there, a line with another number of fields, an IID given twice, a value
// that is not a number.
bool read_sample_table(const std::string& path, const std::vector<std::string>& wanted,
                       SampleTable& table, Error& err);

bool value_missing(const std::string& text);
