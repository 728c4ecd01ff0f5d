// TADA on a study's own counts: per gene (a region of the study with a
// line in the mutation-rates file) and class C of the hyperparameter file
// (a mask of the plan, a column of the rates file):
//   dn.C     the de novo calls of affected offspring in class C (denovo_counts.h)
//   case.C   the copies transmitted to affected offspring, ctrl.C those not
//            transmitted (T_affected, U_affected), summed over the variants
//            test GENE.C.BIN selects, BIN the plan's widest frequency bin:
//            tests.tsv's counts of that test
//   mu_j     the rates file's column C for the gene (mu.frac is not used)
// with N_dn the affected offspring and N_case = N_ctrl = the same trios
// (transmission trios, TADA's convention), external case/control counts
// added to both counts and sizes. mut.rate is written as the sum of mu_j
// over the classes.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "core/tada/tada_bf.h"
#include "run/denovo/denovo_counts.h"
#include "run/denovo/mutation_rates.h"
#include "run/plan/plan_file.h"
#include "run/tada/tada_tables.h"

struct StudyTadaInputs {
    std::vector<TadaClassPrior> classes;
    bool external = false;
    TadaTable external_counts;   // --case-control, in the classes' order
    TadaSizes external_sizes;    // its --n-case, --n-ctrl
};

struct StudyTada {
    TadaTable table;
    TadaSizes sizes;
    std::string text;            // the gene table, as orvane-tada writes it
    int64_t regions_without_rate = 0;
    int64_t external_not_in_study = 0;
    int64_t study_not_external = 0;
};

// data cleaned, its frequencies and the plan's bins set (run/plan/plan_bins.h).
bool study_tada(const RunConfig& cfg, const RunData& data, const PlanFile& plan, const MutationRates& rates,
                const DenovoCounts& counts, const DenovoTrios& trios, const StudyTadaInputs& in, StudyTada& out,
                Error& err);

// The index of the plan's widest frequency bin: the largest bound, else
// (bins of singletons only) the first.
size_t widest_bin(const PlanFile& plan);
