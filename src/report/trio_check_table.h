// trio_checks.tsv of orvane-prepare: per trio the Mendelian error rate,
// each parent's IBS0 share and the calls made from them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct TrioCheckRow {
    std::string fid, offspring, father, mother;
    int64_t errors = 0, called = 0;
    double error_rate = 0;             // NaN for NA
    double ibs0_father = 0, ibs0_mother = 0;
    std::string father_ok, mother_ok, sex_ok, status;
};

bool read_trio_checks(const std::string& path, std::vector<TrioCheckRow>& rows, Error& err);
