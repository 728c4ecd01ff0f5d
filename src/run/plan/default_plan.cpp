/*
 * Turns the run's regions into a plan of one mask and one frequency bin; regions carry just name
 * and bounds, since all_members replaces member lists.
 */
#include "run/plan/default_plan.h"

PlanFile default_plan(const RunData& data, const std::string& bin_name, float bound)
{
    PlanFile plan;
    plan.all_members = true;
    plan.masks = {"all"};
    plan.bins = {PlanBin{bin_name, bound, false}};
    plan.regions.reserve(data.regions.size());
    for (const Region& g : data.regions) {
        PlanRegionTests r;
        r.name = g.gene;
        r.first = g.start_gene;
        r.last = g.end_gene;
        plan.regions.push_back(std::move(r));
    }
    return plan;
}
