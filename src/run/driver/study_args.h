// The front end for a folder that orvane-prepare made:
//   orvane --study DIR --out OUTDIR [--n-perm N] [--maf F] [--mendel F]
//          [--statistic vc|burden] [--min-variants K] [run options]
// is translated into the eleven-argument form and nothing else: DIR's store
// (trios.orv, else pedigree.txt), pass.txt, regions.txt and weights.txt,
// OUTDIR/result_ and OUTDIR/mendel_ as prefixes, with --pvalues on. The run
// options (--threads, --plain, --shard) pass through unchanged.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "base/io/output_dir.h"
#include "store/study_check.h"

// The defaults, shown in --help and justified in the README.
constexpr const char* study_default_n_perm = "10000";
constexpr const char* study_default_maf = "0.01";
constexpr const char* study_default_mendel = "0.05";
constexpr const char* study_default_min_variants = "2";
constexpr const char* study_default_flip_unit = "family";

// --flip-unit: family or trio (sets families).
bool parse_flip_unit(const std::string& s, bool& families);

// Whether the command line uses the front end (--study among the options).
bool is_study_form(int argc, char** argv);

// The eleven-argument command line (argv[0] first). Creates OUTDIR (and its
// parents) when missing, noting them in plan->created. False with err set on a bad or missing option.
// With DIR/tests.txt (a plan of many tests), --statistic takes a list of vc,
// burden and skato (default all three) and plan gets the plan, OUTDIR/tests.tsv
// and the statistics; plan->path stays empty otherwise.
// Without DIR/tests.txt and without a single --statistic (vc or burden),
// every_variant is set: the plan of one mask of all variants and one bin,
// the --maf bound (bin_name as written), with the statistics of the list
// (default vc, burden and skato).
struct StudyPlanArgs {
    std::string path, out;
    uint32_t stats = 0;
    bool every_variant = false;
    std::string bin_name;
    // The folders made for OUTDIR, which a failed run removes again.
    CreatedDirs created;
};
// With form, the folder is checked against its manifest first (and held,
// see studydir/study_check.h).
// De novo counts and TADA (--mutation-rates, --tada, --case-control with
// --n-case and --n-ctrl, --pi0): the files, DIR/denovo.tsv and the outputs
// OUTDIR/denovo_genes.tsv, denovo_classes.tsv and tada.tsv; checked here.
struct StudyDenovoArgs {
    std::string calls, rates, tada, case_control;
    double n_case = 0, n_ctrl = 0;
    double pi0 = 0.94;
    std::string genes_out, classes_out, offspring_out, tada_out;
};
struct StudyForm {
    StudyHold hold;
    std::string out;  // OUTDIR
    StudyDenovoArgs denovo;
};
bool translate_study_args(int argc, char** argv, std::vector<std::string>& out, Error& err,
                          StudyPlanArgs* plan = nullptr, StudyForm* form = nullptr);

// The front end's part of --help.
std::string study_usage_text();
