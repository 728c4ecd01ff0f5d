/*
 * Joins the matched calls to the mutation rates and writes the enrichment tables as tab-separated
 * text. region_rates first resolves each region and mask to a position in the flat rate list, and
 * the gene table and class totals then look rates up through it, using the same index for the
 * counts. denovo_class_totals returns numbers and not text, so that the table and the run's
 * summary report the same sums.
 */
#include "run/denovo/denovo_tables.h"

#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "core/denovo/poisson_enrichment.h"

namespace {

// Scientific form keeps very small probabilities from rounding to zero: 0.00012 becomes
// 1.200000e-04.
std::string p_text(double p)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6e", p);
    return buf;
}

// n obs exp ratio p of one status, NA without a rate.
void add_status(std::string& s, int64_t n, int64_t obs, bool has_rate, double mu)
{
    // Each field brings its own leading tab, so the two statuses can be appended one after the
    // other to an open line.
    s += '\t' + std::to_string(n) + '\t' + std::to_string(obs);
    if (!has_rate) {
        s += "\tNA\tNA\tNA";
        return;
    }
    // With 1000 offspring and a rate of 0.001 the expected count is 2 x 1000 x 0.001 = 2, so 5
    // observed calls give a ratio of 2.5. With no offspring of the status it is 0: the ratio
    // becomes NA, but p is still written.
    const double e = denovo_expected(n, mu);
    s += '\t' + shortest_number(e);
    s += '\t' + (e > 0 ? shortest_number(static_cast<double>(obs) / e) : std::string("NA"));
    s += '\t' + p_text(poisson_upper(obs, e));
}

} // namespace

std::string shortest_number(double v)
{
    char buf[32];
    // to_chars without a precision picks the shortest round-trip form, which fits well within 32
    // characters. It writes no terminating null, so the string is built from the end pointer.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::vector<long> region_rates(const PlanFile& plan, const RunData& data, const MutationRates& rates)
{
    std::unordered_map<std::string, long> gene_of;
    for (size_t g = 0; g < rates.genes.size(); ++g)
        gene_of.emplace(rates.genes[g], static_cast<long>(g));
    const size_t nc = plan.masks.size();
    // Each mask's column is looked up once, not once per region; -1 marks a mask the rates file
    // does not have.
    std::vector<int> column(nc);
    for (size_t c = 0; c < nc; ++c)
        column[c] = rate_class(rates, plan.masks[c]);
    // Entries start at -1 and are set only when both gene and column are found. Gene 4 with 3
    // classes and column 1 gives 4 x 3 + 1 = 13. Regions with the same gene name share the same
    // entries.
    std::vector<long> at(data.regions.size() * nc, -1);
    for (size_t j = 0; j < data.regions.size(); ++j) {
        const auto g = gene_of.find(data.regions[j].gene);
        if (g == gene_of.end())
            continue;
        for (size_t c = 0; c < nc; ++c)
            if (column[c] >= 0)
                at[j * nc + c] = g->second * static_cast<long>(rates.classes.size()) + column[c];
    }
    return at;
}

std::string denovo_genes_text(const PlanFile& plan, const RunData& data, const MutationRates& rates,
                              const std::vector<long>& rate_at, const DenovoCounts& counts,
                              const DenovoTrios& trios)
{
    std::string s = "region\tclass\tmu\tn_affected\tobs_affected\texp_affected\tratio_affected\tp_affected\t"
                    "n_unaffected\tobs_unaffected\texp_unaffected\tratio_unaffected\tp_unaffected\n";
    const size_t nc = plan.masks.size();
    for (size_t j = 0; j < data.regions.size(); ++j)
        for (size_t c = 0; c < nc; ++c) {
            const size_t k = j * nc + c;
            const bool has = rate_at[k] >= 0;
            // The 0.0 is never used as a rate: without one the mu column is NA and add_status
            // returns before reading it.
            const double mu = has ? rates.rate[static_cast<size_t>(rate_at[k])] : 0.0;
            s += data.regions[j].gene + '\t' + plan.masks[c] + '\t' + (has ? shortest_number(mu) : "NA");
            add_status(s, trios.n_affected, counts.affected[k], has, mu);
            add_status(s, trios.n_unaffected, counts.unaffected[k], has, mu);
            s += '\n';
        }
    return s;
}

std::vector<DenovoClassTotal> denovo_class_totals(const PlanFile& plan, const RunData& data,
                                                  const std::vector<long>& rate_at,
                                                  const MutationRates& rates, const DenovoCounts& counts,
                                                  const DenovoTrios& trios)
{
    std::vector<DenovoClassTotal> out;
    const size_t nc = plan.masks.size();
    for (size_t c = 0; c < nc; ++c) {
        // A mask without a rate column has no expected count, so it gets no total, though the gene
        // table still lists it.
        if (rate_class(rates, plan.masks[c]) < 0)
            continue;
        for (const bool affected : {true, false}) {
            DenovoClassTotal t;
            t.name = plan.masks[c];
            t.affected = affected;
            t.n_offspring = affected ? trios.n_affected : trios.n_unaffected;
            for (size_t j = 0; j < data.regions.size(); ++j) {
                const size_t k = j * nc + c;
                // Regions without a rate are left out of the observed sum as well as the expected
                // one. Counting their calls would inflate the ratio, as nothing would be expected
                // for them.
                if (rate_at[k] < 0)
                    continue;
                ++t.n_genes;
                t.obs += (affected ? counts.affected : counts.unaffected)[k];
                t.expected += denovo_expected(t.n_offspring, rates.rate[static_cast<size_t>(rate_at[k])]);
            }
            out.push_back(t);
        }
    }
    return out;
}

std::string denovo_offspring_text(const DenovoCounts& counts, const DenovoTrios& trios)
{
    // The vectors of trios and counts run in the same trio order, so one index reads all four.
    std::string s = "offspring\tstatus\tcalls\tcounted\n";
    for (size_t t = 0; t < trios.offspring.size(); ++t)
        s += trios.offspring[t] + '\t' + (trios.affected[t] ? "affected" : "unaffected") + '\t' +
             std::to_string(counts.per_trio_all[t]) + '\t' + std::to_string(counts.per_trio[t]) + '\n';
    return s;
}

std::string denovo_classes_text(const std::vector<DenovoClassTotal>& totals)
{
    std::string s = "class\tstatus\tn_offspring\tn_genes\tobs\texpected\tratio\tratio_lo99\tratio_hi99\tp\n";
    for (const DenovoClassTotal& t : totals) {
        s += t.name + '\t' + (t.affected ? "affected" : "unaffected") + '\t' + std::to_string(t.n_offspring) +
             '\t' + std::to_string(t.n_genes) + '\t' + std::to_string(t.obs) + '\t' + shortest_number(t.expected);
        // The ratio and its interval need a positive expected count to divide by; p is written in
        // both cases.
        if (t.expected > 0) {
            const PoissonInterval iv = poisson_interval(t.obs, 0.99);
            s += '\t' + shortest_number(static_cast<double>(t.obs) / t.expected) + '\t' +
                 shortest_number(iv.lo / t.expected) + '\t' + shortest_number(iv.hi / t.expected);
        } else {
            s += "\tNA\tNA\tNA";
        }
        s += '\t' + p_text(poisson_upper(t.obs, t.expected)) + '\n';
    }
    return s;
}
