/*
 * Reduces a region's entry list to the integer form that the sign enumeration reads. A first pass
 * over the entries finds the units and the largest contribution, which fixes the binary scale;
 * passes over the columns then form the burdens, split shared columns from the constant term, and
 * lay out the shared entries unit by unit. Each pass recomputes contributions through the same
 * lambda and skips the same zero and non-finite ones, so the counts and the later fills agree. The
 * caller's index vector maps trios to units during the call and must hold -1 throughout between
 * calls.
 */
#include "core/exact/exact_units.h"

#include <algorithm>
#include <cmath>

namespace {

// The binary exponent that puts the largest size just below 2^56: 26 such
// values summed stay below 2^61.
int fixed_exponent(double largest)
{
    // Written as a negation so that NaN takes this path as well as zero.
    if (!(largest > 0.0))
        return 0;
    int x = 0;
    std::frexp(largest, &x);  // largest < 2^x
    // For largest = 3, frexp gives x = 2 and the exponent is 54; 3 * 2^54 lies between 2^55 and
    // 2^56.
    return 56 - x;
}

int64_t to_fixed(double v, int e)
{
    // Rounds to nearest, so a contribution very small beside the largest can become 0 while its
    // unit still counts in k.
    return static_cast<int64_t>(std::llround(std::ldexp(v, e)));
}

} // namespace

