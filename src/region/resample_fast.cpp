#include "region/resample_fast.h"

#include <algorithm>

#include "region/stat_kernels.h"

namespace {

// Data with an infinity or NaN in it: flipping by XOR and by multiplication
// can differ in a NaN's sign, so evaluate exactly as the reference loop does,
// with the signs from the same stream.
void resample_nonfinite(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                        float centre, int32_t ro, int32_t n_perm, SignSource& signs,
                        FastScratch& scratch, float* Qstat_p)
{
    const size_t sn = static_cast<size_t>(n);
    scratch.masks.resize(sn);
    scratch.plain.flip_sign.resize(sn);
    for (int32_t k = 0; k < n_perm; ++k) {
        draw_sign_masks(signs, n, 1, scratch.masks.data());
        for (size_t t = 0; t < sn; ++t)
            scratch.plain.flip_sign[t] = scratch.masks[t] ? -1 : 1;
        Qstat_p[k] = flipped_statistic(w, pheno, n, centre, ro, scratch.plain);
    }
}

} // namespace

void prepare_fast(const RegionWork& w, const std::vector<float>& pheno, int32_t n, float centre,
                  int32_t ro, FastProducts& p)
{
    const size_t sn = static_cast<size_t>(n);
    const int32_t m = w.n_selected;
    if (ro == 0) {
        p.a.resize(sn * static_cast<size_t>(m));
        precompute_vc(w.geno.data(), pheno.data(), centre, n, m, p.a.data());
    } else if (ro == 1) {
        p.a.resize(sn);
        precompute_burden(w.geno.data(), w.weight.data(), pheno.data(), centre, n, m,
                          p.a.data());
    }
    p.lanes_ok = (ro == 0 || ro == 1) && all_finite(p.a.data(), p.a.size());
}

void resample_fast_block(const RegionWork& w, const FastProducts& p,
                         const std::vector<float>& pheno, int32_t n, float centre, int32_t ro,
                         int32_t count, SignSource& signs, FastScratch& scratch, float* Qstat_p)
{
    if (!p.lanes_ok) {
        resample_nonfinite(w, pheno, n, centre, ro, count, signs, scratch, Qstat_p);
        return;
    }
    const size_t sn = static_cast<size_t>(n);
    const int32_t m = w.n_selected;
    const int32_t L = resample_lanes;
    scratch.masks.resize(sn * L);
    scratch.packed.resize(sn * L);
    scratch.out.resize(L);
    for (int32_t k = 0; k < count; k += L) {
        const int32_t batch = std::min(L, count - k);
        const uint32_t* masks = scratch.masks.data();
        draw_sign_masks(signs, n, batch, scratch.masks.data());
        if (batch < L) {
            // Lay the partial batch out at full width; the spare lanes are unused.
            std::fill(scratch.packed.begin(), scratch.packed.end(), 0u);
            for (size_t t = 0; t < sn; ++t)
                for (int32_t l = 0; l < batch; ++l)
                    scratch.packed[t * L + static_cast<size_t>(l)] =
                        scratch.masks[t * static_cast<size_t>(batch) + static_cast<size_t>(l)];
            masks = scratch.packed.data();
        }
        if (ro == 0)
            vc_stat_lanes(p.a.data(), w.weight.data(), n, m, masks, L, scratch.out.data());
        else
            burden_stat_lanes(p.a.data(), n, masks, L, scratch.out.data());
        std::copy(scratch.out.begin(), scratch.out.begin() + batch, Qstat_p + k);
    }
}

void resample_fast(const RegionWork& w, const std::vector<float>& pheno, int32_t n, float centre,
                   int32_t ro, int32_t n_perm, SignSource& signs, FastScratch& scratch,
                   float* Qstat_p)
{
    prepare_fast(w, pheno, n, centre, ro, scratch.products);
    resample_fast_block(w, scratch.products, pheno, n, centre, ro, n_perm, signs, scratch,
                        Qstat_p);
}
