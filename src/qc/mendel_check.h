// Reads the trio genotype file once, classifying every trio at every variant
// as it goes (missing, Mendelian-inconsistent or a valid code triple), and
// writes the Mendelian error report from the per-variant counts.
#pragma once
#include <string>

#include "input/diag.h"
#include "input/output_file.h"
#include "input/run_data.h"

// Preconditions: data.n, data.nall set; data.trio_state holds n * nall bytes.
// Fills trio_state, pheno, complete_trios, mend_errors and parent_alleles. plain reads with
// the per-token reference loop instead of the vector lanes (same result).
bool check_mendel(const std::string& pedigree_path, RunData& data, Error& err,
                  bool plain = false);

// Sets mend[q] to the error rate of each variant and writes one report line
// per variant.
bool write_mendel_report(const std::string& report_path, RunData& data, Error& err);

// The same lines into an open output, which the caller finishes and names.
bool write_mendel_report(OutputFile& out, RunData& data, Error& err);