void exact_units(const RegionMatrix& g, std::span<const float> weight, std::span<const float> pheno,
                 float centre, std::span<const double> products, ExactUnits& u,
                 std::vector<int32_t>& index)
{
    u = ExactUnits{};
    // Growing refills the whole vector with -1; otherwise the entries are taken to be -1 already,
    // as the reset at the end of this function leaves them.
    if (index.size() < pheno.size())
        index.assign(pheno.size(), -1);
    const bool given = products.size() == g.trio.size();
    auto contribution = [&](int64_t e) {
        if (given)
            return products[static_cast<size_t>(e)];
        // The centred phenotype as the statistic forms it, in single precision.
        const float r = pheno[static_cast<size_t>(g.trio[static_cast<size_t>(e)])] - centre;
        return static_cast<double>(r) * static_cast<double>(g.residual[static_cast<size_t>(e)]);
    };
    // The units, by rising trio.
    std::vector<int32_t> trios;
    double largest = 0.0;
    for (size_t e = 0; e < g.trio.size(); ++e) {
        const double a = contribution(static_cast<int64_t>(e));
        if (!std::isfinite(a)) {
            // The entry is left out of largest so that the scale stays finite. The cleared flag is
            // what makes the p-value functions decline the test.
            u.finite = false;
            continue;
        }
        if (a == 0.0)
            continue;
        largest = std::max(largest, std::fabs(a));
        int32_t& at = index[static_cast<size_t>(g.trio[e])];
        if (at < 0) {
            // A placeholder that only marks the trio as seen, so it is listed once; its unit
            // number follows after the sort.
            at = 0;
            trios.push_back(g.trio[e]);
        }
    }
    // Sorting makes unit numbers independent of the order of entries: trios met as 7, 2, 5 become
    // units 2, 0, 1.
    std::sort(trios.begin(), trios.end());
    for (size_t i = 0; i < trios.size(); ++i)
        index[static_cast<size_t>(trios[i])] = static_cast<int32_t>(i);
    u.k = static_cast<int32_t>(trios.size());
    u.vc_exponent = fixed_exponent(largest);
    const size_t k = trios.size();

    // Columns: carried by two units or more (shared), or a constant term.
    std::vector<int32_t> carriers(static_cast<size_t>(g.m), 0);
    std::vector<int32_t> per_unit(k + 1, 0);
    std::vector<double> b(k, 0.0);
    for (int32_t c = 0; c < g.m; ++c) {
        const double w = static_cast<double>(weight[static_cast<size_t>(c)]);
        for (int64_t e = g.col_start[static_cast<size_t>(c)];
             e < g.col_start[static_cast<size_t>(c) + 1]; ++e) {
            const double a = contribution(e);
            if (!std::isfinite(a) || a == 0.0)
                continue;
            // Counts entries, which equals the number of units only if a unit has at most one
            // entry per column.
            ++carriers[static_cast<size_t>(c)];
            b[static_cast<size_t>(index[static_cast<size_t>(g.trio[static_cast<size_t>(e)])])] +=
                w * a;
        }
    }
    std::vector<int32_t> shared_of(static_cast<size_t>(g.m), -1);
    for (int32_t c = 0; c < g.m; ++c) {
        const double w = static_cast<double>(weight[static_cast<size_t>(c)]);
        if (carriers[static_cast<size_t>(c)] >= 2) {
            shared_of[static_cast<size_t>(c)] = u.shared++;
            u.w2.push_back(w * w);
            u.obs_sum.push_back(0);
        }
        for (int64_t e = g.col_start[static_cast<size_t>(c)];
             e < g.col_start[static_cast<size_t>(c) + 1]; ++e) {
            const double a = contribution(e);
            if (!std::isfinite(a) || a == 0.0)
                continue;
            const int64_t v = to_fixed(a, u.vc_exponent);
            const int32_t s = shared_of[static_cast<size_t>(c)];
            if (s < 0) {
                const double d = static_cast<double>(v);
                // Squaring removes the sign, so this term is the same in each pattern. It uses the
                // fixed-point value to be on the same scale as w2 times a squared sum.
                u.constant += (w * w) * d * d;
                continue;
            }
            // Only enumerated tests (at most 26 units) read the sum, where it
            // stays below 2^61; with thousands of units it may wrap, which
            // unsigned arithmetic keeps defined.
            int64_t& sum = u.obs_sum[static_cast<size_t>(s)];
            sum = static_cast<int64_t>(static_cast<uint64_t>(sum) + static_cast<uint64_t>(v));
            ++per_unit[static_cast<size_t>(index[static_cast<size_t>(g.trio[static_cast<size_t>(e)])]) + 1];
        }
    }
    // Counts were stored one place up, so a running sum gives the offsets: units with 2, 0 and 3
    // entries yield 0, 2, 2, 5. A unit found only in unshared columns gets an empty range.
    u.unit_start.assign(k + 1, 0);
    for (size_t i = 0; i < k; ++i)
        u.unit_start[i + 1] = u.unit_start[i] + per_unit[i + 1];
    u.col.resize(static_cast<size_t>(u.unit_start[k]));
    u.value.resize(u.col.size());
    // A write cursor per unit, copied so that unit_start itself stays intact.
    std::vector<int32_t> fill(u.unit_start.begin(), u.unit_start.end() - 1);
    for (int32_t c = 0; c < g.m; ++c) {
        const int32_t s = shared_of[static_cast<size_t>(c)];
        if (s < 0)
            continue;
        for (int64_t e = g.col_start[static_cast<size_t>(c)];
             e < g.col_start[static_cast<size_t>(c) + 1]; ++e) {
            const double a = contribution(e);
            if (!std::isfinite(a) || a == 0.0)
                continue;
            const size_t i = static_cast<size_t>(index[static_cast<size_t>(g.trio[static_cast<size_t>(e)])]);
            const size_t at = static_cast<size_t>(fill[i]++);
            u.col[at] = s;
            // The same rounding as in the pass that formed obs_sum, so the entries of a column add
            // up to exactly its observed sum.
            u.value[at] = to_fixed(a, u.vc_exponent);
        }
    }
    double b_largest = 0.0;
    for (double v : b)
        b_largest = std::max(b_largest, std::fabs(v));
    u.burden_exponent = fixed_exponent(b_largest);
    u.burden.resize(k);
    for (size_t i = 0; i < k; ++i) {
        u.burden[i] = to_fixed(b[i], u.burden_exponent);
        // Tested after rounding: a unit whose weighted terms cancel across columns does not count,
        // though it is still one of the k units.
        u.burden_units += u.burden[i] != 0;
    }
    // Resets only the entries this call touched, which restores the -1 state without a pass over
    // all trios.
    for (int32_t t : trios)
        index[static_cast<size_t>(t)] = -1;
}
