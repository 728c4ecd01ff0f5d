// The report's inputs must come from one run. Every output of orvane --study
// carries its run fingerprint: the table and tests.tsv in their first line,
// the result file and the Mendelian report (whose formats are fixed) in the
// run.txt beside them; trio_checks.tsv has its study's manifest beside it.
// A file without one (the eleven-argument run's) is matched by its columns
// instead (report/run_table.h).
#pragma once
#include "base/diag/diag.h"
#include "report/report_config.h"

// Fails, naming both files and both fingerprints, when two inputs carry
// fingerprints of different runs or of different studies.
bool check_same_run(const ReportConfig& cfg, Error& err);
