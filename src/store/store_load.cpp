/*
 * Moves a store's contents into the run data in two steps. The counts, phenotypes, families and
 * inheritance models are copied first; the carrier lists of the run's column window are read after
 * that, and are also spread into the dense matrix when one is allocated.
 */
#include "store/store_load.h"

#include <cstring>

#include "core/xchrom/x_state.h"

void load_store_counts(const StoreFile& s, RunData& data)
{
    data.pheno = s.pheno;
    data.mend_errors = s.counts[count_errors];
    data.complete_trios = s.counts[count_complete];
    data.parent_alleles = s.counts[count_parents];
    // A store whose families all have one child is a trio run.
    data.family.clear();
    data.family_parent_alleles.clear();
    data.n_families = s.n_families;
    if (!s.family.empty() && s.n_families < data.n) {
        data.family = s.family;
        data.family_parent_alleles = s.counts[count_family_parents];
    }
    // Both are emptied first, so they stay empty unless some variant is model_x; model_x_par alone
    // does not fill them.
    data.variant_model.clear();
    data.x_role.clear();
    bool any_x = false;
    for (uint8_t m : s.models)
        any_x = any_x || m == model_x;
    if (any_x) {
        data.variant_model = s.models;
        data.x_role.resize(static_cast<size_t>(data.n));
        // Sexes lie three to a trio: trio 2 uses entries 6, 7 and 8.
        for (size_t t = 0; t < data.x_role.size(); ++t)
            data.x_role[t] = x_role_of(x_trio(s.sexes[3 * t], s.sexes[3 * t + 1],
                                              s.sexes[3 * t + 2]));
    }
}

bool load_store_lists(const StoreFile& s, RunData& data, Error& err, int threads,
                      const std::vector<uint8_t>* keep)
{
    // One past the last kept column: col_lo 1024 with 100 columns gives 1124.
    const int32_t col_hi = data.col_lo + data.n_cols();
    if (!read_store_lists(s, data.col_lo, col_hi, data.carriers, err, threads,
                          data.trio_state ? nullptr : keep))
        return false;
    if (data.trio_state) {
        // The reference loops' dense form: every trio absent from a list holds 0/0/0.
        const size_t cols = static_cast<size_t>(data.n_cols());
        std::memset(data.trio_state.get(), 0, static_cast<size_t>(data.n) * cols);
        for (size_t c = 0; c < cols; ++c)
            for_each_carrier(data.carriers, data.col_lo + static_cast<int32_t>(c),
                             [&](uint32_t t, uint8_t st) {
                                 // One row per trio: with 100 columns, trio 2 at window column 5
                                 // lands at 205.
                                 data.trio_state[static_cast<size_t>(t) * cols + c] = st;
                             });
    }
    return true;
}

bool load_store(const StoreFile& s, RunData& data, Error& err, int threads,
                const std::vector<uint8_t>* keep)
{
    load_store_counts(s, data);
    // On failure the counts and phenotypes are already replaced, so data is not back in its former
    // state.
    return load_store_lists(s, data, err, threads, keep);
}
