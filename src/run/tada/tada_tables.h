// The two inputs of orvane-tada: the hyperparameter file (one line per class
// of variants) and the count table (per gene its mutation rate and, per
// class C, the columns dn.C, case.C and ctrl.C), comma- or tab-separated,
// quoted fields allowed, as TADA's own tables are written.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "core/tada/tada_bf.h"

// The header of the hyperparameter file, in this order or any other.
inline constexpr const char* tada_hyper_columns[] = {
    "class", "mu.frac", "gamma.mean.dn", "beta.dn", "gamma.mean.CC", "beta.CC", "rho1", "nu1", "rho0", "nu0"};

struct TadaTable {
    std::vector<std::string> genes;
    std::vector<double> mut_rate;
    std::vector<TadaCounts> counts;   // gene-major: counts[gene * classes + class]
    std::vector<long> line;           // each gene's line in the file, for messages
    // Per gene and class its own rate mu_j (gene-major, as counts), in place
    // of mut.rate x mu.frac; empty: mut.rate x mu.frac.
    std::vector<double> class_rate;
};

bool read_tada_hyper(const std::string& path, std::vector<TadaClassPrior>& classes, Error& err);

// Reads the genes of path; columns other than Gene, mut.rate and the
// classes' are ignored. A count above 0 where its size is 0 is refused.
bool read_tada_counts(const std::string& path, const std::vector<TadaClassPrior>& classes,
                      const TadaSizes& sizes, TadaTable& table, Error& err);

// External case/control counts: columns Gene and, per class C, case.C and
// ctrl.C (others ignored); the rates and de novo counts are left 0.
bool read_tada_case_control(const std::string& path, const std::vector<TadaClassPrior>& classes,
                            const TadaSizes& sizes, TadaTable& table, Error& err);
