/*
 * Prepares a study's de novo analysis and turns it into finished text in two steps.
 * read_denovo_inputs checks the phenotypes, names the offspring, and loads calls, rates and any
 * TADA inputs into one DenovoInputs. denovo_results takes that struct unchanged, matches the calls
 * to the plan's regions and classes, and builds the tables and summary lines from the same counts.
 * The counts and the rate indexes share one region-major layout, region * masks + class, so one
 * index serves both. TADA comes last because it reuses the counts of the affected offspring.
 */
#include "run/denovo/denovo_study.h"

#include <cstdio>

#include "base/text/fields.h"
#include "base/text/text_lines.h"
#include "core/denovo/poisson_enrichment.h"
#include "run/denovo/denovo_tables.h"
#include "run/tada/tada_tables.h"

namespace {

// The second field of a member line (FID IID ...), the sample ID.
std::string second_field(std::string_view line)
{
    // The fields are views into the line, so the ID is copied into a string of its own. A line
    // with fewer than two fields gives an empty ID.
    std::vector<std::string_view> f;
    split_fields(line, f);
    return f.size() > 1 ? std::string(f[1]) : std::string();
}

// The offspring ID of each trio: the first of its three lines.
bool offspring_ids(const RunConfig& cfg, const RunData& data, const StoreFile* store, std::vector<std::string>& ids,
                   Error& err)
{
    // One ID is added per trio, in file or store order, so that an ID's position matches the
    // trio's index in data.pheno.
    ids.clear();
    if (store) {
        for (const auto& m : store->members)
            ids.push_back(second_field(m[0]));
        return true;
    }
    TextLines in;
    bool ok = open_lines(in, cfg.pedigree_path, err);
    while (ok && static_cast<int32_t>(ids.size()) < data.n && next_line(in, err))
        if ((in.line - 1) % 3 == 0)
            ids.push_back(in.fields.size() > 1 ? std::string(in.fields[1]) : std::string());
    // The loop also ends when a read fails, so err decides whether the list counts as complete.
    // The file is closed on either path.
    ok = ok && !err.failed();
    close_lines(in);
    return ok;
}

// "1 gene", "2 genes".
std::string counted(int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string count_line(const char* what, int64_t n)
{
    return ", " + std::to_string(n) + " " + what;
}

} // namespace

bool read_denovo_inputs(const RunConfig& cfg, const RunData& data, const StoreFile* store, DenovoInputs& in,
                        Error& err)
{
    DenovoTrios& t = in.trios;
    // Status is stored by trio index, parallel to the offspring IDs filled in below.
    t.affected.resize(static_cast<size_t>(data.n));
    for (int32_t i = 0; i < data.n; ++i) {
        const float p = data.pheno[static_cast<size_t>(i)];
        // The comparison is exact, and a NaN phenotype is refused too, since it differs from both
        // 0 and 1.
        if (p != 0.0f && p != 1.0f) {
            set_error(err, cfg.pedigree_path, 0,
                      "--mutation-rates: the de novo counts need a binary trait (every offspring phenotype 0 "
                      "or 1); trio %d's is %g",
                      i + 1, static_cast<double>(p));
            return false;
        }
        t.affected[static_cast<size_t>(i)] = p == 1.0f;
        // The counters are added to and not reset here, so the caller must pass a fresh
        // DenovoInputs.
        ++(p == 1.0f ? t.n_affected : t.n_unaffected);
    }
    // The first reader that fails stops the chain, and its message is the one left in err.
    if (!offspring_ids(cfg, data, store, t.offspring, err) || !read_denovo_calls(cfg.denovo_calls_path, in.calls, err) ||
        !read_mutation_rates(cfg.mutation_rates_path, in.rates, err))
        return false;
    in.tada = !cfg.tada_hyper_path.empty();
    if (!in.tada)
        return true;
    // The TADA de novo and transmission counts come from affected offspring alone, so without one
    // there is nothing to test.
    if (t.n_affected == 0) {
        set_error(err, cfg.pedigree_path, 0, "--tada: the study has no affected offspring");
        return false;
    }
    StudyTadaInputs& ti = in.tada_in;
    // The classes must be read before the case-control file, whose reader takes them as an
    // argument, as it does the sample sizes set below.
    if (!read_tada_hyper(cfg.tada_hyper_path, ti.classes, err))
        return false;
    ti.external = !cfg.case_control_path.empty();
    ti.external_sizes.n_case = cfg.cc_n_case;
    ti.external_sizes.n_ctrl = cfg.cc_n_ctrl;
    return !ti.external ||
           read_tada_case_control(cfg.case_control_path, ti.classes, ti.external_sizes, ti.external_counts, err);
}

bool denovo_results(const RunConfig& cfg, const RunData& data, const PlanFile& plan, const VariantTable& variants,
                    const DenovoInputs& in, DenovoOutputs& out, Error& err)
{
    // One mask with a rate column is enough to go on. The other masks get NA in the gene table and
    // are left out of the class totals.
    bool any_class = false;
    for (const std::string& m : plan.masks)
        any_class = any_class || rate_class(in.rates, m) >= 0;
    if (!any_class) {
        std::string masks;
        for (const std::string& m : plan.masks)
            masks += (masks.empty() ? "" : ", ") + m;
        set_error(err, cfg.mutation_rates_path, 1, "no class column is a mask of the study's plan (its masks: %s)",
                  masks.c_str());
        return false;
    }
    // Both vectors are indexed by region * masks + class, which the table builders below rely on.
    const DenovoCounts counts = count_denovo(plan, data, variants, in.calls, in.trios);
    const std::vector<long> rate_at = region_rates(plan, data, in.rates);
    out.genes = cfg.fingerprint_line + denovo_genes_text(plan, data, in.rates, rate_at, counts, in.trios);
    const std::vector<DenovoClassTotal> totals =
        denovo_class_totals(plan, data, rate_at, in.rates, counts, in.trios);
    out.classes = cfg.fingerprint_line + denovo_classes_text(totals);
    out.offspring = cfg.fingerprint_line + denovo_offspring_text(counts, in.trios);
    // Which genes have rates, both ways.
    int64_t with_rate = 0, rate_genes_used = 0;
    // One flag per gene of the rates file, so a gene named by two regions is counted as used once,
    // while with_rate counts both regions.
    std::vector<uint8_t> used(in.rates.genes.size(), 0);
    const size_t nc = plan.masks.size();
    for (size_t j = 0; j < data.regions.size(); ++j) {
        long at = -1;
        // The first class with a rate is enough, because all of a region's entries point into the
        // same gene's row.
        for (size_t c = 0; c < nc && at < 0; ++c)
            at = rate_at[j * nc + c];
        if (at < 0)
            continue;
        ++with_rate;
        // An index is gene * classes + column, so dividing by the number of classes gives the gene
        // back: with 3 classes, index 7 is gene 2, column 1.
        used[static_cast<size_t>(at) / in.rates.classes.size()] = 1;
    }
    for (const uint8_t u : used)
        rate_genes_used += u;
    const DenovoMatch& m = counts.match;
    out.summary = "de novo: " + std::to_string(m.calls) + " calls in " + cfg.denovo_calls_path + ": " +
                  std::to_string(m.counted) + " counted" + count_line("of offspring not among the study's trios", m.no_trio) +
                  count_line("at no variant of the study", m.no_variant) +
                  count_line("at variants failing the pass or weight filter", m.filtered) +
                  count_line("in no region's class", m.no_class) + "; " + std::to_string(in.trios.n_affected) +
                  " affected and " + std::to_string(in.trios.n_unaffected) + " unaffected offspring\n";
    const int64_t unused = static_cast<int64_t>(in.rates.genes.size()) - rate_genes_used;
    out.summary += "de novo: mutation rates for " + std::to_string(with_rate) + " of " +
                   counted(static_cast<int64_t>(data.regions.size()), "region", "regions") + "; " +
                   counted(unused, "gene", "genes") + " of " + cfg.mutation_rates_path +
                   (unused == 1 ? " is not a region" : " are not regions") + " of the study; " +
                   cfg.denovo_genes_out + ", " + cfg.denovo_classes_out + ", " +
                   cfg.denovo_offspring_out + "\n";
    for (const DenovoClassTotal& t : totals) {
        // A study without unaffected offspring gets no lines for them. The affected lines are kept
        // even at zero offspring.
        if (!t.affected && t.n_offspring == 0)
            continue;
        char buf[512];
        const PoissonInterval iv = poisson_interval(t.obs, 0.99);
        // The interval is for the observed count; dividing its ends by the expected count puts
        // them on the scale of the ratio. With 6 observed and 4 expected the ratio is 1.5. At zero
        // expected no ratio exists, so the other line is written.
        if (t.expected > 0)
            std::snprintf(buf, sizeof buf,
                          "de novo: class %s, %s offspring: %lld observed, %.4g expected, ratio %.3g (99 %% "
                          "interval %.3g to %.3g)\n",
                          t.name.c_str(), t.affected ? "affected" : "unaffected", static_cast<long long>(t.obs),
                          t.expected, static_cast<double>(t.obs) / t.expected, iv.lo / t.expected,
                          iv.hi / t.expected);
        else
            std::snprintf(buf, sizeof buf, "de novo: class %s, %s offspring: %lld observed, none expected\n",
                          t.name.c_str(), t.affected ? "affected" : "unaffected", static_cast<long long>(t.obs));
        out.summary += buf;
    }
    if (!in.tada)
        return true;
    StudyTada tada;
    // A failure here comes after the other tables are filled, so out is complete only when the
    // function returns true.
    if (!study_tada(cfg, data, plan, in.rates, counts, in.trios, in.tada_in, tada, err))
        return false;
    out.tada = tada.text;
    out.summary += "TADA: " + counted(static_cast<int64_t>(tada.table.genes.size()), "gene", "genes") + " (" +
                   counted(tada.regions_without_rate, "region", "regions") + " without rates), N_dn " +
                   shortest_number(tada.sizes.n_dn) + ", N_case " + shortest_number(tada.sizes.n_case) +
                   ", N_ctrl " + shortest_number(tada.sizes.n_ctrl);
    if (in.tada_in.external)
        out.summary += "; " + counted(tada.external_not_in_study, "gene", "genes") + " of " + cfg.case_control_path +
                       " not in the study, " + counted(tada.study_not_external, "study gene", "study genes") +
                       " not in it";
    out.summary += "; " + cfg.tada_out + "\n";
    return true;
}
