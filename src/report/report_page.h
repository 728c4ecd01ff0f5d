// The HTML page: everything read and computed, laid out as one
// self-contained document (inline CSS and SVG, no script, nothing loaded).
#pragma once
#include <string>
#include <vector>

#include "report/counts_page.h"
#include "report/denovo_page.h"
#include "report/genome_layout.h"
#include "report/mendel_rates.h"
#include "report/report_config.h"
#include "report/result_table.h"
#include "report/run_table.h"
#include "report/run_settings.h"
#include "report/study_summary.h"
#include "report/tests_table.h"
#include "report/trio_check_table.h"
#include "run/table/variant_table.h"

struct ReportData {
    ReportConfig cfg;
    std::vector<ResultRow> rows;
    NamedSettings result_settings;      // from the result file's name
    // Both leave out the rows whose statistic is undefined.
    double lambda_scaled = 0;           // NaN when no p_scaled is defined
    double lambda_kurtosis = 0;
    bool has_table = false;             // --table
    std::vector<TableEntry> table;
    std::vector<size_t> entry_of;       // per result row, its table entry
    bool has_variants = false;          // --variants: every variant's position
    VariantTable variants;              // from --variants, else from the table
    bool has_positions = false;         // the regions are laid out along the genome
    std::string positions_source;       // how, as HTML
    GenomeLayout layout;
    bool has_mendel = false;
    std::vector<MendelRate> mendel;
    double mendel_cutoff = 0;
    std::string mendel_cutoff_source;   // how the cut-off was chosen, as HTML
    bool has_tests = false;             // a tests.tsv of a run of many tests
    TestsTable tests;
    CountsData counts;                  // the count columns, variants.tsv, lovo.tsv
    DenovoReport denovo;                // the de novo files beside tests.tsv
    double lambda_acat = 0;             // NaN when no p_acat is defined
    double lambda_minp = 0;
    bool has_trio_checks = false;
    std::vector<TrioCheckRow> trios;
    bool has_summary = false;           // --summary
    StudySummary study;
};

// A result file was given (else the page is of a tests.tsv alone).
inline bool has_result(const ReportData& d)
{
    return !d.cfg.result_path.empty();
}

constexpr size_t top_regions = 20;
constexpr size_t listed_mendel_variants = 100;
constexpr size_t listed_skipped_regions = 100;

std::string render_report_page(const ReportData& d);
