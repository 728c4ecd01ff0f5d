/*
 * Builds a study folder from genotypes, a pedigree and either genes or variant sets, so that a
 * failed run leaves no half-made study. prepare_main parses the arguments and hands the
 * configuration to run_prepare, which holds what must be cleaned up and calls prepare_into for the
 * work. There the small inputs are read and the trios planned before the variants stream through
 * StudyVariants into files and counts. Only then are trios judged and dropped, the trait adjusted,
 * and the regions, trio file and summary written. Commit, manifest, printed summary and swap
 * follow in that order, since each relies on the one before.
 */
#include "base/version/version.h"
#include "prepare/driver/prepare.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <new>
#include <system_error>

#include <gsl/gsl_errno.h>

#include "base/io/temp_cleanup.h"
#include "core/region/centred_zero.h"
#include "prepare/denovo/denovo_record.h"
#include "prepare/genes/gene_file.h"
#include "prepare/genes/gene_merge.h"
#include "prepare/genes/gene_regions.h"
#include "prepare/masks/mask_file.h"
#include "prepare/read/ped_file.h"
#include "prepare/read/plink_input.h"
#include "prepare/genes/sex_regions.h"
#include "base/threads/task_threads.h"
#include "store/store_writer.h"
#include "prepare/write/store_blocks_ahead.h"
#include "prepare/write/store_codes.h"
#include "prepare/write/study_output.h"
#include "prepare/variants/study_variants.h"
#include "prepare/write/summary.h"
#include "prepare/trait/trait_inputs.h"
#include "prepare/triocheck/trio_check_pass.h"
#include "prepare/plan/plan_writer.h"
#include "prepare/trios/trio_plan.h"
#include "prepare/write/trio_writer.h"
#include "prepare/read/vcf_input.h"
#include "prepare/write/study_swap.h"
#include "store/study_manifest.h"

