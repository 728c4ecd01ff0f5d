// The Mendelian error report with its lines formatted on several threads:
// a round of consecutive pieces at a time, one piece a thread, written in
// variant order, so the file is write_mendel_report's bytes on any thread
// count and no more than a round of lines waits in memory.
#pragma once
#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/data/run_data.h"

// set_mendel_rates, then the report lines into out (threads <= 1 is
// write_mendel_report itself).
bool write_mendel_report_threaded(OutputFile& out, RunData& data, int threads, Error& err);
