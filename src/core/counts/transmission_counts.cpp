/*
 * Sets up what a run needs to count transmissions, then does the adding: add_trio folds one trio's
 * rule into a running sum and add_counts merges two sums. The context keeps a pointer to the run
 * data, which therefore has to outlive it.
 */
#include "core/counts/transmission_counts.h"

void add_counts(TransmissionCounts& sum, const TransmissionCounts& c)
{
    sum.t += c.t;
    sum.u += c.u;
    sum.t_affected += c.t_affected;
    sum.u_affected += c.u_affected;
    sum.t_unaffected += c.t_unaffected;
    sum.u_unaffected += c.u_unaffected;
    sum.t_paternal += c.t_paternal;
    sum.u_paternal += c.u_paternal;
    sum.t_maternal += c.t_maternal;
    sum.u_maternal += c.u_maternal;
}

bool binary_trait(const std::vector<float>& pheno)
{
    for (float p : pheno)
        if (p != 0.0f && p != 1.0f)
            return false;
    // An empty list passes the loop, so it is turned down here.
    return !pheno.empty();
}

void init_count_context(CountContext& ctx, const RunData& data, float centre)
{
    ctx.data = &data;
    ctx.rules = build_transmission_table();
    ctx.binary = binary_trait(data.pheno);
    const size_t n = static_cast<size_t>(data.n);
    // Class 2 matches neither branch of add_trio, so a quantitative trait leaves the affected and
    // unaffected counts at 0.
    ctx.trait_class.assign(n, 2);
    ctx.centred.resize(n);
    for (size_t t = 0; t < n; ++t) {
        if (ctx.binary)
            ctx.trait_class[t] = data.pheno[t] == 1.0f ? 1 : 0;
        ctx.centred[t] = data.pheno[t] - centre;
    }
}

void add_trio(TransmissionCounts& c, const TrioTransmission& r, uint8_t trait_class)
{
    c.t += r.t;
    c.u += r.u;
    c.t_paternal += r.t_paternal;
    c.u_paternal += r.u_paternal;
    c.t_maternal += r.t_maternal;
    c.u_maternal += r.u_maternal;
    if (trait_class == 1) {
        c.t_affected += r.t;
        c.u_affected += r.u;
    } else if (trait_class == 0) {
        c.t_unaffected += r.t;
        c.u_unaffected += r.u;
    }
}