namespace {

constexpr const char* program = "orvane-prepare";
// Also the status when standard output cannot take the help or version text, so a script can tell
// that from success.
constexpr int exit_bad_input = 2;
// Printed lists of skipped genes and unmatched mask IDs; the file has all.
constexpr size_t printed_list = 20;

// The files that prepare_into fills itself; pass.txt, weights.txt and variants.txt sit in
// StudyVariants. tests is opened only with a set list and denovo only with a de novo record.
struct Outputs {
    OutputFile pedigree, regions, summary, trio_checks, tests;
    OutputFile denovo;  // with --denovo-calls
};

// The list that is committed together and named in the manifest. many and denovo must be the same
// flags that decided which files were opened, or an unopened file would be committed or an opened
// one left out. The pointers reach into v and o, which must outlive the list.
std::vector<OutputFile*> all_files(StudyVariants& v, Outputs& o, bool many, bool denovo)
{
    std::vector<OutputFile*> files = {&o.pedigree,   &v.pass_out,    &o.regions,
                                      &v.weight_out, &v.variant_out, &o.summary,
                                      &o.trio_checks};
    if (many)
        files.push_back(&o.tests);
    if (denovo)
        files.push_back(&o.denovo);
    return files;
}

// The trio checks: every trio judged, the ones the rules drop taken out of
// the plan (before pedigree.txt is written), the table written. The
// summary lines go to printed (lists cut) and full.
// no_covariate: per trio, 1 to drop it for a missing covariate (empty: none).
// trio_index: per trio of the plan as it was, its number in the plan as
// it is, or -1 when dropped.
bool check_trios(const PrepareConfig& cfg, StudyVariants& v, TrioPlan& plan,
                 const std::vector<char>& no_covariate, OutputFile& table, std::string& printed,
                 std::string& full, std::vector<int32_t>& trio_index, Error& err)
{
    TrioCheckRules rules;
    rules.max_error_rate = cfg.max_trio_error;
    rules.drop_failed = cfg.drop_failed_trios;
    rules.ibs_min_maf = cfg.ibs0_maf;
    // Counts come from the per-trio lists when the store is being written, else from the genotypes
    // kept for the text file. Either way entry t belongs to trio t of the plan as it stands before
    // any drop.
    const std::vector<TrioCounts> counts =
        v.trio_lists ? count_trios(v.lists, plan.members.size(), v.marks, cfg.threads)
                     : count_trios(v.store, plan, v.marks, cfg.threads);
    const size_t n = counts.size();
    std::vector<TrioIdentity> ids(n);
    std::vector<TrioCheck> checks(n);
    std::vector<char> keep(n, 1);
    size_t kept = 0;
    std::string text = trio_check_header();
    for (size_t t = 0; t < n; ++t) {
        ids[t] = trio_identity(plan, t);
        // With no variant counted for sex, a null pointer is passed in place of counts that are
        // all zero.
        judge_trio(counts[t], v.sex.variants > 0 ? &v.sex : nullptr, plan.members[t].data(),
                   ids[t].ped_sex, rules, checks[t]);
        // A failed check is looked at first, so a trio that also lacks a covariate is reported
        // under the check's reason and is dropped once.
        if (const char* why = drop_reason(checks[t], rules)) {
            checks[t].status = std::string("dropped:") + why;
            keep[t] = 0;
        } else if (!no_covariate.empty() && no_covariate[t]) {
            checks[t].status = "dropped:covariate_missing";
            keep[t] = 0;
        }
        kept += keep[t];
        // Dropped trios get their line too, with the reason in the status, so the table covers the
        // whole plan.
        append_trio_check_line(text, ids[t], checks[t]);
    }
    const TrioCheckScope scope{v.marks.variants, v.marks.mendel_count, v.marks.ibs_count,
                               v.sex.variants};
    // The two texts differ only in how long their lists may be; size_t's largest value means no
    // cut.
    printed = trio_check_summary(ids, checks, scope, rules, printed_list);
    full = trio_check_summary(ids, checks, scope, rules, static_cast<size_t>(-1));
    // Stops before the plan is emptied: the warning code reads the first trio, and a study needs
    // at least one.
    if (kept == 0) {
        set_error(err, cfg.ped, 0, "every one of the %zu trios is dropped (by "
                  "--max-trio-error, --drop-failed-trios or a missing covariate)", n);
        return false;
    }
    // Kept trios are numbered anew without gaps: keep {1, 0, 1} gives {0, -1, 1}. The lists were
    // collected under the old numbers, so store_from_lists needs this table once keep_trios has
    // shortened the plan.
    trio_index.assign(n, -1);
    for (size_t t = 0, to = 0; t < n; ++t)
        if (keep[t])
            trio_index[t] = static_cast<int32_t>(to++);
    keep_trios(plan, keep);
    return write_output_bytes(table, text.data(), text.size(), err);
}

// Every offspring has the same phenotype, which does not centre apart from
// itself: every statistic of the run will be 0.
std::string centred_zero_warning(const TrioPlan& plan)
{
    // The value is what follows the last space of the first trio's first prefix: one ending in "
    // 1" gives "1". Any trio would do, as they all share the value. Without a space, rfind's npos
    // plus 1 wraps to 0 and the whole text is taken.
    const std::string& line = plan.prefixes[0][0];
    const std::string value = line.substr(line.rfind(' ') + 1);
    int status = 0;
    // A quantitative trait whose common value reads as an affection status was perhaps meant as
    // binary, so the hint names that option. status itself is not used.
    const char* hint = plan.trait.type == TraitType::binary ? " (every offspring unaffected)"
                       : affection_status(value, status)
                           ? " (--trait binary writes an affection status 2 as 1)"
                           : "";
    return "every offspring phenotype is " + value +
           ": every centred phenotype is 0, so every statistic orvane computes will be 0" + hint;
}

// The settings that shaped the study's files, for its manifest.
StudyManifest manifest_settings(const PrepareConfig& cfg, const TrioPlan& plan, bool many)
{
    StudyManifest m;
    // The "trios" entry holds the trio file's name and must agree with the name prepare_into opens
    // for the same cfg.text.
    m.settings = {
        {"trait", plan.trait.type == TraitType::binary ? "binary" : "quantitative"},
        {"build", cfg.build == GenomeBuild::grch37 ? "GRCh37" : "GRCh38"},
        {"counted", cfg.count == CountMode::minor ? "minor" : "alt"},
        {"plan", many ? "yes" : "no"},
        {"trios", cfg.text ? "pedigree.txt" : "trios.orv"},
    };
    return m;
}

// "a/b/pass.txt" gives "pass.txt"; a path without a slash comes back whole, because npos plus 1 is
// 0.
std::string base_name(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// vcf, dirs and build belong to the caller, so they can still be closed or removed after an early
// return or an exception here. A false return comes with err set, and build may then hold a
// half-made folder.
bool prepare_into(const PrepareConfig& cfg, VcfInput& vcf, CreatedDirs& dirs,
                  StudyBuild& build, PrepareResult& result, Error& err)
{
    std::vector<PedRecord> ped;
    std::vector<Gene> genes;
    Mask mask;
    GeneMerge merged;
    // The set list alone decides the mode, because the argument parser accepts it only together
    // with the annotation and mask definition files.
    const bool many = !cfg.set_list.empty();
    PlanInputs plan_in;
    if (!read_ped(cfg.ped, ped, err))
        return false;
    if (many) {
        if (!read_anno_file(cfg.anno_file, plan_in.anno, err) ||
            !read_set_list(cfg.set_list, plan_in.sets, err) ||
            !read_mask_def(cfg.mask_def, plan_in.masks, err))
            return false;
        plan_in.bins = cfg.aaf_bins;
        // With sets, the eligible variants come from the annotations instead of a --mask file.
        // Both modes fill the same mask, so the variant reading need not know which one is
        // running.
        plan_mask(plan_in, mask);
    } else if (!read_genes(cfg.genes, genes, err) ||
               !merge_gene_lines(genes, cfg.genes, merged, err)) {
        return false;
    }
    if (!cfg.mask.empty() && !read_mask(cfg.mask, mask, err))
        return false;
    // The trait table must be applied before plan_trios, which takes the phenotypes from ped and
    // settles the trait's type.
    std::string trait_lines;
    if (!cfg.pheno.empty() && !apply_pheno_file(cfg, ped, trait_lines, err))
        return false;
    Covariates covariates;
    if (!cfg.covar.empty() && !read_covariates(cfg, ped, covariates, err))
        return false;

    PlinkInput plink;
    PrepareSummary sum;
    const std::vector<std::string>* samples = nullptr;
    if (!cfg.vcf.empty()) {
        // This thread counts as one of the total, so the reader may add one fewer: --threads 1
        // asks for no extra thread.
        if (!open_vcf(cfg.vcf, cfg.threads - 1, vcf, err))
            return false;
        samples = &vcf.samples;
        sum.genotype_file = cfg.vcf;
        sum.format = vcf.format;
    } else {
        if (!open_plink(cfg.bfile, plink, err, ped))
            return false;
        samples = &plink.samples;
        sum.genotype_file = cfg.bfile + ".bed/.bim/.fam";
        sum.format = "PLINK 1 binary";
        // The PLINK 1 format has no FILTER column, so the summary must not report on one.
        sum.has_filter = false;
    }
    TrioPlan plan;
    // Planning needs the genotype file's sample names, so it waits until that file is open. A
    // covariate fit that does not suit the trait is refused here, before the long read.
    if (!plan_trios(ped, cfg.ped, *samples, plan, err, cfg.trait) ||
        !check_covariate_trait(cfg, plan, err))
        return false;
    std::vector<char> no_covariate;
    size_t without_covariate = 0;
    if (!cfg.covar.empty()) {
        // Trios are only marked here; check_trios drops them later. The count is kept for
        // adjust_trait, since by then the plan no longer holds them.
        no_covariate = covariate_missing(covariates, plan);
        for (char m : no_covariate)
            without_covariate += m != 0;
    }

    // The de novo candidates, of the trios as planned (before any is dropped).
    const bool denovo = cfg.denovo.record;
    DenovoRecord dn;
    if (denovo) {
        init_denovo(dn, plan, *samples, cfg.denovo);
        // A given list has to be in memory before read_vcf runs, as the reader reaches dn through
        // the pointer set below.
        if (!dn.list_path.empty() && !load_denovo_list(dn, err))
            return false;
        vcf.denovo = &dn;
    }

    StudyVariants v;
    init_variants(v, plan, cfg.count, mask, cfg.build);
    v.ibs_min_maf = cfg.ibs0_maf;
    // The store's blocks are made beside the reading when the trio checks
    // can drop no trio (which would change them).
    StoreBlocksAhead ahead;
    if (!cfg.text) {
        use_trio_lists(v);
        // A negative max_trio_error means no limit. With no limit, no dropping of failed trios and
        // no covariates, trio numbers cannot change after the reading, so blocks made during it
        // stay valid. With fewer than four usable threads the blocks are made afterwards.
        if (cfg.max_trio_error < 0 && !cfg.drop_failed_trios && cfg.covar.empty() &&
            usable_threads(cfg.threads) >= 4) {
            start_blocks_ahead(ahead, plan);
            v.block_done = [&](size_t b) {
                // Block b starts at variant b times the block size, so block 2 starts after two
                // full blocks. The cast comes first so that the product is formed in 64 bits.
                const int64_t first = static_cast<int64_t>(b) * store_block_variants;
                add_block_ahead(ahead, v.lists, b, variant_models(v, first, store_block_variants));
            };
        }
    }
    Outputs o;
    // The study is built in a new folder beside cfg.out and swapped in whole.
    if (!begin_study_build(cfg.out, build, dirs, err))
        return false;
    // Opening everything before the genotypes are read makes an unwritable place fail at once, not
    // after a long run.
    const std::string dir = build.dir + "/";
    // On a failure from here on, the files' destructors discard them.
    if (
        !open_output(o.pedigree, dir + (cfg.text ? "pedigree.txt" : "trios.orv"), err) ||
        !open_output(v.pass_out, dir + "pass.txt", err) ||
        !open_output(o.regions, dir + "regions.txt", err) ||
        !open_output(v.weight_out, dir + "weights.txt", err) ||
        !open_output(v.variant_out, dir + "variants.txt", err) ||
        !open_output(o.summary, dir + "summary.txt", err) ||
        !open_output(o.trio_checks, dir + "trio_checks.tsv", err) ||
        (many && !open_output(o.tests, dir + "tests.txt", err)) ||
        (denovo && !open_output(o.denovo, dir + "denovo.tsv", err)))
        return false;
    dn.out = &o.denovo;
    // The column line must be in the file before the reading can add rows.
    if (denovo && !write_output_bytes(o.denovo, denovo_header, std::strlen(denovo_header), err))
        return false;
    const std::string header = "#number CHROM POS ID REF ALT counted note\n";
    // From here failures travel in ok rather than returning at once, so that finish_blocks_ahead
    // below is reached on a failed read too.
    bool ok = write_output_bytes(v.variant_out, header.data(), header.size(), err);
    if (ok && !cfg.vcf.empty()) {
        ok = read_vcf(vcf, v, err);
        sum.records = vcf.records;
        sum.records_no_alt = vcf.records_no_alt;
        sum.records_split = vcf.records_split;
        sum.split_variants = vcf.split_variants;
        sum.records_no_gt = vcf.records_no_gt;
    } else if (ok) {
        ok = read_plink(plink, v, err);
        // Each .bim entry counts as one record, which is also what the "no variant" message
        // quotes.
        sum.records = static_cast<long>(plink.bim.size());
        sum.records_no_alt = plink.records_no_a1;
    }
    ok = ok && finish_variants(v, err);
    std::string denovo_printed, denovo_full;
    if (ok && denovo) {
        ok = finish_denovo(dn, err);
        denovo_printed = denovo_summary(dn, printed_list);
        denovo_full = denovo_summary(dn, static_cast<size_t>(-1));
    }
    // Called whatever ok is, and before check_trios can change the plan that start_blocks_ahead
    // was given.
    std::vector<StoreBlock> made = finish_blocks_ahead(ahead);
    if (ok && v.counts.variants == 0) {
        set_error(err, sum.genotype_file, 0, "no variant to write (%ld records read)",
                  sum.records);
        ok = false;
    }
    std::string checks_printed, checks_full;
    std::vector<int32_t> trio_index;
    ok = ok && check_trios(cfg, v, plan, no_covariate, o.trio_checks, checks_printed,
                           checks_full, trio_index, err);
    // The fit comes after the drops: offspring with a missing covariate are gone from the plan,
    // and dropped trios do not influence the residuals.
    if (ok && !cfg.covar.empty()) {
        std::string fitted;
        ok = adjust_trait(cfg, covariates, plan, without_covariate, fitted, err);
        trait_lines += fitted;
    }
    RegionMap map;
    LeftOutRegions left_out;
    TestPlan test_plan;
    if (ok) {
        if (many) {
            build_plan(plan_in, mask, test_plan);
            map.regions = plan_regions(test_plan);
        } else {
            map_genes(genes, v.chroms, v.pos, map);
            ok = check_genes_on_genotypes(map, genes.size(), v.chroms, cfg.genes, err);
        }
    }
    if (ok) {
        // The text trio file carries no sexes that orvane reads, so X
        // outside the PARs has its own model only from the store.
        leave_out_sex_regions(map.regions, v.chroms, v.pos, cfg.build, !cfg.text, left_out);
        // Follows the removal of regions, so that tests.txt refers only to regions that
        // regions.txt still has.
        if (many)
            keep_plan_regions(test_plan, map.regions);
        // sum holds pointers to plan, counts, mask, map and left_out, so the text made from it
        // shows them after the drops and removals.
        sum.samples = static_cast<long>(samples->size());
        sum.ped_file = cfg.ped;
        sum.plan = &plan;
        sum.counts = &v.counts;
        sum.mode = cfg.count;
        sum.mask_file = many ? cfg.anno_file : cfg.mask;
        sum.mask = &mask;
        sum.genes_file = many ? cfg.set_list : cfg.genes;
        sum.genes = static_cast<long>(many ? plan_in.sets.size() : genes.size());
        sum.merged = merged;
        sum.map = &map;
        sum.build = cfg.build;
        sum.left_out = &left_out;
        // The file gets whole lists, the printed text the same parts in the same order with lists
        // cut at printed_list.
        std::string full = summary_text(sum, static_cast<size_t>(-1)) + trait_lines + checks_full;
        result.summary = summary_text(sum, printed_list) + trait_lines + checks_printed;
        if (many) {
            full += plan_summary(test_plan, static_cast<size_t>(-1));
            result.summary += plan_summary(test_plan, printed_list);
        }
        full += denovo_full;
        result.summary += denovo_printed;
        // The chain stops at the first failed write. Blocks made ahead fit the store because in
        // that case no trio was dropped and trio_index maps each trio to itself.
        ok = (cfg.text ? write_trio_file(o.pedigree, plan, v.store, TrioWriting{cfg.threads}, err)
                       : write_store(o.pedigree,
                                     store_from_lists(plan, v.lists, trio_index, cfg.threads,
                                                      true, variant_models(v), &made),
                                     err)) &&
             write_region_file(o.regions, map.regions, err) &&
             write_output_bytes(o.summary, full.data(), full.size(), err) &&
             (!many || write_test_plan(o.tests, test_plan, err));
    }
    // Tested on the phenotypes after any covariate fit, which are the values written for orvane.
    if (ok && all_centred_zero(plan.pheno))
        result.warnings.push_back(centred_zero_warning(plan));
    const std::vector<OutputFile*> files = all_files(v, o, many, denovo);
    if (!ok || !commit_outputs(files, err))
        return false;
    std::vector<std::string> names;
    for (const OutputFile* f : files)
        names.push_back(base_name(f->path));
    // The manifest lists bare names, so it stays true when the build folder takes its final place.
    // It is written after the commit, when the listed files have their names.
    if (!write_study_manifest(build.dir, manifest_settings(cfg, plan, many), names, err))
        return false;
    // The summary goes out once the study is complete but before it is
    // swapped in: a standard output that cannot take it (a full disk,
    // /dev/full) fails the run with nothing changed, rather than after it.
    if (std::fputs(result.summary.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        // fputs may only fill the buffer; the flush is what brings a failed write to light.
        set_error(err, "standard output", 0, "write failed: %s (nothing was written to %s)",
                  std::strerror(errno), cfg.out.c_str());
        return false;
    }
    return swap_in_study(build, result.warnings, err);
}

} // namespace

bool run_prepare(const PrepareConfig& cfg, PrepareResult& result, Error& err)
{
    // These live outside the try block: an exception first unwinds prepare_into, whose output
    // files discard themselves, and the folders are removed after that.
    VcfInput vcf;
    CreatedDirs dirs;
    StudyBuild build;
    // Stays false when an exception cuts the assignment short, so the handlers need only set the
    // message.
    bool ok = false;
    // GSL's failures come back as status codes (the covariate fit).
    gsl_set_error_handler_off();
    try {
        ok = prepare_into(cfg, vcf, dirs, build, result, err);
    } catch (const std::bad_alloc&) {
        set_error(err, "", 0, "out of memory (--threads fewer, or more memory)");
    } catch (const std::system_error& e) {
        // A thread that cannot be started: its stack did not fit.
        set_error(err, "", 0, "%s: cannot start a thread (%s)",
                  e.code() == std::errc::resource_unavailable_try_again ||
                          e.code() == std::errc::not_enough_memory
                      ? "out of memory"
                      : "internal error",
                  e.what());
    }
    // Runs on success, failure and PLINK input alike, so it must accept a VcfInput that was never
    // opened.
    close_vcf(vcf);
    // The outputs' temporaries are gone by now.
    if (!ok) {
        // The message is reworded while build still describes the folder. The build folder then
        // goes before the created folders, since it may lie inside one of them.
        err.text = as_shown(build, err.text);
        abandon_study_build(build);
        remove_created_dirs(dirs);
    }
    return ok;
}

int prepare_main(int argc, char** argv)
{
    // A file size limit or a closed pipe is a failed write, reported like
    // any other, not a signal halfway through the output.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    remove_temporaries_on_signals();
    PrepareConfig cfg;
    Error err;
    switch (parse_prepare_args(argc, argv, cfg, err)) {
    case PrepareParse::help:
        std::fputs(prepare_usage(), stdout);
        // The flush is checked because a short text may sit in the buffer until then, and a full
        // disk would otherwise pass as success.
        return std::fflush(stdout) == 0 ? 0 : exit_bad_input;
    case PrepareParse::version:
        std::fputs(ORVANE_VERSION_LINE, stdout);
        return std::fflush(stdout) == 0 ? 0 : exit_bad_input;
    case PrepareParse::error:
        print_error_as(program, err);
        return exit_bad_input;
    case PrepareParse::run:
        break;
    }
    PrepareResult result;
    // On failure the warnings gathered so far are not shown; stderr gets the error alone.
    if (!run_prepare(cfg, result, err)) {
        print_error_as(program, err);
        return exit_bad_input;
    }
    // (The summary is out already: see prepare_into.)
    for (const std::string& w : result.warnings)
        std::fprintf(stderr, "%s: warning: %s\n", program, w.c_str());
    // Warnings do not change the status: the study is complete and in place.
    return 0;
}
