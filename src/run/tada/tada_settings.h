// The command line of orvane-tada, parsed into one struct and checked in
// one place.
#pragma once
#include <string>

#include "base/diag/diag.h"
#include "core/tada/tada_bf.h"

struct TadaSettings {
    std::string counts_path;
    std::string hyper_path;
    std::string out_path;
    TadaSizes sizes;
    double pi0 = 0.94;   // the share of genes without risk (He et al. 2013)
};

enum class TadaParse { run, help, version, error };

TadaParse parse_tada_args(int argc, char** argv, TadaSettings& s, Error& err);
const char* tada_usage();
