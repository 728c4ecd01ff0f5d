#include "core/stat/region_facts.h"

#include <cstring>
#include <vector>

namespace {

// Whether a residual of the row is not 0: the bits of all of them or'ed,
// the sign left out (-0 is 0). No branch per value, so it vectorises.
bool row_informative(const float* row, size_t m)
{
    uint32_t acc = 0;
    for (size_t c = 0; c < m; ++c) {
        uint32_t b;
        std::memcpy(&b, row + c, sizeof b);
        acc |= b;
    }
    return (acc & 0x7fffffffu) != 0;
}

} // namespace

int32_t count_informative_trios(const RegionWork& w, int32_t n, bool all)
{
    const size_t m = static_cast<size_t>(w.n_selected);
    int32_t informative = 0;
    if (w.geno.empty() && m > 0) {
        // Carrier lists: a trio is informative when one of its listed
        // residuals is not 0 (unlisted ones are 0).
        std::vector<uint8_t> seen(all ? static_cast<size_t>(n) : 0);
        for (size_t e = 0; e < w.col_resid.size(); ++e) {
            uint32_t b;
            std::memcpy(&b, &w.col_resid[e], sizeof b);
            if ((b & 0x7fffffffu) == 0)
                continue;
            if (!all)
                return 1;
            uint8_t& s = seen[w.col_trio[e]];
            informative += s == 0;
            s = 1;
        }
        return informative;
    }
    for (size_t t = 0; t < static_cast<size_t>(n); ++t) {
        if (!row_informative(w.geno.data() + t * m, m))
            continue;
        ++informative;
        if (!all)
            break;
    }
    return informative;
}

RegionFacts region_facts(const RegionWork& w, int32_t n, const RunConfig& cfg, float q_obs,
                         const float* Qstat_p)
{
    RegionFacts f;
    const bool table = !cfg.table_path.empty();
    f.n_informative_trios = count_informative_trios(w, n, table);
    if (!table)
        return f;
    f.q_obs = q_obs;
    f.cols = result_columns(q_obs, compute_moments(Qstat_p, cfg.n_perm));
    f.p = compute_pvalues(f.cols, q_obs, Qstat_p, cfg.n_perm);
    return f;
}
