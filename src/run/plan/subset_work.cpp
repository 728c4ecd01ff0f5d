/*
 * Copies the chosen columns of an assembled region into a work area of its own, in the order
 * given, reusing the memory out already has.
 */
#include "run/plan/subset_work.h"

void subset_work(const RegionWork& all, const std::vector<int32_t>& cols, int32_t n,
                 RegionWork& out)
{
    const size_t m = cols.size();
    out.n_selected = static_cast<int32_t>(m);
    // The signs belong to the whole region, so their unit and number stay the same however few
    // columns are kept.
    out.sign_unit = all.sign_unit;
    out.n_signs = all.n_signs;
    out.selected.clear();
    out.pf.clear();
    out.weight.clear();
    out.pf_temp.clear();
    // Column k's carriers lie from col_start[k] to col_start[k + 1]: two columns with 2 and 3
    // carriers give 0, 2, 5. The leading 0 is needed even before the first column.
    out.col_start.assign(1, 0);
    out.col_trio.clear();
    out.col_resid.clear();
    out.geno.clear();
    for (int32_t c : cols) {
        const size_t k = static_cast<size_t>(c);
        out.selected.push_back(all.selected[k]);
        out.pf.push_back(all.pf[k]);
        out.weight.push_back(all.weight[k]);
        if (!all.col_start.empty()) {
            const uint64_t a = all.col_start[k], b = all.col_start[k + 1];
            out.col_trio.insert(out.col_trio.end(), all.col_trio.begin() + static_cast<long>(a),
                                all.col_trio.begin() + static_cast<long>(b));
            out.col_resid.insert(out.col_resid.end(), all.col_resid.begin() + static_cast<long>(a),
                                 all.col_resid.begin() + static_cast<long>(b));
        }
        if (!all.col_start.empty())
            out.col_start.push_back(out.col_trio.size());
    }
    // An empty col_start means that there are no carrier lists, so the leading 0 is taken out
    // again.
    if (all.col_start.empty())
        out.col_start.clear();
    if (all.geno.empty())
        return;
    const size_t m_all = static_cast<size_t>(all.n_selected);
    out.geno.resize(static_cast<size_t>(n) * m);
    // Rows are trios, and the row length shrinks from m_all to m: with 4 columns reduced to 2,
    // trio 3's second kept column moves to entry 7, from entry 12 + cols[1].
    for (size_t t = 0; t < static_cast<size_t>(n); ++t)
        for (size_t c = 0; c < m; ++c)
            out.geno[t * m + c] = all.geno[t * m_all + static_cast<size_t>(cols[c])];
}
