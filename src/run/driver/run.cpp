#include "base/version/version.h"
#include "run/driver/run.h"

#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_rng.h>

#include "run/adaptive/adaptive_run.h"

#include "base/io/temp_cleanup.h"
#include "run/counts/lovo.h"
#include "run/counts/variant_output.h"
#include "run/counts/variant_regions.h"
#include "run/denovo/denovo_study.h"
#include "run/driver/banner.h"
#include "run/driver/config.h"
#include "run/driver/study_args.h"
#include "base/text/line_count.h"
#include "base/io/output_file.h"
#include "base/io/output_over_input.h"
#include "run/input/read_regions.h"
#include "run/input/read_values.h"
#include "core/data/run_data.h"
#include "base/cpu/cpu.h"
#include "run/mendel/line_index.h"
#include "run/mendel/mendel_report_threaded.h"
#include "run/mendel/mendel_threaded.h"
#include "base/threads/task_threads.h"
#include "run/plan/default_plan.h"
#include "run/plan/plan_bins.h"
#include "run/plan/plan_file.h"
#include "run/plan/plan_tests.h"
#include "run/mendel/mendel_check.h"
#include "core/region/assemble.h"
#include "core/region/centred_zero.h"
#include "core/region/parent_freq.h"
#include "core/region/region_plan.h"
#include "run/schedule/progress_line.h"
#include "run/schedule/region_tests.h"
#include "run/schedule/run_threads.h"
#include "run/shard/part_name.h"
#include "run/shard/partition.h"
#include "store/store_load.h"
#include "store/store_reader.h"
#include "run/table/region_table.h"
#include "run/fingerprint/run_fingerprint.h"
#include "store/study_check.h"

