// The command line of orvane-report, parsed into one struct and checked in
// one place.
#pragma once
#include <string>

#include "base/diag/diag.h"

struct ReportConfig {
    std::string result_path;     // empty: none (a report of a tests.tsv alone)
    std::string tests_path;      // --tests, or a run folder's tests.tsv; empty: none
    std::string mendel_path;     // empty: no Mendelian section
    std::string variants_path;   // empty: regions in file order
    std::string table_path;      // --table: the run's per-region table; empty: none
    std::string out_path = "report.html";
    bool mendel_cutoff_given = false;
    double mendel_cutoff = 0;
    std::string trio_checks_path;    // empty: no trio section
    std::string summary_path;        // --summary: prepare's summary.txt; empty: none
    double trio_error_cutoff = -1;   // below 0: none drawn
};

enum class ReportParse { run, help, version, error };

ReportParse parse_report_command_line(int argc, char** argv, ReportConfig& cfg, Error& err);

const char* report_usage_text();
