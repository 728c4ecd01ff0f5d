/*
 * Builds the TADA input table from the study itself and runs the gene test on it. Each region with
 * a mutation rate becomes a gene: its de novo counts come from the affected offspring, its case
 * and control counts from transmissions in the plan's widest frequency bin, plus external counts
 * if given. Classes follow the order of the TADA priors, which can differ from both the plan's
 * masks and the rate columns, so each source is read through its own index.
 */
#include "run/denovo/study_tada.h"

#include <unordered_map>

#include "core/counts/variant_counts.h"
#include "run/plan/plan_region.h"
#include "run/tada/tada_genes.h"

namespace {

std::string mask_list(const PlanFile& plan)
{
    std::string s;
    for (const std::string& m : plan.masks)
        s += (s.empty() ? "" : ", ") + m;
    return s;
}

} // namespace

// Picks the largest bound among the bins not marked singleton; on a tie the first wins. Bounds
// 0.001, 0.05 and 0.01 give index 1. If all bins are singleton the result is 0.
size_t widest_bin(const PlanFile& plan)
{
    size_t best = 0;
    bool numeric = false;
    for (size_t b = 0; b < plan.bins.size(); ++b)
        if (!plan.bins[b].singleton && (!numeric || plan.bins[b].bound > plan.bins[best].bound)) {
            best = b;
            numeric = true;
        }
    return best;
}

bool study_tada(const RunConfig& cfg, const RunData& data, const PlanFile& plan, const MutationRates& rates,
                const DenovoCounts& counts, const DenovoTrios& trios, const StudyTadaInputs& in, StudyTada& out,
                Error& err)
{
    const size_t nc = in.classes.size();
    const size_t n_masks = plan.masks.size();
    // For class c, mask[c] is its place in the plan and column[c] its place in the rates file.
    // Both must exist, so a missing one ends the run before any counting.
    std::vector<size_t> mask(nc), column(nc);
    for (size_t c = 0; c < nc; ++c) {
        const std::string& name = in.classes[c].name;
        size_t m = 0;
        while (m < n_masks && plan.masks[m] != name)
            ++m;
        if (m == n_masks) {
            set_error(err, cfg.tada_hyper_path, 0, "class '%s' is not a mask of the study's plan (its masks: %s)",
                      name.c_str(), mask_list(plan).c_str());
            return false;
        }
        const int col = rate_class(rates, name);
        if (col < 0) {
            set_error(err, cfg.tada_hyper_path, 0, "class '%s' has no column in the mutation rates %s",
                      name.c_str(), cfg.mutation_rates_path.c_str());
            return false;
        }
        mask[c] = m;
        column[c] = static_cast<size_t>(col);
    }
    std::unordered_map<std::string, size_t> rate_gene, external_gene;
    for (size_t g = 0; g < rates.genes.size(); ++g)
        rate_gene.emplace(rates.genes[g], g);
    if (in.external)
        for (size_t g = 0; g < in.external_counts.genes.size(); ++g)
            external_gene.emplace(in.external_counts.genes[g], g);
    // The transmission counts of each class's test at the widest bin.
    const RegionPlaces no_places;
    PlanShared shared;
    // Set up once, before the loops, because the variant selection and the counting for all
    // regions and classes read from it.
    plan_shared_init(shared, data, cfg, plan, cfg.plan_stats, no_places);
    const size_t nb = plan.bins.size(), bin = widest_bin(plan);
    TadaTable& t = out.table;
    std::unordered_map<std::string, size_t> seen;
    size_t external_used = 0;
    for (size_t j = 0; j < data.regions.size(); ++j) {
        const Region& g = data.regions[j];
        const auto r = rate_gene.find(g.gene);
        // Regions without a rate are skipped before the duplicate check, so a repeated name is
        // refused only when it has a rate.
        if (r == rate_gene.end()) {
            ++out.regions_without_rate;
            continue;
        }
        if (const auto [it, fresh] = seen.emplace(g.gene, j); !fresh) {
            set_error(err, cfg.region_path, static_cast<long>(j + 1),
                      "region '%s' is also on line %zu: TADA takes each gene once", g.gene.c_str(), it->second + 1);
            return false;
        }
        // Without external counts e is the end iterator, so the tests below add nothing and need
        // no separate case.
        const auto e = in.external ? external_gene.find(g.gene) : external_gene.end();
        if (in.external && e == external_gene.end())
            ++out.study_not_external;
        external_used += e != external_gene.end();
        double total_rate = 0;
        for (size_t c = 0; c < nc; ++c) {
            TadaCounts x;
            x.dn = static_cast<double>(counts.affected[j * n_masks + mask[c]]);
            // Tests are numbered mask by mask with nb bins each: mask 2 and bin 1 of 3 bins give
            // test 7.
            const size_t test = mask[c] * nb + bin;
            int64_t tr = 0, un = 0;
            // Variant numbers start at 1 and the region's span is clipped to 1..nall, while the
            // selection and counting calls take them from 0. A span wholly outside that range
            // leaves both sums at zero.
            for (int32_t v = std::max(g.start_gene, 1); v <= std::min(g.end_gene, data.nall); ++v) {
                const size_t q = static_cast<size_t>(v - 1);
                if (!plan_test_selects(shared, static_cast<int32_t>(j), test, q))
                    continue;
                const TransmissionCounts tu = count_variant(shared.counts, shared.resid, v - 1).tu;
                tr += tu.t_affected;
                un += tu.u_affected;
            }
            x.cases = static_cast<double>(tr);
            x.ctrls = static_cast<double>(un);
            if (e != external_gene.end()) {
                // External counts are laid out by class of the priors, so c indexes them directly,
                // without mask or column.
                const TadaCounts& ext = in.external_counts.counts[e->second * nc + c];
                x.cases += ext.cases;
                x.ctrls += ext.ctrls;
            }
            const double mu = rates.rate[r->second * rates.classes.size() + column[c]];
            total_rate += mu;
            // Counts and class rates grow by nc entries per gene, while genes, mut_rate and line
            // grow by one. Skipped regions must therefore leave the loop before this point, or the
            // vectors would fall out of step.
            t.counts.push_back(x);
            t.class_rate.push_back(mu);
        }
        t.genes.push_back(g.gene);
        t.mut_rate.push_back(total_rate);
        t.line.push_back(static_cast<long>(j + 1));
    }
    out.external_not_in_study = static_cast<int64_t>(in.external_counts.genes.size() - external_used);
    if (t.genes.empty()) {
        set_error(err, cfg.mutation_rates_path, 0, "no gene of the file is a region of the study (%s)",
                  cfg.region_path.c_str());
        return false;
    }
    // Each affected offspring adds one to all three sizes, as its trio supplies both the
    // transmitted and the untransmitted side. With 500 affected and 1000 external cases and 1200
    // controls, the sizes are 500, 1500 and 1700.
    out.sizes.n_dn = trios.n_affected;
    out.sizes.n_case = trios.n_affected + in.external_sizes.n_case;
    out.sizes.n_ctrl = trios.n_affected + in.external_sizes.n_ctrl;
    TadaGenes genes;
    if (!tada_genes(t, in.classes, out.sizes, cfg.tada_pi0, cfg.region_path, genes, err))
        return false;
    out.text = cfg.fingerprint_line + tada_gene_table(t, in.classes, genes);
    return true;
}
