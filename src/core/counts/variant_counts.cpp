/*
 * Walks the carriers of one variant, or of all variants of a test, and gathers transmission
 * counts, the number of carriers and the signed score in the same pass. A test first builds a
 * weighted total per trio in the scratch arrays, then makes a second pass over only the trios it
 * touched to form the score and its variance. That pass also puts the scratch entries back to 0,
 * which the next call with the same scratch relies on. Scores are added in single precision, so
 * the order of the additions is part of the result.
 */
#include "core/counts/variant_counts.h"

#include <algorithm>

namespace {

float residual_of(const CountContext& ctx, const ResidualTable& resid, size_t q, uint32_t t,
                  uint8_t state)
{
    const RunData& d = *ctx.data;
    return d.on_x(q) ? resid.x.v[d.x_role[t]][state] : resid.v[state];
}

} // namespace

VariantCounts count_variant(const CountContext& ctx, const ResidualTable& resid, int32_t q)
{
    VariantCounts v;
    const size_t uq = static_cast<size_t>(q);
    each_carrier_state(*ctx.data, q, [&](uint32_t t, uint8_t s) {
        add_trio(v.tu, trio_rule(ctx, uq, t, s), ctx.trait_class[t]);
        ++v.n_carriers;
        v.score = ctx.centred[t] * residual_of(ctx, resid, uq, t, s) + v.score;
    });
    return v;
}

TestCounts count_test(const CountContext& ctx, const ResidualTable& resid, const int32_t* q,
                      const float* w, size_t m, TestCountScratch& sc)
{
    const size_t n = static_cast<size_t>(ctx.data->n);
    // Only a change in the number of trios refills the arrays; otherwise they are taken to be 0
    // already.
    if (sc.total.size() != n) {
        sc.total.assign(n, 0.0f);
        sc.seen.assign(n, 0);
    }
    sc.touched.clear();
    TestCounts out;
    // Row totals column by column: each trio's total gets its columns in
    // rising order, as the burden statistic adds them.
    for (size_t c = 0; c < m; ++c) {
        const size_t uq = static_cast<size_t>(q[c]);
        const float wc = w[c];
        each_carrier_state(*ctx.data, q[c], [&](uint32_t t, uint8_t s) {
            add_trio(out.tu, trio_rule(ctx, uq, t, s), ctx.trait_class[t]);
            // A separate flag is needed because a trio's weighted terms can cancel to a total of 0
            // and it must still count as one carrier trio.
            if (!sc.seen[t]) {
                sc.seen[t] = 1;
                sc.touched.push_back(t);
            }
            sc.total[t] = residual_of(ctx, resid, uq, t, s) * wc + sc.total[t];
        });
    }
    // Trios were listed as the columns met them; sorting makes the score add up in trio order,
    // whichever variant came first.
    std::sort(sc.touched.begin(), sc.touched.end());
    out.n_carrier_trios = static_cast<int32_t>(sc.touched.size());
    const RunData& d = *ctx.data;
    if (d.by_family() && sc.unit_sum.size() != static_cast<size_t>(d.n_families))
        sc.unit_sum.assign(static_cast<size_t>(d.n_families), 0.0);
    for (uint32_t t : sc.touched) {
        const float term = ctx.centred[t] * sc.total[t];
        out.score = term + out.score;
        // A family's trios share one sign: their terms move together.
        if (d.by_family())
            sc.unit_sum[d.family[t]] += static_cast<double>(term);
        else
            out.score_var += static_cast<double>(term) * static_cast<double>(term);
        sc.total[t] = 0.0f;
        sc.seen[t] = 0;
    }
    // The first touched trio of a family adds the squared sum and clears it, so its siblings add 0
    // and the family counts once. Terms 2 and -1 in one family give 1, where separate trios would
    // give 4 + 1 = 5.
    if (d.by_family())
        for (uint32_t t : sc.touched) {
            double& u = sc.unit_sum[d.family[t]];
            out.score_var += u * u;
            u = 0.0;
        }
    return out;
}

TestCounts count_work_test(const CountContext& ctx, const ResidualTable& resid,
                           const RegionWork& all, const std::vector<int32_t>* cols,
                           TestCountScratch& sc)
{
    sc.q.clear();
    sc.w.clear();
    const size_t m = cols ? cols->size() : static_cast<size_t>(all.n_selected);
    for (size_t i = 0; i < m; ++i) {
        // A column is a position in the region's selection, not a variant number; the same
        // position picks both the variant and its weight, which keeps the two lists in step.
        const size_t c = cols ? static_cast<size_t>((*cols)[i]) : i;
        sc.q.push_back(all.selected[c]);
        sc.w.push_back(all.weight[c]);
    }
    return count_test(ctx, resid, sc.q.data(), sc.w.data(), m, sc);
}
