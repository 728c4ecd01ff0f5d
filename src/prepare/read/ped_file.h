// The family file: PED or FAM columns FID IID PAT MAT SEX PHENO, further
// columns ignored. Individuals are known by IID, which must be unique.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/diag/diag.h"

struct PedRecord {
    std::string fid, iid, pat, mat, sex, pheno;
    long line = 0;
    // Where pheno came from when not this line (--pheno FILE): that file
    // and its line, for the messages; empty: the PED.
    std::string pheno_file;
    long pheno_line = 0;
};

// Words added to the message of an IID given twice (earlier, again), or "".
using DuplicateHint = std::function<std::string(const PedRecord&, const PedRecord&)>;

// Reads every record of path in file order; a line whose first field
// begins with "#" is a comment, and a first line whose first two fields
// are FID and IID (any case) is a header. Errors: a line with fewer than six
// columns; an IID given twice (the message names both lines).
bool read_ped(const std::string& path, std::vector<PedRecord>& records, Error& err,
              const DuplicateHint& hint = {});

// Whether a line's fields are a header (FID IID ...).
bool is_ped_header(const std::vector<std::string_view>& fields);

// PAT or MAT naming no one ("0").
bool parent_unknown(const std::string& id);
