/*
 * Computes a region's observed statistic and its sign-flipped resamples from the carrier entries,
 * 32 resamples at a time. prepare_fast must come first: it stores the products that no flip
 * changes except in sign, the slot of each one's sign, and whether the lanes may be used.
 * resample_fast_block then draws a row of sign bits per resample, turns the rows into one word per
 * slot and has a kernel sum the products under those signs. With lanes_ok false it takes the dense
 * route instead, which reads the w.geno that prepare_fast filled.
 */
#include "core/stat/resample_fast.h"

#include <algorithm>
#include <cmath>

#include "core/stat/sparse_stat.h"
#include "core/stat/stat_kernels.h"
#include "core/stat/statistic.h"

// The kernels write all 32 floats whatever the batch size, so out must hold 4 x 32 = 128 bytes.
static_assert(resample_lanes == sparse_lanes && sizeof(FastScratch::out) == 4 * sparse_lanes,
              "a batch is one resample per lane of the carrier kernels");

namespace {

// Data with an infinity or NaN in it: evaluate exactly as the reference loop
// does, on the dense residuals, with the signs from the same stream.
void resample_nonfinite(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                        float centre, int32_t stat_choice, int32_t n_perm, SignSource& signs,
                        FastScratch& scratch, float* Qstat_p)
{
    const size_t sn = static_cast<size_t>(n);
    const int32_t units = signs_per_resample(w, n);
    scratch.masks.resize(static_cast<size_t>(units));
    scratch.plain.flip_sign.resize(sn);
    for (int32_t k = 0; k < n_perm; ++k) {
        draw_sign_masks(signs, units, 1, scratch.masks.data());
        // A non-zero mask means -1, the same sense as a set bit in the lanes.
        for (size_t t = 0; t < sn; ++t)
            scratch.plain.flip_sign[t] =
                scratch.masks[sign_of_trio(w, static_cast<uint32_t>(t))] ? -1 : 1;
        Qstat_p[k] = flipped_statistic(w, pheno, n, centre, stat_choice, scratch.plain);
    }
}

// Tests the difference rather than pheno alone, because subtracting two finite floats can still
// overflow to infinity.
bool all_r_finite(const std::vector<float>& pheno, int32_t n, float centre)
{
    bool ok = true;
    for (int32_t t = 0; t < n; ++t)
        ok &= std::isfinite(pheno[static_cast<size_t>(t)] - centre);
    return ok;
}

} // namespace

void prepare_fast(RegionWork& w, const std::vector<float>& pheno, int32_t n, float centre,
                  int32_t stat_choice, FastProducts& p)
{
    const size_t m = static_cast<size_t>(w.n_selected);
    // p is reused from region to region, and the stat_choice 1 branch appends to these vectors, so
    // they must start empty.
    p.a.clear();
    p.slot.clear();
    p.lanes_ok = (stat_choice == 0 || stat_choice == 1) && all_r_finite(pheno, n, centre) &&
                 all_finite(w.weight.data(), w.weight.size());
    if (p.lanes_ok && stat_choice == 0) {
        // The carriers alone, in trio order: see core/stat/sparse_stat.h.
        const size_t entries = w.col_trio.size();
        p.a.resize(entries);
        p.slot.resize(entries);
        float q = 0.0f;
        for (size_t c = 0; c < m; ++c) {
            float s = 0.0f;
            for (uint64_t e = w.col_start[c]; e < w.col_start[c + 1]; ++e) {
                const uint32_t t = w.col_trio[e];
                // Everything but the sign goes into x, so a resample only has to negate it: r_t =
                // 0.5 and residual -1 store -0.5, and a flip adds +0.5.
                const float x = (pheno[t] - centre) * w.col_resid[e];
                p.a[e] = x;
                p.slot[e] = lane_slot(sign_of_trio(w, t));
                s = x + s;
            }
            // The grouping and column order are those of the kernels, since regrouping would round
            // differently. Weight 2 and s = 3 add (4 x 3) x 3 = 36.
            q = ((w.weight[c] * w.weight[c]) * s) * s + q;
        }
        p.q_obs = q;
        // Two finite factors can still overflow when multiplied, so the products are checked as
        // well. A failure here sends the region to the dense route below, which replaces q_obs.
        p.lanes_ok = all_finite(p.a.data(), p.a.size());
    } else if (p.lanes_ok && stat_choice == 1) {
        // Row totals over each trio's carrier columns in column order; the
        // trios whose total is 0 (of either sign) add a zero to B.
        p.row_total.assign(static_cast<size_t>(n), 0.0f);
        float* T = p.row_total.data();
        for (size_t c = 0; c < m; ++c)
            for (uint64_t e = w.col_start[c]; e < w.col_start[c + 1]; ++e)
                T[w.col_trio[e]] = w.col_resid[e] * w.weight[c] + T[w.col_trio[e]];
        float b = 0.0f;
        for (int32_t t = 0; t < n; ++t) {
            if (T[t] == 0.0f)
                continue;
            const float x = (pheno[static_cast<size_t>(t)] - centre) * T[t];
            // One product per trio is enough here: a flip negates the whole row, so the sign
            // factors out of the row total.
            p.a.push_back(x);
            p.slot.push_back(lane_slot(sign_of_trio(w, static_cast<uint32_t>(t))));
            b = x + b;
        }
        p.q_obs = b * b;
        p.lanes_ok = all_finite(p.a.data(), p.a.size());
    }
    if (!p.lanes_ok) {
        // w.geno has to be filled before the statistic reads it here, and it must stay filled for
        // the resamples that flip it later.
        dense_residuals(w, n);
        p.q_obs = get_kelvo_stat_fast(w.geno.data(), pheno.data(), w.weight.data(), n,
                                      w.n_selected, centre, stat_choice);
    }
}

