// The converted command line: what the user asked for, checked once by the
// driver and read by every later phase.
#pragma once
#include <cstdint>
#include <string>

#include "core/data/shard_spec.h"

struct StudyHold;

// The phenotype centre: sum, 0.05 when the phenotypes sum to n exactly,
// else their mean; mean, their mean unless every phenotype is 1 (an
// affected-only design, the one the 0.05 rule is for), then 0.05.
enum class CentreRule { sum, mean };

struct RunConfig {
    std::string pedigree_path;
    std::string pass_path;
    std::string region_path;
    std::string weight_path;
    std::string result_prefix;
    std::string mendel_prefix;
    int32_t n_perm = 0;
    float maf_cutoff = 0.0f;
    float mendel_cutoff = 0.0f;
    int32_t ro = 0;            // ro: which statistic, 0 variance-component, 1 burden (argument 10)
    int32_t min_variants = 0;
    bool plain = false;        // use the reference loops instead of the fast paths
    ShardSpec shard;           // --shard K/N: test part K of N of the regions
    bool pvalues = false;      // three p-value columns after the seven of a result line
    int32_t threads = 1;
    std::string table_path;    // --table FILE: one line per region; empty: none
    std::string variants_path; // --variants FILE: positions for the table
    // orvane --study DIR with DIR/tests.txt: the plan, OUTDIR/tests.tsv in
    // place of the result file, and its statistics (bits of run/plan/plan_tests.h).
    std::string plan_path;
    std::string plan_out;
    uint32_t plan_stats = 0;
    // orvane --study DIR without DIR/tests.txt and without a single
    // --statistic: the plan of one mask of every variant and one bin, the
    // frequency bound, named as written (run/plan/default_plan.h).
    bool plan_every_variant = false;
    std::string plan_bin_name;
    // orvane --study: the folder as checked against its manifest, which the
    // run checks is still in place once it has read its inputs, and the run
    // fingerprint line its table and tests.tsv begin with (none: empty).
    const StudyHold* study = nullptr;
    std::string fingerprint_line;
    // Families (--flip-unit): a resample flips each family of a study store
    // with one sign and counts its parents once in the frequencies; else
    // each trio on its own. The study form's default is family.
    bool flip_families = false;
    // Transmission counts: --variant-table FILE, a line per variant a tested
    // region selects (every variant with --variant-table-all); --lovo K with
    // --lovo-table FILE, the K best regions or tests again, each with one
    // variant left out.
    std::string variant_table_path;
    bool variant_table_all = false;
    int32_t lovo = 0;
    std::string lovo_path;
    // Exact p-values and the centre (--exact-max K, --centre RULE): tests of
    // at most exact_max informative trios are enumerated.
    int32_t exact_max = 20;
    CentreRule centre = CentreRule::sum;
    // De novo calls (orvane --study --mutation-rates, --tada, --case-control;
    // run/denovo): DIR/denovo.tsv, the rates, the TADA priors, external
    // case/control counts with their sizes, pi0, and the three outputs.
    // An empty mutation_rates_path: none of it.
    std::string denovo_calls_path;
    std::string mutation_rates_path;
    std::string tada_hyper_path;
    std::string case_control_path;
    double cc_n_case = 0, cc_n_ctrl = 0;
    double tada_pi0 = 0.94;
    std::string denovo_genes_out, denovo_classes_out, denovo_offspring_out, tada_out;
    // Adaptive resampling of a plan run (--adaptive, --n-perm-min,
    // --n-perm-max, --stop-hits): stages of doubling size on the counter-
    // based signs, a test stopping at its hits-th exceedance or at n_max.
    struct Adaptive {
        bool on = false;
        int64_t n_min = 1000;
        int64_t n_max = 100000000;
        int64_t hits = 100;
        bool given = false;  // one of the three counts was given
    } adaptive;
};

// Whether the run is a plan of many tests (OUTDIR/tests.tsv).
inline bool is_plan_run(const RunConfig& cfg)
{
    return !cfg.plan_path.empty() || cfg.plan_every_variant;
}
