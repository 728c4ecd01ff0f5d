// The output folder: every file is written under a temporary name (see
// base/io/output_file.h), and all are renamed only when all are complete, so
// a failed run leaves no half-made inputs and an earlier run's files as
// they were.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "base/io/output_dir.h"
#include "base/io/output_file.h"
#include "prepare/genes/gene_regions.h"

// Finishes every file and, only once all are complete (and no error is
// set), puts each under its final name; otherwise discards them all.
bool commit_outputs(const std::vector<OutputFile*>& files, Error& err);

// "name first last" per region.
bool write_region_file(OutputFile& f, const std::vector<GeneRegion>& regions, Error& err);
