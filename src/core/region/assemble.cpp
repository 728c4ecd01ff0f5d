/*
 * Turns the trio states of one region into parental allele frequencies, selected variants,
 * residuals and variant weights, all held in a RegionWork that is reused between regions.
 * assemble_region takes these steps in that order, since selection needs the frequencies and the
 * rest covers selected variants alone. It reads carrier lists where they are built, else the full
 * trio rows; after the list route the matrix stays empty until dense_residuals fills it. The
 * phenotype centre is computed separately.
 */
#include "core/region/assemble.h"

#include <bit>

#include <gsl/gsl_randist.h>

#include "core/family/families.h"
#include "core/qc/trio_state.h"
#include "core/xchrom/x_frequency.h"

ResidualTable build_residual_table(const ExpectedGeno& e)
{
    ResidualTable t{};
    // The residual is the offspring code less its expectation given the parents' codes. State 14
    // is 1 * 9 + 1 * 3 + 2, so its entry is 1 - e.v[1][2].
    for (int s = 0; s < n_trio_states; ++s) {
        uint8_t st = static_cast<uint8_t>(s);
        t.v[s] = static_cast<float>(state_offspring(st)) -
                 e.v[state_parent1(st)][state_parent2(st)];
    }
    t.x = build_x_state_residuals();
    return t;
}

namespace {

bool all_affected(const std::vector<float>& pheno, int32_t n)
{
    for (int32_t t = 0; t < n; ++t)
        if (pheno[static_cast<size_t>(t)] != 1.0f)
            return false;
    return true;
}

} // namespace

// The mean phenotype, or 0.05 where the rule sees only affected trios. The sum rule merely
// compares the total with n: phenotypes 2 and 0 add up to 2 and give 0.05, while the other rule
// looks at each value and gives the mean, 1. With n 0 both rules hold, so the division by zero is
// not reached.
float pheno_centre(const std::vector<float>& pheno, int32_t n, CentreRule rule)
{
    float s = 0.0f;
    for (int32_t t = 0; t < n; ++t)
        s += pheno[static_cast<size_t>(t)];
    if (rule == CentreRule::sum ? s == static_cast<float>(n) : all_affected(pheno, n))
        return 0.05f;
    return s / static_cast<float>(n);
}

// True when the sum rule gives 0.05 and the value-by-value rule does not, as for phenotypes 2 and
// 0.
bool centre_rule_misfires(const std::vector<float>& pheno, int32_t n)
{
    return pheno_centre(pheno, n, CentreRule::sum) == 0.05f &&
           pheno_centre(pheno, n, CentreRule::mean) != 0.05f;
}

namespace {

// Parental codes of each state as floats, for the single-precision count.
struct ParentCodes {
    float p1[n_trio_states];
    float p2[n_trio_states];
    constexpr ParentCodes() : p1{}, p2{}
    {
        // The same split as state_parent1 and state_parent2, written out because those are not
        // constexpr and this table is.
        for (int s = 0; s < n_trio_states; ++s) {
            p1[s] = static_cast<float>((s / 3) % 3);
            p2[s] = static_cast<float>(s % 3);
        }
    }
};
constexpr ParentCodes parent_codes;

} // namespace

// Outside the X rule, each unit has two parents with two alleles each, hence 4 per unit. The added
// ones keep a count of 0 above frequency 0: a count of 3 in 10 trios gives 4 / 41, about 0.098.
float parental_frequency(const RunData& data, size_t q, float count)
{
    // Each family's parents once: F families in place of n trios.
    const int32_t units = data.by_family() ? data.n_families : data.n;
    if (data.on_x(q))
        return x_parental_frequency(count, units);
    const double denom = 4.0 * static_cast<double>(units) + 1.0;
    return static_cast<float>((static_cast<double>(count) + 1.0) / denom);
}

