// The de novo enrichment tables of a study run:
//
// OUTDIR/denovo_genes.tsv, a line per region x class (regions.txt order,
// then the plan's mask order):
//   region class mu        the class's rate of the region's gene (NA: none)
//   n_affected obs_affected exp_affected ratio_affected p_affected
//   n_unaffected obs_unaffected exp_unaffected ratio_unaffected p_unaffected
//       offspring of that status, calls among them, 2 x n x mu, obs / exp
//       and P(X >= obs) for X ~ Poisson(exp) (NA without a rate; ratio NA at
//       exp 0)
//
// OUTDIR/denovo_classes.tsv, a line per class with rates x status, over
// the regions with a rate:
//   class status n_offspring n_genes obs expected ratio ratio_lo99
//   ratio_hi99 p
#pragma once
#include <string>
#include <vector>

#include "core/data/run_data.h"
#include "run/denovo/denovo_counts.h"
#include "run/denovo/mutation_rates.h"
#include "run/plan/plan_file.h"

// Per region and class (region-major) the index into rates.rate, or -1:
// the region's gene or the class has no rate.
std::vector<long> region_rates(const PlanFile& plan, const RunData& data, const MutationRates& rates);

std::string denovo_genes_text(const PlanFile& plan, const RunData& data, const MutationRates& rates,
                              const std::vector<long>& rate_at, const DenovoCounts& counts,
                              const DenovoTrios& trios);

// One class's total over the regions with a rate, of one status.
struct DenovoClassTotal {
    std::string name;
    bool affected = true;
    int64_t n_offspring = 0;
    int64_t n_genes = 0;
    int64_t obs = 0;
    double expected = 0;
};

std::vector<DenovoClassTotal> denovo_class_totals(const PlanFile& plan, const RunData& data,
                                                  const std::vector<long>& rate_at,
                                                  const MutationRates& rates, const DenovoCounts& counts,
                                                  const DenovoTrios& trios);

std::string denovo_classes_text(const std::vector<DenovoClassTotal>& totals);

// OUTDIR/denovo_offspring.tsv, a line per trio in trio order: offspring
// status calls counted (its calls in denovo.tsv, and those counted in a
// region's class).
std::string denovo_offspring_text(const DenovoCounts& counts, const DenovoTrios& trios);

// The shortest text that reads back as the same double.
std::string shortest_number(double v);
