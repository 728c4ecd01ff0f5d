// Reads the trio genotype file once, classifying every trio at every variant
// as it goes (missing, Mendelian-inconsistent or a valid code triple), and
// writes the Mendelian error report from the per-variant counts.
#pragma once
#include <cstdint>
#include <string>

#include "input/diag.h"
#include "input/output_file.h"
#include "input/run_data.h"
#include "input/token_reader.h"

// Preconditions: data.n, data.nall set; data.trio_state holds n * nall bytes.
// Fills trio_state, pheno, complete_trios, mend_errors and parent_alleles. plain reads with
// the per-token reference loop instead of the vector lanes (same result).
bool check_mendel(const std::string& pedigree_path, RunData& data, Error& err,
                  bool plain = false);

// The per-variant counts that reading trios adds to (nall entries each).
struct TrioCounts {
    int32_t* complete;
    int32_t* errors;
    int32_t* parent_alleles;
};

// The step check_mendel takes over the whole file, and the threaded reader
// over each part of it: reads trios first to last - 1 (0-based) from r,
// which stands at the start of trio `first`, classifies each into its row of
// data.trio_state and its phenotype into data.pheno, and adds to counts.
// codes is scratch of 3 * nall + 1 entries. Touches no other trio's row.
bool check_trios(TokenReader& r, RunData& data, int32_t first, int32_t last, int32_t* codes,
                 const TrioCounts& counts, bool plain, Error& err);

// Sets mend[q] to the error rate of each variant and writes one report line
// per variant.
bool write_mendel_report(const std::string& report_path, RunData& data, Error& err);

// The same lines into an open output, which the caller finishes and names.
bool write_mendel_report(OutputFile& out, RunData& data, Error& err);