void dense_residuals(RegionWork& w, int32_t n)
{
    const size_t m = static_cast<size_t>(w.n_selected);
    // A matrix of full size is taken as already filled for this region, which holds because
    // assemble_region empties geno before it builds the columns.
    if (w.geno.size() == static_cast<size_t>(n) * m)
        return;
    w.geno.assign(static_cast<size_t>(n) * m, 0.0f);
    for (size_t c = 0; c < m; ++c)
        for (uint64_t e = w.col_start[c]; e < w.col_start[c + 1]; ++e)
            w.geno[static_cast<size_t>(w.col_trio[e]) * m + c] = w.col_resid[e];
}

bool assemble_region(const RunData& data, const RunConfig& cfg, const ResidualTable& resid,
                     int32_t j, RegionWork& w)
{
    const Region& g = data.regions[static_cast<size_t>(j)];
    // Both ends are 1-based and inclusive: 5 to 7 gives length 3 and first 4. An end before the
    // start gives length 0, and no column is read.
    const int64_t region_len = int64_t{g.end_gene} - g.start_gene + 1;
    const size_t len = region_len > 0 ? static_cast<size_t>(region_len) : 0;
    const size_t first = static_cast<size_t>(g.start_gene - 1);
    const size_t n = static_cast<size_t>(data.n);
    // Only the kept columns are stored; a region that reads any lies within them.
    const size_t lo = static_cast<size_t>(data.col_lo);
    // The unsigned difference could wrap for an empty region, so it is taken only when there are
    // columns to read.
    const size_t off = len > 0 ? first - lo : 0;

    w.pf_temp.assign(len, 0.0f);
    float* pf_temp = w.pf_temp.data();
    const bool lists = !cfg.plain && data.carriers.built();
    if (!cfg.plain && data.parent_freq.size() == static_cast<size_t>(data.nall)) {
        // The same bits, taken once for all regions while reading.
        for (size_t k = 0; k < len; ++k)
            pf_temp[k] = data.parent_freq[first + k];
    } else if (data.by_family()) {
        // Each family's parents once: those of its first trio that carries a
        // parental allele (its other trios hold the same parents' codes, or
        // were cleared); counted exactly, as integers.
        FamilySeen seen;
        for (size_t k = 0; k < len; ++k) {
            int64_t count = 0;
            family_seen_next(seen, data.n_families);
            auto add = [&](uint32_t t, uint8_t s) {
                // The code test comes first, so a trio with no parental allele does not use up its
                // family's turn. If a family's trios have states 0, 14 and 14, the first is passed
                // over, the second adds 1 + 2 and the third nothing.
                const int32_t codes = state_parent1(s) + state_parent2(s);
                if (codes > 0 && !family_seen(seen, data.family[t]))
                    count += codes;
            };
            if (lists)
                for_each_carrier(data.carriers, static_cast<int32_t>(first + k), add);
            else
                for (size_t t = 0; t < n; ++t)
                    add(static_cast<uint32_t>(t), data.trio_row(static_cast<int32_t>(t))[off + k]);
            pf_temp[k] = parental_frequency(data, first + k, static_cast<float>(count));
        }
    } else if (lists) {
        // A trio not listed adds 0 + 0, which leaves a sum of codes unchanged.
        for (size_t k = 0; k < len; ++k) {
            float& pf = pf_temp[k];
            for_each_carrier(data.carriers, static_cast<int32_t>(first + k),
                             [&](uint32_t, uint8_t s) {
                                 pf = (pf + parent_codes.p1[s]) + parent_codes.p2[s];
                             });
        }
        for (size_t k = 0; k < len; ++k)
            pf_temp[k] = parental_frequency(data, first + k, pf_temp[k]);
    } else {
        // Trios run in the outer loop so that each row is read straight through; until the last
        // loop pf_temp holds allele counts, not frequencies.
        for (size_t t = 0; t < n; ++t) {
            const uint8_t* row = data.trio_row(static_cast<int32_t>(t)) + off;
            for (size_t k = 0; k < len; ++k)
                pf_temp[k] = (pf_temp[k] + parent_codes.p1[row[k]]) + parent_codes.p2[row[k]];
        }
        for (size_t k = 0; k < len; ++k)
            pf_temp[k] = parental_frequency(data, first + k, pf_temp[k]);
    }

    w.selected.clear();
    w.pf.clear();
    for (size_t k = 0; k < len; ++k) {
        size_t q = first + k;
        if (variant_selected(data, cfg, q, pf_temp[k])) {
            w.selected.push_back(static_cast<int32_t>(q));
            w.pf.push_back(pf_temp[k]);
        }
    }
    w.n_selected = static_cast<int32_t>(w.selected.size());
    w.sign_unit = data.by_family() ? data.family.data() : nullptr;
    w.n_signs = data.sign_units();
    // On this return the column lists, geno and weight still hold what an earlier region left;
    // only the selection, its frequencies and the sign fields belong to this one.
    if (w.n_selected < cfg.min_variants)
        return false;

    const size_t m = w.selected.size();
    // Entries of column c run from col_start[c] up to, not including, col_start[c + 1]: columns
    // with 2, 0 and 3 entries give 0, 2, 2, 5.
    w.col_start.assign(m + 1, 0);
    w.col_trio.clear();
    w.col_resid.clear();
    // Without this, a matrix of the same size from the region before would pass the size check in
    // dense_residuals and be kept.
    w.geno.clear();
    const bool sparse = !cfg.plain && data.carriers.built();
    // On X outside the PARs the residual follows the trio's role.
    auto table_of = [&](size_t q, size_t t) {
        return data.on_x(q) ? resid.x.v[data.x_role[t]] : resid.v;
    };
    if (sparse) {
        for (size_t c = 0; c < m; ++c) {
            const bool x = data.on_x(static_cast<size_t>(w.selected[c]));
            for_each_carrier(data.carriers, w.selected[c], [&](uint32_t t, uint8_t s) {
                w.col_trio.push_back(t);
                w.col_resid.push_back(x ? resid.x.v[data.x_role[t]][s] : resid.v[s]);
            });
            w.col_start[c + 1] = w.col_trio.size();
        }
    } else {
        for (size_t c = 0; c < m; ++c) {
            const size_t col = static_cast<size_t>(w.selected[c]) - lo;
            for (size_t t = 0; t < n; ++t) {
                const uint8_t s = data.trio_row(static_cast<int32_t>(t))[col];
                if (s != cleared_trio_state) {
                    w.col_trio.push_back(static_cast<uint32_t>(t));
                    w.col_resid.push_back(table_of(static_cast<size_t>(w.selected[c]), t)[s]);
                }
            }
            w.col_start[c + 1] = w.col_trio.size();
        }
    }
    // Here every trio gets its table value, state 0 included, in rows of m per trio; the column
    // lists above leave state 0 out.
    if (!sparse) {
        w.geno.resize(n * m);
        for (size_t t = 0; t < n; ++t) {
            const uint8_t* row = data.trio_row(static_cast<int32_t>(t));
            float* out = w.geno.data() + t * m;
            for (size_t c = 0; c < m; ++c) {
                const size_t q = static_cast<size_t>(w.selected[c]);
                out[c] = table_of(q, t)[row[q - lo]];
            }
        }
    }
    w.weight.resize(m);
    constexpr size_t memo_slots = 256;
    if (w.weight_memo.size() != memo_slots)
        w.weight_memo.assign(memo_slots, RegionWork::WeightMemo{});
    for (size_t c = 0; c < m; ++c) {
        const uint32_t bits = std::bit_cast<uint32_t>(w.pf[c]);
        // The product wraps at 32 bits and its top 8 bits pick one of 256 slots, so the shift must
        // change with memo_slots. Frequencies that share a slot overwrite each other, which costs
        // a new density but never gives a wrong weight, as the full bits are compared.
        RegionWork::WeightMemo& slot = w.weight_memo[(bits * 2654435761u) >> 24];
        if (!slot.used || slot.bits != bits) {
            // The Beta(1, 25) density is 25 * (1 - pf)^24, so rarer variants weigh more: about
            // 19.6 at 0.01 against 25 near 0.
            const double density = gsl_ran_beta_pdf(static_cast<double>(w.pf[c]), 1.0, 25.0);
            slot = {bits, static_cast<float>(density), true};
        }
        w.weight[c] = slot.weight;
    }
    return true;
}
