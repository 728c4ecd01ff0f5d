// The transmission counts on the page of a run of many tests: from the
// count columns of tests.tsv, and from variants.tsv and lovo.tsv when the
// run wrote them beside it. The top table's driving test gets its T/U
// (affected, and unaffected when there are any), odds ratio with interval
// and direction, a region's variants open under its name, its LOVO lines
// are linked; a section puts the affected offspring's T/U beside the
// unaffected siblings' for each test of the plan (the negative control;
// a synonymous mask, when the plan has one, the second).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct TuSums {
    int64_t t = 0, u = 0, t_affected = 0, u_affected = 0, t_unaffected = 0, u_unaffected = 0;
};

struct CountsData {
    bool has_counts = false;  // tests.tsv has the count columns
    bool binary = false;      // they hold affected and unaffected counts
    // Per test line "REGION.MASK.BIN statistic": its counts and odds-ratio text.
    struct TestCounts {
        TuSums tu;
        std::string or_tu, or_lo, or_hi, score;
    };
    std::map<std::string, TestCounts> tests;
    // Per MASK.BIN: the sums over the regions' tested tests (once per test).
    std::vector<std::pair<std::string, TuSums>> per_test;
    // variants.tsv lines by region (each region that selects the variant):
    // the cells of the small table.
    bool has_variants = false;
    std::map<std::string, std::vector<std::string>> variant_rows;
    // lovo.tsv rows by region, and the page's LOVO table.
    bool has_lovo = false;
    std::map<std::string, std::vector<std::string>> lovo_rows;
};

// From tests.tsv (its count columns, when there) and the variants.tsv and
// lovo.tsv in its folder, when there; of variants.tsv only the variants of
// the regions named in shown.
bool read_counts_data(const std::string& tests_path, const std::vector<std::string>& shown,
                      CountsData& d, Error& err);

// The top table's header cells and a region's cells for its driving test
// (best_test, best_statistic).
std::string counts_header_cells(const CountsData& d);
std::string counts_cells(const CountsData& d, const std::string& best_test,
                         const std::string& best_statistic);

// The same from the count columns of the run's per-region table (the
// fields of run_table.h's table_count_columns; empty: none).
std::string table_counts_header(bool binary);
std::string table_counts_cells(const std::vector<std::string>& fields, bool binary);

// The region's name cell: its variants in a <details> when there are any,
// and a link to its LOVO lines.
std::string region_name_cell(const CountsData& d, const std::string& region,
                             const std::string& escaped_name);

std::string controls_section(const CountsData& d);
std::string lovo_section(const CountsData& d);
