// The family file: PED or FAM columns FID IID PAT MAT SEX PHENO, further
// columns ignored. Individuals are known by IID, which must be unique.
#pragma once
#include <string>
#include <vector>

#include "input/diag.h"

struct PedRecord {
    std::string fid, iid, pat, mat, sex, pheno;
    long line = 0;
};

// Reads every record of path in file order. Errors: a line with fewer than
// six columns; an IID given twice (the message names both lines).
bool read_ped(const std::string& path, std::vector<PedRecord>& records, Error& err);

// PAT or MAT naming no one ("0").
bool parent_unknown(const std::string& id);
