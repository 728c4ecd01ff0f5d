// The Mendelian error report: per variant
// "For marker Q there are K (RATE) mendel errors".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct MendelRate {
    int32_t marker = 0;
    long long errors = 0;
    double rate = 0;
};

bool read_mendel_report(const std::string& path, std::vector<MendelRate>& rates, Error& err);
