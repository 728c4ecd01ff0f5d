// The command line of orvane-prepare, parsed and checked in one place.
#pragma once
#include <string>
#include <vector>

#include <vector>

#include "base/diag/diag.h"
#include "prepare/denovo/denovo_record.h"
#include "prepare/masks/anno_files.h"
#include "prepare/read/chrom_kind.h"
#include "prepare/variants/study_variants.h"
#include "prepare/trait/trait_type.h"

struct PrepareConfig {
    std::string vcf;    // --vcf FILE
    std::string bfile;  // --bfile PREFIX
    std::string ped;
    std::string genes;
    std::string mask;   // empty: every variant eligible
    // A many-test study: the three files in place of --genes and --mask.
    std::string anno_file, set_list, mask_def;
    std::string aaf_bins_text;
    std::vector<AafBin> aaf_bins;  // parsed; default one bin, 0.01
    std::string out;
    CountMode count = CountMode::alt;
    TraitMode trait = TraitMode::auto_detect;
    GenomeBuild build = GenomeBuild::grch38;  // where X's PARs lie
    bool text = false;  // --text: pedigree.txt in place of the store
    int threads = 0;  // 0 given: the CPUs available, once parsed
    // Trio checks.
    double max_trio_error = -1;  // --max-trio-error; below 0: keep every trio
    bool drop_failed_trios = false;
    double ibs0_maf = 0.05;
    // The offspring trait from a table, and covariates to adjust it for.
    std::string pheno, pheno_name;
    std::string covar;
    std::vector<std::string> covar_names;  // empty: every column
    // De novo candidates (DIR/denovo.tsv): --denovo-calls, --dnm-tag,
    // --min-dnm, --dnm-rule and the reads rule's thresholds, --denovo FILE.
    DenovoSettings denovo;
};

enum class PrepareParse { run, help, version, error };

PrepareParse parse_prepare_args(int argc, char** argv, PrepareConfig& cfg, Error& err);

const char* prepare_usage();