namespace {

constexpr int exit_failure = 2;

struct RngDeleter {
    void operator()(gsl_rng* r) const { gsl_rng_free(r); }
};
using RngPtr = std::unique_ptr<gsl_rng, RngDeleter>;

// An unknown GSL_RNG_TYPE would make the library abort with a long list;
// refuse it here with one line instead.
bool check_rng_type(Error& err)
{
    const char* name = std::getenv("GSL_RNG_TYPE");
    if (!name)
        return true;
    for (const gsl_rng_type** t = gsl_rng_types_setup(); *t; ++t)
        if (std::strcmp((*t)->name, name) == 0)
            return true;
    set_error(err, "", 0, "GSL_RNG_TYPE: '%s' is not a generator type of the GSL", name);
    return false;
}

bool fits_count(const std::string& path, int64_t lines, int32_t& out, Error& err)
{
    if (lines > std::numeric_limits<int32_t>::max()) {
        set_error(err, path, 0, "%lld lines are more than this program can count",
                  static_cast<long long>(lines));
        return false;
    }
    out = static_cast<int32_t>(lines);
    return true;
}

// threads > 1 counts on that many threads and, given index, notes where the
// lines lie for the threaded reader.
bool line_count(const std::string& path, int32_t& out, Error& err, int threads,
                LineIndex* index)
{
    int64_t lines = 0;
    return count_lines_threaded(path, threads, lines, err, index) &&
           fits_count(path, lines, out, err);
}

// The weight and region files: their counts size the run before they are read.
bool line_count(const std::string& path, int32_t& out, Error& err)
{
    int64_t lines = 0;
    return count_record_lines(path, lines, err) && fits_count(path, lines, out, err);
}

// Reserves a per-trio or per-variant vector in full, so that the readers
// that fill it later never allocate.
template <typename T>
bool reserve_values(std::vector<T>& v, size_t count)
{
    try {
        v.reserve(count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// Run-wide arrays whose size comes from the counts or settings: refused with
// the size they need when they do not fit, before any output is written.
// The dense genotypes of the reference loops: one byte per trio and kept column.
bool allocate_genotypes(RunData& data, Error& err)
{
    const size_t n = static_cast<size_t>(data.n);
    const size_t cols = static_cast<size_t>(data.n_cols());
    if (cols != 0 && n > std::numeric_limits<size_t>::max() / cols) {
        set_error(err, "", 0, "%d trios at %d variants need more memory than can be addressed",
                  data.n, data.n_cols());
        return false;
    }
    const size_t bytes = n * cols;
    data.trio_state.reset(new (std::nothrow) uint8_t[bytes ? bytes : 1]);
    if (!data.trio_state) {
        set_error(err, "", 0, "cannot allocate %zu bytes for the genotypes of %d trios at %d "
                  "variants", bytes, data.n, data.n_cols());
        return false;
    }
    return true;
}

// The per-variant and per-trio values and the resampled statistics.
bool allocate_values(RunData& data, const RunConfig& cfg, std::unique_ptr<float[]>& Qstat_p,
                     Error& err)
{
    const size_t n = static_cast<size_t>(data.n);
    const size_t n_variants = static_cast<size_t>(data.nall);
    // Six 4-byte values per variant and one per trio; n_variants and n are below
    // 2^31, so these sizes cannot wrap.
    const size_t value_bytes = 6 * 4 * n_variants + 4 * n;
    if (!reserve_values(data.pass, n_variants) || !reserve_values(data.weight_ns, n_variants) ||
        !reserve_values(data.mend, n_variants) || !reserve_values(data.mend_errors, n_variants) ||
        !reserve_values(data.complete_trios, n_variants) ||
        !reserve_values(data.parent_alleles, n_variants) || !reserve_values(data.pheno, n)) {
        set_error(err, "", 0, "cannot allocate %zu bytes for the values of %d variants and %d "
                  "trios", value_bytes, data.nall, data.n);
        return false;
    }
    const size_t np = static_cast<size_t>(cfg.n_perm);
    Qstat_p.reset(new (std::nothrow) float[np ? np : 1]);
    if (!Qstat_p) {
        set_error(err, "", 0, "argument 7 (N_PERM): cannot allocate %zu bytes for %d resampled "
                  "statistics", np * sizeof(float), cfg.n_perm);
        return false;
    }
    return true;
}

// The pass, region and weight files, in that order.
bool read_small_inputs(const RunConfig& cfg, RunData& data, Error& err)
{
    return read_pass_file(cfg.pass_path, data.nall, data.pass, err) &&
           read_region_file(cfg.region_path, data.n_regions, data.nall, data.regions, err) &&
           read_weight_file(cfg.weight_path, data.nall, data.weight_ns, err);
}

// A store's header, counts and index on one thread; on another the weight
// and region line counts, then the three small inputs they size. The
// messages are those of the serial order: the store's, then the counts'
// (both in err); the small inputs' error goes to small_err (small_read
// false), for the caller to report once the lists have been read.
bool open_store_and_small_inputs(const RunConfig& cfg, StoreFile& store, RunData& data,
                                 int threads, Error& err, bool& small_read, Error& small_err)
{
    bool opened = false, counted = false;
    Error count_err;
    uint8_t no_room[2] = {0, 0};
    auto task = [&](int k) {
        try {
            if (k == 0) {
                opened = open_store(cfg.pedigree_path, store, err);
                return;
            }
            counted = line_count(cfg.weight_path, data.nall, count_err) &&
                      line_count(cfg.region_path, data.n_regions, count_err);
            if (counted)
                small_read = read_small_inputs(cfg, data, small_err);
        } catch (const std::bad_alloc&) {
            no_room[k] = 1;
        }
    };
    if (threads > 1) {
        run_tasks(2, task);
    } else {
        task(0);
        task(1);
    }
    if (no_room[0] || no_room[1])
        throw std::bad_alloc();
    if (!opened)
        return false;
    if (!counted) {
        err = count_err;
        return false;
    }
    return true;
}

void warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void warn(const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "orvane: warning: %s\n", buf);
}

// The closing line about the regions that give no result: skipped ones and
// tested ones without an informative trio. Nothing when there are none.
void say_region_counts(const RegionCounts& c, int32_t regions, const RunConfig& cfg)
{
    if (c.skipped == 0 && c.uninformative == 0)
        return;
    std::fprintf(stderr,
                 "orvane: %d of %d regions skipped (fewer than %d selected variants); %d tested "
                 "region%s with no informative trio at any selected variant (scale columns "
                 "undefined)\n",
                 c.skipped, regions, cfg.min_variants, c.uninformative,
                 c.uninformative == 1 ? "" : "s");
}

// --table must not take the name of another output of the run.
bool check_table_name(const std::string& table, const std::string& result,
                      const std::string& report, Error& err)
{
    if (table == result || table == report) {
        set_error(err, "", 0, "--table: '%s' is also the name of the %s", table.c_str(),
                  table == result ? "result file" : "Mendelian error report");
        return false;
    }
    return true;
}

// Every file this run (or this shard) may write, by the names it will have.
std::vector<RunFile> run_outputs(const RunConfig& cfg)
{
    const bool sharded = cfg.shard.given;
    const bool first = !sharded || cfg.shard.k == 1;
    std::vector<RunFile> out;
    if (first)
        out.push_back({"Mendelian error report",
                       make_output_name(cfg.mendel_prefix, cfg.maf_cutoff, cfg.mendel_cutoff,
                                        cfg.ro)});
    // The transmission counts' files, in either kind of run.
    if (!cfg.variant_table_path.empty())
        out.push_back({"--variant-table file", sharded
                                                   ? part_name(cfg.variant_table_path, cfg.shard)
                                                   : cfg.variant_table_path});
    if (!cfg.lovo_path.empty())
        out.push_back({"--lovo-table file", cfg.lovo_path});
    if (!cfg.mutation_rates_path.empty()) {
        out.push_back({"de novo gene table", cfg.denovo_genes_out});
        out.push_back({"de novo class table", cfg.denovo_classes_out});
        out.push_back({"de novo offspring table", cfg.denovo_offspring_out});
    }
    if (!cfg.tada_hyper_path.empty())
        out.push_back({"TADA table", cfg.tada_out});
    if (!cfg.plan_path.empty()) {
        out.push_back({"tests file", sharded ? part_name(cfg.plan_out, cfg.shard) : cfg.plan_out});
        return out;
    }
    const std::string result =
        make_output_name(cfg.result_prefix, cfg.maf_cutoff, cfg.mendel_cutoff, cfg.ro);
    out.push_back({"result file", sharded ? part_name(result, cfg.shard) : result});
    if (!cfg.table_path.empty())
        out.push_back({"--table file",
                       sharded ? part_name(cfg.table_path, cfg.shard) : cfg.table_path});
    return out;
}

std::vector<RunFile> run_inputs(const RunConfig& cfg)
{
    return {{"trio genotype file", cfg.pedigree_path}, {"pass file", cfg.pass_path},
            {"region file", cfg.region_path},          {"weight file", cfg.weight_path},
            {"--variants file", cfg.variants_path},    {"plan", cfg.plan_path},
            {"de novo calls", cfg.denovo_calls_path},  {"--mutation-rates file", cfg.mutation_rates_path},
            {"--tada file", cfg.tada_hyper_path},      {"--case-control file", cfg.case_control_path}};
}

// Keeps the carrier lists of the kept variants that pass the selection's
// four filters (the same test the plan and the regions make).
void keep_selectable_carriers(RunData& data, const RunConfig& cfg)
{
    CarrierLists& lists = data.carriers;
    if (!lists.built() || data.parent_freq.size() != static_cast<size_t>(data.nall))
        return;
    std::vector<uint8_t> keep(static_cast<size_t>(lists.n_cols));
    for (int32_t c = 0; c < lists.n_cols; ++c) {
        const size_t q = static_cast<size_t>(lists.col_lo + c);
        keep[static_cast<size_t>(c)] = variant_selected(data, cfg, q, data.parent_freq[q]);
    }
    keep_carrier_columns(lists, keep);
}

// The same flags before any list is read, from the counts and the small
// inputs, where the frequencies follow from the counts alone (false when
// they need the genotypes).
bool selectable_columns(RunData& data, const RunConfig& cfg, std::vector<uint8_t>& keep)
{
    if (parental_frequencies_need_genotypes(data.n))
        return false;
    set_mendel_rates(data);
    // The frequencies the run selects with later, kept for it.
    data.parent_freq = parental_frequencies(data);
    keep.assign(static_cast<size_t>(data.n_cols()), 0);
    for (int32_t c = 0; c < data.n_cols(); ++c) {
        const size_t q = static_cast<size_t>(data.col_lo + c);
        keep[static_cast<size_t>(c)] = variant_selected(data, cfg, q, data.parent_freq[q]);
    }
    return true;
}

// A plan of many tests: the Mendelian report as always, then OUTDIR/tests.tsv
// in place of the result file; both complete or absent. A shard writes the
// lines of its regions (range, as the single run's shards cut them) to its
// part of tests.tsv, the header in part 1 only, so that the parts joined in
// order are the whole run's file; the report is part 1's.
// The de novo outputs (denovo given), written once the plan's bins are set.
struct DenovoFiles {
    OutputFile genes, classes, offspring, tada;
};

bool write_whole(OutputFile& out, const std::string& path, const std::string& text, Error& err)
{
    return open_output(out, path, err) && write_output_bytes(out, text.data(), text.size(), err) &&
           finish_output(out, err);
}

bool write_denovo_files(const RunConfig& cfg, const RunData& data, const PlanFile& plan,
                        const VariantTable* variants, const DenovoInputs& denovo, DenovoFiles& files,
                        std::string& summary, Error& err)
{
    DenovoOutputs dn;
    if (!variants) {
        set_error(err, "", 0, "--mutation-rates: the run has no variant positions");
        return false;
    }
    if (!denovo_results(cfg, data, plan, *variants, denovo, dn, err))
        return false;
    summary = dn.summary;
    const bool tada = !cfg.tada_hyper_path.empty();
    return write_whole(files.genes, cfg.denovo_genes_out, dn.genes, err) &&
           write_whole(files.classes, cfg.denovo_classes_out, dn.classes, err) &&
           write_whole(files.offspring, cfg.denovo_offspring_out, dn.offspring, err) &&
           (!tada || write_whole(files.tada, cfg.tada_out, dn.tada, err));
}

bool run_plan(const RunConfig& cfg, RunData& data, gsl_rng* r, const ShardRange& range,
              const VariantTable* variants, const DenovoInputs* denovo, Error& err)
{
    PlanFile plan;
    if (cfg.plan_every_variant)
        plan = default_plan(data, cfg.plan_bin_name, cfg.maf_cutoff);
    else if (!read_plan_file(cfg.plan_path, plan, err))
        return false;
    if (cfg.study && !study_unchanged(*cfg.study, err))
        return false;
    set_plan_bins(data, plan);
    // Each region's place, for the lines' chrom start end.
    RegionPlaces places;
    if (variants)
        for (const Region& g : data.regions)
            places.push_back(region_place(*variants, g.start_gene, g.end_gene));
    for (const std::string& w : empty_bin_warnings(plan, data.n))
        warn("%s", w.c_str());
    const bool sharded = cfg.shard.given;
    const bool first = !sharded || cfg.shard.k == 1;
    const std::string report_name =
        make_output_name(cfg.mendel_prefix, cfg.maf_cutoff, cfg.mendel_cutoff, cfg.ro);
    const std::string tests_name = sharded ? part_name(cfg.plan_out, cfg.shard) : cfg.plan_out;
    OutputFile report, tests, variant_lines, lovo;
    const bool writes_variants = !cfg.variant_table_path.empty();
    const bool writes_lovo = cfg.lovo > 0;
    if ((first && !open_output(report, report_name, err)) || !open_output(tests, tests_name, err) ||
        (writes_variants &&
         !open_output(variant_lines, sharded ? part_name(cfg.variant_table_path, cfg.shard)
                                             : cfg.variant_table_path, err)) ||
        (writes_lovo && !open_output(lovo, cfg.lovo_path, err)))
        return false;
    if (!first)
        set_mendel_rates(data);
    else if (!write_mendel_report_threaded(report, data, cfg.plain ? 1 : cfg.threads, err) ||
             !finish_output(report, err))
        return false;
    // The reference loops count each region's own frequencies (the same
    // bits); these tell which regions outside a shard draw their signs.
    data.parent_freq = parental_frequencies(data);
    DenovoFiles denovo_files;
    std::string denovo_summary;
    if (denovo &&
        !write_denovo_files(cfg, data, plan, variants, *denovo, denovo_files, denovo_summary, err))
        return false;
    // Regions before the first that can be tested belong to part 1.
    PlanWindow window{0, data.n_regions, true};
    if (sharded)
        window = {first ? 0 : range.region_lo, range.region_hi, first};
    bool ok = false;
    try {
        ok = cfg.adaptive.on ? run_plan_adaptive(data, cfg, plan, cfg.plan_stats, window, places,
                                                 gsl_rng_default_seed, tests, err)
                             : run_test_plan(data, cfg, plan, cfg.plan_stats, window, places, r,
                                             tests, err);
        if (ok && writes_variants) {
            PlanShared shared;
            plan_shared_init(shared, data, cfg, plan, cfg.plan_stats, places);
            ok = write_variant_table(variant_lines, data, cfg, variants, data.parent_freq,
                                     test_plan_regions(shared), window.lo, window.hi, first, err);
        }
        ok = ok && finish_output(tests, err);
        if (ok && writes_lovo) {
            // The lines just written name the tests with the smallest p.
            std::vector<LovoTarget> targets;
            ok = plan_targets(data, cfg, plan, cfg.plan_stats,
                              tests.temp_path.empty() ? tests.path : tests.temp_path, cfg.lovo,
                              targets, err) &&
                 write_lovo(lovo, data, cfg, targets, variants, err);
        }
    } catch (const std::bad_alloc&) {
        set_error(err, tests_name, 0, "out of memory while testing the regions");
    }
    ok = ok && (!writes_variants || finish_output(variant_lines, err)) &&
         (!writes_lovo || finish_output(lovo, err)) && (!first || close_output(report, err)) &&
         close_output(tests, err) && (!writes_variants || close_output(variant_lines, err)) &&
         (!writes_lovo || close_output(lovo, err)) &&
         (!denovo || (close_output(denovo_files.genes, err) &&
                      close_output(denovo_files.classes, err) &&
                      close_output(denovo_files.offspring, err) &&
                      (cfg.tada_hyper_path.empty() || close_output(denovo_files.tada, err))));
    if (ok && std::fputs((plan_summary_line(plan, cfg.plan_stats, tests_name,
                                                   cfg.adaptive.on ? &cfg.adaptive : nullptr) + denovo_summary).c_str(),
                         stdout) < 0) {
        set_error(err, "standard output", 0, "write failed: %s", std::strerror(errno));
        return false;
    }
    return ok;
}

// What decides which steps the run takes and in what order, fixed by the
// settings and the kind of trio input before anything is read.
struct RunSteps {
    bool from_store = false;     // the trio input is a study store (known by its magic)
    bool sharded = false;        // --shard K/N: this part's regions only
    bool dense = false;          // genotypes held one byte per trio and variant
    bool many_tests = false;     // a plan of many tests: OUTDIR/tests.tsv, no result file
    bool writes_report = false;  // the Mendelian report
    bool writes_table = false;   // --table
};

RunSteps choose_steps(const RunConfig& cfg)
{
    RunSteps s;
    // A study store holds its trio count, and the weight file still fixes
    // the variants.
    s.from_store = is_store_file(cfg.pedigree_path);
    s.sharded = cfg.shard.given;
    // Only the reference loops hold the genotypes dense; every other run
    // reads them into carrier lists, which grow with the carriers as read.
    s.dense = cfg.plain;
    s.many_tests = is_plan_run(cfg);
    // The report is whole in shard 1 and absent from the other shards, which
    // still need the rates to select their regions.
    s.writes_report = !s.sharded || cfg.shard.k == 1;
    s.writes_table = !cfg.table_path.empty();
    return s;
}

// What the phases found, each filling its part for the later ones.
struct RunFound {
    // count_inputs: where the text trio file's lines lie, or the store.
    LineIndex ped_index;
    StoreFile store;
    // The small inputs (pass, regions, weights) when read before the
    // genotypes; their error waits until the trio input has been read, so
    // that every shard reports the same first error as a whole run.
    bool small_read = false;
    Error small_err;
    // read_inputs
    ShardRange range;                  // this shard's regions and columns
    std::unique_ptr<float[]> Qstat_p;  // the reference loops' resampled statistics
    bool pruned = false;               // only the lists of selectable variants were decoded
    VariantTable variants;             // --variants
    // plan_tests: which regions are tested, where each one's signs start.
    RegionPlan plan;
    std::span<const PlannedRegion> regions;  // those of this run (a shard's own)
    // test_regions: each tested region's facts, for the table and the closing counts.
    std::vector<RegionFacts> facts;
};

// The outputs of a run of one test per region, under temporary names until
// the run is complete.
struct RunOutputs {
    std::string report_name;
    std::string result_file;
    std::string table_name;
    OutputFile report;
    OutputFile result;
    OutputFile table;
    OutputFile variant_lines;  // --variant-table
    OutputFile lovo;           // --lovo
};

bool set_up_run(const RunConfig& cfg, RngPtr& rng, Error& err)
{
    // The reference build runs no vector lane anywhere.
    if (cfg.plain)
        set_simd_level(SimdLevel::plain);
    if (!check_rng_type(err) || !outputs_spare_inputs(run_outputs(cfg), run_inputs(cfg), err))
        return false;
    gsl_rng_env_setup();
    rng.reset(gsl_rng_alloc(gsl_rng_default));
    if (!rng) {
        set_error(err, "", 0, "cannot set up the random number generator");
        return false;
    }
    return true;
}

// The trio count and the variant and region counts (a store's from its
// header, beside the small inputs), then the banner.
bool count_inputs(const RunConfig& cfg, const RunSteps& steps, RunData& data, RunFound& found,
                  Error& err)
{
    // The reference build reads the pedigree on one thread, the serial way.
    const int ped_threads = cfg.plain ? 1 : cfg.threads;
    if (steps.from_store) {
        if (!open_store_and_small_inputs(cfg, found.store, data, ped_threads, err,
                                         found.small_read, found.small_err))
            return false;
        if (found.store.header.n_variants != data.nall) {
            set_error(err, cfg.pedigree_path, 0, "the store holds %d variants, the weight file "
                      "%s has %d lines", found.store.header.n_variants, cfg.weight_path.c_str(),
                      data.nall);
            return false;
        }
        data.n = found.store.header.n_trios;
    } else {
        int32_t ped_lines = 0;
        if (const int64_t cut = cut_store_size(cfg.pedigree_path); cut > 0) {
            set_error(err, cfg.pedigree_path, 0, "a study store cut short: %lld bytes, fewer "
                      "than its %zu-byte magic; prepare the study again",
                      static_cast<long long>(cut), sizeof store_magic);
            return false;
        }
        if (!line_count(cfg.pedigree_path, ped_lines, err, ped_threads, &found.ped_index) ||
            !line_count(cfg.weight_path, data.nall, err) ||
            !line_count(cfg.region_path, data.n_regions, err))
            return false;
        data.n = ped_lines / 3;
    }
    if (!print_banner(cfg, data.nall, data.n_regions, data.n)) {
        set_error(err, "standard output", 0, "write failed: %s", std::strerror(errno));
        return false;
    }
    return true;
}

// All four inputs (and --variants), read before anything is written, so a
// bad file leaves no partial output behind.
bool read_inputs(const RunConfig& cfg, const RunSteps& steps, RunData& data, RunFound& found,
                 Error& err)
{
    const int ped_threads = cfg.plain ? 1 : cfg.threads;
    if ((steps.dense && !steps.sharded && !allocate_genotypes(data, err)) ||
        !allocate_values(data, cfg, found.Qstat_p, err))
        return false;
    // A shard keeps only the genotype columns of its regions, and which those
    // are follows from the three small inputs: it reads them first. A
    // store's counts come before its lists, so a whole run on a store reads
    // the three first too, and decodes only the lists of the variants a
    // region can select (every block is still read and checked).
    if (steps.sharded && !steps.from_store)
        found.small_read = read_small_inputs(cfg, data, found.small_err);
    if (steps.sharded) {
        if (found.small_read)
            found.range = shard_range(data, cfg, cfg.shard);
        data.col_lo = found.range.col_lo;
        data.col_hi = found.range.col_hi;
        if (steps.dense && !allocate_genotypes(data, err))
            return false;
    }
    bool read = false;
    if (steps.from_store) {
        load_store_counts(found.store, data);
        if (!cfg.flip_families) {
            // Each trio on its own, with the trio rule's frequencies.
            data.family.clear();
            data.family_parent_alleles.clear();
        }
        std::vector<uint8_t> keep;
        found.pruned = found.small_read && !cfg.plain && !steps.many_tests &&
                       !cfg.variant_table_all && selectable_columns(data, cfg, keep);
        read = load_store_lists(found.store, data, err, ped_threads,
                                found.pruned ? &keep : nullptr);
    } else {
        read = cfg.plain ? check_mendel(cfg.pedigree_path, data, err, true)
                         : check_mendel_threaded(cfg.pedigree_path, data, ped_threads, err,
                                                 &found.ped_index);
    }
    if (!read)
        return false;
    if (found.small_err.failed()) {
        err = found.small_err;
        return false;
    }
    if (!steps.sharded && !steps.from_store && !read_small_inputs(cfg, data, err))
        return false;
    if (!cfg.variants_path.empty() &&
        (!read_variant_table(cfg.variants_path, found.variants, err) ||
         !check_variant_table(found.variants, data, cfg, err)))
        return false;
    if (all_centred_zero(data.pheno))
        warn("%s: every offspring phenotype is %g, so every centred phenotype is 0 and every "
             "statistic of the run is 0",
             cfg.pedigree_path.c_str(), static_cast<double>(data.pheno[0]));
    if (cfg.centre == CentreRule::sum && centre_rule_misfires(data.pheno, data.n))
        warn("%s: the offspring phenotypes sum to the number of trios (%d) but are not all 1; "
             "they are centred at 0.05, as affected-only data are, which tests transmission "
             "alone (--centre mean centres them at their mean)",
             cfg.pedigree_path.c_str(), data.n);
    return true;
}

// Both outputs (and the table) are created under temporary names before
// either is written, so a result name that cannot be created stops the run
// before any work; they get their names only at the end of a complete run.
// Then the Mendelian report is written (or, without it, only the rates set).
bool open_outputs(const RunConfig& cfg, const RunSteps& steps, RunData& data, RunOutputs& out,
                  Error& err)
{
    const std::string result_name =
        make_output_name(cfg.result_prefix, cfg.maf_cutoff, cfg.mendel_cutoff, cfg.ro);
    out.report_name =
        make_output_name(cfg.mendel_prefix, cfg.maf_cutoff, cfg.mendel_cutoff, cfg.ro);
    out.table_name = !steps.writes_table ? std::string()
                     : steps.sharded     ? part_name(cfg.table_path, cfg.shard)
                                         : cfg.table_path;
    out.result_file = steps.sharded ? part_name(result_name, cfg.shard) : result_name;
    if ((steps.writes_table &&
         !check_table_name(out.table_name, out.result_file, out.report_name, err)) ||
        (steps.writes_report && !open_output(out.report, out.report_name, err)) ||
        !open_output(out.result, out.result_file, err) ||
        (steps.writes_table && !open_output(out.table, out.table_name, err)) ||
        (!cfg.variant_table_path.empty() &&
         !open_output(out.variant_lines, steps.sharded
                                             ? part_name(cfg.variant_table_path, cfg.shard)
                                             : cfg.variant_table_path, err)) ||
        (cfg.lovo > 0 && !open_output(out.lovo, cfg.lovo_path, err)))
        return false;
    if (!steps.writes_report)
        set_mendel_rates(data);
    else if (!write_mendel_report_threaded(out.report, data, cfg.plain ? 1 : cfg.threads, err) ||
             !finish_output(out.report, err))
        return false;
    return true;
}

// Which regions are tested and where each one's signs start. A shard plans
// them all, for the offsets, and tests its own.
bool plan_tests(const RunConfig& cfg, const RunSteps& steps, RunData& data, RunFound& found,
                Error& err)
{
    // The fast paths take every variant's parental frequency from the counts
    // made while reading instead of counting it again region by region.
    if (!cfg.plain && !found.pruned)
        data.parent_freq = parental_frequencies(data);
    if (!plan_regions(data, cfg, found.plan, err))
        return false;
    found.regions = steps.sharded ? shard_regions(found.plan, found.range)
                                  : std::span<const PlannedRegion>(found.plan.tested);
    // From here on only the variants a region can select are read: the
    // lists of the others (common, failing, weight 0) give their room back.
    if (!cfg.plain && !found.pruned && !cfg.variant_table_all)
        keep_selectable_carriers(data, cfg);
    return true;
}

// The region loop: the serial one (the reference, or one thread) or the
// threaded one, writing the result lines.
bool test_regions(const RunConfig& cfg, const RunData& data, gsl_rng* rng, RunFound& found,
                  RunOutputs& out, Error& err)
{
    bool ok = false;
    ProgressLine progress;
    progress_begin(progress, static_cast<int32_t>(found.regions.size()));
    try {
        // --plain is the single-threaded reference; one thread is the serial loop itself.
        if (cfg.plain || cfg.threads <= 1)
            ok = run_region_tests(data, cfg, found.regions, rng, found.Qstat_p.get(), out.result,
                                  err, &progress, &found.facts);
        else
            ok = run_region_tests_threaded(data, cfg, found.regions, rng, out.result, err,
                                           &progress, PieceBounds{}, &found.facts);
    } catch (const std::bad_alloc&) {
        // A region's work arrays hold 8 bytes per carrier of its selected variants.
        set_error(err, out.result.path, 0, "out of memory while testing the regions");
    }
    progress_end(progress);
    return ok;
}

// The table, then every file under its final name, then the closing line.
bool finish_run(const RunConfig& cfg, const RunSteps& steps, RunData& data, RunFound& found,
                RunOutputs& out, Error& err)
{
    const TableSpan span =
        table_span(steps.sharded ? &found.range : nullptr, cfg.shard, data.n_regions);
    std::vector<float> freq;
    TableInputs rows;
    rows.data = &data;
    rows.cfg = &cfg;
    rows.plan = &found.plan;
    rows.tested = found.regions;
    rows.facts = &found.facts;
    rows.variants = cfg.variants_path.empty() ? nullptr : &found.variants;
    bool ok = true;
    const bool writes_variants = !cfg.variant_table_path.empty();
    const bool writes_lovo = cfg.lovo > 0;
    // The frequencies the plan selected with.
    if (data.parent_freq.size() != static_cast<size_t>(data.nall))
        freq = parental_frequencies(data);
    rows.freq = freq.empty() ? &data.parent_freq : &freq;
    // The transmission counts of each tested region in the table.
    CountContext counts;
    const ResidualTable resid = build_residual_table(build_expected_geno());
    RegionWork count_work;
    TestCountScratch count_scratch;
    if (steps.writes_table) {
        init_count_context(counts, data, pheno_centre(data.pheno, data.n, cfg.centre));
        rows.counts = &counts;
        rows.resid = &resid;
        rows.work = &count_work;
        rows.count_scratch = &count_scratch;
        const bool header = !steps.sharded || cfg.shard.k == 1;
        ok = (!header || write_output_bytes(out.table, cfg.fingerprint_line.data(),
                                            cfg.fingerprint_line.size(), err)) &&
             write_table(out.table, header, rows, span, err);
    }
    if (ok && writes_variants)
        ok = write_variant_table(out.variant_lines, data, cfg, rows.variants, *rows.freq,
                                 single_run_regions(data, cfg, found.plan, *rows.freq), span.lo,
                                 span.hi, !steps.sharded || cfg.shard.k == 1, err);
    if (ok && writes_lovo)
        ok = write_lovo(out.lovo, data, cfg,
                        single_run_targets(data, cfg, found.plan, found.facts, *rows.freq,
                                           cfg.lovo),
                        rows.variants, err);
    // Names are given only once every file is known complete: report first,
    // then result and table, as they were written.
    ok = ok && finish_output(out.result, err) &&
         (!steps.writes_table || finish_output(out.table, err)) &&
         (!writes_variants || finish_output(out.variant_lines, err)) &&
         (!writes_lovo || finish_output(out.lovo, err)) &&
         (!steps.writes_report || close_output(out.report, err)) &&
         close_output(out.result, err) && (!steps.writes_table || close_output(out.table, err)) &&
         (!writes_variants || close_output(out.variant_lines, err)) &&
         (!writes_lovo || close_output(out.lovo, err));
    if (ok)
        say_region_counts(count_regions(rows, span), span.hi - span.lo, cfg);
    return ok;
}

// OUTDIR/run.txt: the fingerprint of result_* and mendel_*, whose formats
// hold none, and the settings it stands for.
bool write_run_companion(const std::string& path, const RunFingerprint& f,
                         const std::string& settings, Error& err)
{
    const std::string text = fingerprint_line(f) +
                             "# the run of this folder's result_* and mendel_* files: its "
                             "settings (the study is DIR/study.txt)\n" + settings;
    OutputFile out;
    return open_output(out, path, err) && write_output_bytes(out, text.data(), text.size(), err) &&
           close_output(out, err);
}

// What shapes a run's results, for its fingerprint: not the threads, the
// shard or --plain, which change no byte; the generator as GSL takes it
// from the environment (unset is mt19937 with seed 0).
std::string result_settings(const RunConfig& cfg)
{
    const char* type = std::getenv("GSL_RNG_TYPE");
    const char* seed = std::getenv("GSL_RNG_SEED");
    char text[512];
    std::snprintf(text, sizeof text,
                  "n_perm %d\nmaf %.9g\nmendel %.9g\nstatistic %d\nplan_statistics %u\n"
                  "plan_of_every_variant %d\nmin_variants %d\nflip_unit %s\nrng %s %lu\n",
                  cfg.n_perm, static_cast<double>(cfg.maf_cutoff),
                  static_cast<double>(cfg.mendel_cutoff), cfg.ro, cfg.plan_stats,
                  cfg.plan_every_variant ? 1 : 0, cfg.min_variants,
                  cfg.flip_families ? "family" : "trio",
                  type && *type ? type : "mt19937",
                  seed && *seed ? std::strtoul(seed, nullptr, 0) : 0ul);
    std::string settings = text;
    // An adaptive run's counts (a fixed-count run's settings text is unchanged).
    if (cfg.adaptive.on)
        settings += "adaptive " + std::to_string(cfg.adaptive.n_min) + " " +
                    std::to_string(cfg.adaptive.n_max) + " " +
                    std::to_string(cfg.adaptive.hits) + "\n";
    // The de novo inputs by their bytes, only when given (no other run's
    // fingerprint changes).
    if (!cfg.mutation_rates_path.empty())
        settings += "mutation_rates " + file_fingerprint(cfg.mutation_rates_path) + "\n";
    if (!cfg.tada_hyper_path.empty()) {
        char pi0[64];
        std::snprintf(pi0, sizeof pi0, "pi0 %.17g\n", cfg.tada_pi0);
        settings += "tada " + file_fingerprint(cfg.tada_hyper_path) + "\n" + pi0;
    }
    if (!cfg.case_control_path.empty()) {
        char sizes[96];
        std::snprintf(sizes, sizeof sizes, "n_case %.17g\nn_ctrl %.17g\n", cfg.cc_n_case, cfg.cc_n_ctrl);
        settings += "case_control " + file_fingerprint(cfg.case_control_path) + "\n" + sizes;
    }
    return settings;
}

// The run in its phases; each phase's findings are in found for the next.
bool run(const RunConfig& cfg, Error& err)
{
    RngPtr rng;
    if (!set_up_run(cfg, rng, err))
        return false;
    const RunSteps steps = choose_steps(cfg);
    RunData data;
    RunFound found;
    if (!count_inputs(cfg, steps, data, found, err) || !read_inputs(cfg, steps, data, found, err))
        return false;
    // The de novo calls and rates, before the check that the folder is unchanged.
    DenovoInputs denovo;
    const bool wants_denovo = !cfg.mutation_rates_path.empty();
    if (wants_denovo &&
        !read_denovo_inputs(cfg, data, steps.from_store ? &found.store : nullptr, denovo, err))
        return false;
    // Every input is read: they all came from the one folder checked.
    if (cfg.study && !study_unchanged(*cfg.study, err))
        return false;
    if (steps.many_tests)
        return run_plan(cfg, data, rng.get(), found.range,
                        cfg.variants_path.empty() ? nullptr : &found.variants,
                        wants_denovo ? &denovo : nullptr, err);
    RunOutputs out;
    return open_outputs(cfg, steps, data, out, err) && plan_tests(cfg, steps, data, found, err) &&
           test_regions(cfg, data, rng.get(), found, out, err) &&
           finish_run(cfg, steps, data, found, out, err);
}

// Everything written to standard output must have arrived.
bool finish_stdout(Error& err)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    if (errno)
        set_error(err, "standard output", 0, "write failed: %s", std::strerror(errno));
    else
        set_error(err, "standard output", 0, "write failed");
    return false;
}

} // namespace

int orvane_main(int argc, char** argv, bool force_plain)
{
    // GSL reports through errno-style codes; never let it abort the process.
    gsl_set_error_handler_off();
    // A reader that goes away (orvane ... | head) or a file size limit of the
    // batch system must not kill the run with a signal halfway through a
    // result file: the write fails (EPIPE, EFBIG) and the run ends with a
    // message instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    remove_temporaries_on_signals();
    RunConfig cfg;
    Error err;
    std::vector<std::string> warnings;
    // The study form is a translation into the eleven arguments, nothing more.
    std::vector<std::string> study_args;
    std::vector<char*> study_argv;
    StudyPlanArgs plan_args;
    StudyForm form;
    RunFingerprint fingerprint;
    const bool study_form = is_study_form(argc, argv);
    if (study_form) {
        bool help = false;
        for (int i = 1; i < argc; ++i)
            help = help || std::strcmp(argv[i], "--help") == 0;
        if (!help && !translate_study_args(argc, argv, study_args, err, &plan_args, &form)) {
            print_error(err);
            return exit_failure;
        }
        if (help)
            study_args = {argv[0], "--help"};
        for (std::string& a : study_args)
            study_argv.push_back(a.data());
        study_argv.push_back(nullptr);
        argc = static_cast<int>(study_args.size());
        argv = study_argv.data();
    }
    const ParseResult parse = parse_command_line(argc, argv, cfg, err, &warnings);
    switch (parse) {
    case ParseResult::help:
    case ParseResult::version:
        errno = 0;
        // A text longer than the stream's buffer fails within fputs: keep its reason.
        if ((parse == ParseResult::help ? std::fputs(usage_text().c_str(), stdout)
                                        : std::fputs(ORVANE_VERSION_LINE, stdout)) < 0 &&
            errno) {
            set_error(err, "standard output", 0, "write failed: %s", std::strerror(errno));
            print_error(err);
            return exit_failure;
        }
        if (finish_stdout(err))
            return 0;
        print_error(err);
        remove_created_dirs(plan_args.created);
        return exit_failure;
    case ParseResult::error:
        // One line only: the message itself points to --help.
        print_error(err);
        remove_created_dirs(plan_args.created);
        return exit_failure;
    case ParseResult::run:
        break;
    }
    cfg.plain = cfg.plain || force_plain;
    cfg.plan_path = plan_args.path;
    cfg.plan_out = plan_args.out;
    cfg.plan_stats = plan_args.stats;
    cfg.plan_every_variant = plan_args.every_variant;
    cfg.plan_bin_name = plan_args.bin_name;
    cfg.denovo_calls_path = form.denovo.calls;
    cfg.mutation_rates_path = form.denovo.rates;
    cfg.tada_hyper_path = form.denovo.tada;
    cfg.case_control_path = form.denovo.case_control;
    cfg.cc_n_case = form.denovo.n_case;
    cfg.cc_n_ctrl = form.denovo.n_ctrl;
    cfg.tada_pi0 = form.denovo.pi0;
    cfg.denovo_genes_out = form.denovo.genes_out;
    cfg.denovo_classes_out = form.denovo.classes_out;
    cfg.denovo_offspring_out = form.denovo.offspring_out;
    cfg.tada_out = form.denovo.tada_out;
    if (study_form && form.hold.fd >= 0) {
        cfg.study = &form.hold;
        fingerprint = make_fingerprint(form.hold.manifest_text, result_settings(cfg));
        cfg.fingerprint_line = fingerprint_line(fingerprint);
    }
    if (!check_config(cfg, err)) {
        print_error(err);
        remove_created_dirs(plan_args.created);
        return exit_failure;
    }
    for (const std::string& w : warnings)
        warn("%s", w.c_str());
    bool ok = false;
    try {
        ok = run(cfg, err);
    } catch (const std::bad_alloc&) {
        set_error(err, "", 0, "out of memory");
    } catch (const std::exception& e) {
        set_error(err, "", 0, "internal error: %s", e.what());
    }
    if (ok && cfg.study && (!cfg.shard.given || cfg.shard.k == 1))
        ok = write_run_companion(form.out + "/" + run_companion_name, fingerprint,
                                 result_settings(cfg), err);
    ok = ok && finish_stdout(err);
    if (!ok) {
        print_error(err);
        remove_created_dirs(plan_args.created);
        return exit_failure;
    }
    return 0;
}
