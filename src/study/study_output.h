// The output folder: every file is written under a temporary name
// (NAME.partial) and all are renamed only when all are complete, so a
// failed run leaves no half-made inputs.
#pragma once
#include <string>
#include <vector>

#include "input/diag.h"
#include "input/output_file.h"
#include "study/code_store.h"
#include "study/gene_regions.h"
#include "study/trio_plan.h"

struct StudyOutput {
    std::string dir;
    std::vector<std::string> names;  // final names, in the order opened
    bool committed = false;
};

// Creates dir (and its parents) if missing.
bool make_output_dir(StudyOutput& o, const std::string& dir, Error& err);

// Opens DIR/name.partial for writing.
bool open_partial(StudyOutput& o, const std::string& name, OutputFile& f, Error& err);

// Renames every partial file to its final name.
bool commit_output(StudyOutput& o, Error& err);

// Removes the partial files of a run that failed (nothing once committed).
void discard_output(const StudyOutput& o);

// Three lines per trio (offspring, father, mother): the leading columns,
// then " C" per variant, C = 0, 1, 2 or 9.
bool write_trio_file(OutputFile& f, const TrioPlan& plan, const CodeStore& store, Error& err);

// "name first last" per region.
bool write_region_file(OutputFile& f, const std::vector<GeneRegion>& regions, Error& err);
