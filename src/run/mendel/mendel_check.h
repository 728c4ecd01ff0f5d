// Reads the trio genotype file once, classifying every trio at every variant
// as it goes (missing, Mendelian-inconsistent or a valid code triple), and
// writes the Mendelian error report from the per-variant counts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/data/run_data.h"
#include "base/text/token_reader.h"

// Preconditions: data.n, data.nall, col_lo, col_hi set; data.trio_state
// null or holding n * n_cols() bytes. Fills the carrier lists of the kept
// columns, trio_state when allocated, pheno, complete_trios, mend_errors and
// parent_alleles. plain reads with the per-token reference loop instead of
// the vector lanes (same result).
bool check_mendel(const std::string& pedigree_path, RunData& data, Error& err,
                  bool plain = false);

// The per-variant counts that reading trios adds to (n_variants entries each).
// carriers, when given, collects the trios' entries in the kept columns.
struct TrioCounts {
    int32_t* complete;
    int32_t* errors;
    int32_t* parent_alleles;
    CarrierPart* carriers = nullptr;
};

// What one reader of trios needs for itself: one trio's codes, and its
// classified row unless it goes straight into a dense matrix of every column.
struct TrioScratch {
    std::vector<int32_t> codes;   // 3 * n_variants + 1
    std::vector<uint8_t> row;     // n_variants, or empty when rows go into trio_state
    explicit TrioScratch(const RunData& data);
};

// The step check_mendel takes over the whole file, and the threaded reader
// over each part of it: reads trios first to last - 1 (0-based) from r,
// which stands at the start of trio `first`, classifies each (at every
// variant), puts its kept columns into its row of data.trio_state (when
// allocated) and its phenotype into data.pheno, and adds to counts (and
// counts.carriers). Touches no other trio's row.
bool check_trios(TokenReader& r, RunData& data, int32_t first, int32_t last,
                 TrioScratch& scratch, const TrioCounts& counts, bool plain, Error& err);

// Sets mend[q] to the error rate of each variant.
void set_mendel_rates(RunData& data);

// set_mendel_rates, then one report line per variant.
bool write_mendel_report(const std::string& report_path, RunData& data, Error& err);

// The same lines into an open output, which the caller finishes and names.
bool write_mendel_report(OutputFile& out, RunData& data, Error& err);

// The report lines of variants q_lo to q_hi - 1 (0-based), as
// write_mendel_report writes them (the rates already set), appended to out.
void append_mendel_lines(const RunData& data, size_t q_lo, size_t q_hi, std::string& out);
// How many lines the writers format before they write them.
constexpr size_t mendel_lines_at_once = 4096;
