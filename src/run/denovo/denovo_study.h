// The de novo half of orvane --study: DIR/denovo.tsv and the offspring of
// the study's trios read with the mutation rates (and the TADA priors and
// external counts) before any output is written; then, once the trios are
// cleaned and the plan's bins set, the per-gene and per-class enrichment
// and the TADA table, held as text until the run's other outputs are done.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "run/denovo/denovo_calls.h"
#include "run/denovo/denovo_counts.h"
#include "run/denovo/mutation_rates.h"
#include "run/denovo/study_tada.h"
#include "run/plan/plan_file.h"
#include "run/table/variant_table.h"
#include "store/store_reader.h"

struct DenovoInputs {
    std::vector<DenovoCall> calls;
    DenovoTrios trios;
    MutationRates rates;
    bool tada = false;
    StudyTadaInputs tada_in;
};

// store: the study store when the trios come from one (its members name
// the offspring), else null and the text trio file is read for them.
bool read_denovo_inputs(const RunConfig& cfg, const RunData& data, const StoreFile* store, DenovoInputs& in,
                        Error& err);

struct DenovoOutputs {
    std::string genes, classes, offspring, tada;  // the files' text, fingerprint first
    std::string summary;               // lines for standard output
};

bool denovo_results(const RunConfig& cfg, const RunData& data, const PlanFile& plan, const VariantTable& variants,
                    const DenovoInputs& in, DenovoOutputs& out, Error& err);