void resample_fast_block(const RegionWork& w, const FastProducts& p,
                         const std::vector<float>& pheno, int32_t n, float centre,
                         int32_t stat_choice, int32_t count, SignSource& signs,
                         FastScratch& scratch, float* Qstat_p)
{
    if (!p.lanes_ok) {
        resample_nonfinite(w, pheno, n, centre, stat_choice, count, signs, scratch, Qstat_p);
        return;
    }
    // A row of signs per resample: one per trio, or per family.
    const int32_t units = signs_per_resample(w, n);
    // 100 units need 4 words, padded to 8, so rows and lane_words then take 8 x 32 = 256 words
    // each.
    const size_t row_words = sign_row_words(units);
    // Padding words are never written by the draws: zero once.
    if (scratch.rows.size() != row_words * sparse_lanes) {
        scratch.rows.assign(row_words * sparse_lanes, 0u);
        scratch.lane_words.assign(row_words * 32, 0u);
    }
    const uint64_t row_bits = static_cast<uint64_t>(units);
    // A count of 70 runs as batches of 32, 32 and 6.
    for (int32_t k = 0; k < count; k += sparse_lanes) {
        const int32_t batch = std::min(sparse_lanes, count - k);
        // Lanes past a partial batch keep an earlier batch's signs; unused.
        for (int32_t l = 0; l < batch; ++l)
            draw_sign_bits(signs, row_bits, scratch.rows.data() + static_cast<size_t>(l) * row_words);
        sign_lane_words(scratch.rows.data(), row_words, scratch.lane_words.data());
        // lanes_ok implies stat_choice 0 or 1, so the else branch is 1. It must be the choice p
        // was prepared with, because p.a is laid out per entry for one and per trio for the other.
        if (stat_choice == 0)
            vc_sparse_lanes(p.a.data(), p.slot.data(), w.col_start.data(), w.weight.data(),
                            w.n_selected, scratch.lane_words.data(), scratch.out);
        else
            burden_sparse_lanes(p.a.data(), p.slot.data(), p.a.size(), scratch.lane_words.data(),
                                scratch.out);
        // The kernel filled all 32 lanes, but Qstat_p has room for count values only, so a short
        // last batch must not be copied whole.
        std::copy(scratch.out, scratch.out + batch, Qstat_p + k);
    }
}

float resample_fast(RegionWork& w, const std::vector<float>& pheno, int32_t n, float centre,
                    int32_t stat_choice, int32_t n_perm, SignSource& signs, FastScratch& scratch,
                    float* Qstat_p)
{
    prepare_fast(w, pheno, n, centre, stat_choice, scratch.products);
    resample_fast_block(w, scratch.products, pheno, n, centre, stat_choice, n_perm, signs, scratch,
                        Qstat_p);
    // Both routes of prepare_fast set q_obs before any sign is drawn, so it is valid even with
    // n_perm = 0.
    return scratch.products.q_obs;
}
