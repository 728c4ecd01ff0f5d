// The run-wide data: filled by the readers and quality control, read by the
// region test. Owned by the driver and passed by reference. Indices are
// 0-based here; trio and variant numbers shown to the user are 1-based.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/carriers/carrier_lists.h"

struct Region {
    std::string gene;       // at most 99 characters
    int32_t start_gene = 0; // start_gene: the region's first variant number, 1-based, inclusive
    int32_t end_gene = 0;   // end_gene: the region's last variant number, 1-based, inclusive
};

struct RunData {
    int32_t n = 0;        // trios
    int32_t nall = 0;     // nall: the number of variants (weight file lines), all kept or not
    int32_t n_regions = 0;

    // The genotypes after quality control, as the lists of each kept
    // variant's carriers (core/carriers/carrier_lists.h): what every run but the
    // reference reads.
    CarrierLists carriers;
    // The same dense, for the reference loops (--plain) and hand-built data:
    // one byte per trio and kept variant, trio-major (row t holds variants
    // col_lo..col_hi-1), filled by the readers only when allocated. After
    // quality control every trio is either a valid code triple or cleared;
    // see core/qc/trio_state.h for the encoding.
    std::unique_ptr<uint8_t[]> trio_state;
    // The variants whose genotypes are kept: [col_lo, col_hi), col_hi
    // clamped to nall. A whole run keeps all; a shard only those its
    // regions read. Every per-variant count covers all variants regardless.
    int32_t col_lo = 0;
    int32_t col_hi = std::numeric_limits<int32_t>::max();

    std::vector<float> pheno;      // offspring phenotype per trio
    std::vector<float> pass;       // per variant
    std::vector<float> weight_ns;  // weight_ns: per variant its weight (the weight file)
    std::vector<float> mend;       // mend: per variant its Mendelian error rate
    std::vector<int32_t> mend_errors;     // per variant inconsistent complete trios
    std::vector<int32_t> complete_trios;  // per variant complete trios
    // Per variant: the parental codes summed over the trios after quality
    // control (a cleared trio adds 0). The parental frequency of every
    // variant follows from it, so regions can be selected without the
    // genotypes themselves.
    std::vector<int32_t> parent_alleles;
    // Per variant: the parental allele frequency derived from it (set by the
    // driver before the regions are planned; empty in the reference loops,
    // which count it region by region).
    std::vector<float> parent_freq;
    // A plan's frequency bins (run/plan/plan_bins.h): per variant the parents'
    // alternate-allele frequency the bins compare, and whether one bin of
    // the plan holds the variant. in_bins, when set, takes the place of the
    // frequency bound in the selection; both are empty outside a plan run.
    std::vector<float> bin_freq;
    std::vector<uint8_t> in_bins;
    std::vector<Region> regions;
    // From the study store: per variant its model (store/store_format.h:
    // 0 autosome, 1 X PAR, 2 X outside the PARs) and per trio its role on
    // X (core/xchrom/x_state.h). Empty from the text trio file: all autosomal.
    std::vector<uint8_t> variant_model;
    std::vector<uint8_t> x_role;

    // Families (family/families.h), when the run resamples them: per trio
    // its family, their number, and per variant the parental codes summed
    // once per family. Empty (a family per trio) from the text trio file,
    // an older store, or with --flip-unit trio.
    std::vector<uint32_t> family;
    int32_t n_families = 0;
    std::vector<int32_t> family_parent_alleles;

    int32_t n_cols() const { return std::min(col_hi, nall) - col_lo; }

    // Whether a resample flips families (else trios), and the signs it draws.
    bool by_family() const { return !family.empty(); }
    int32_t sign_units() const { return by_family() ? n_families : n; }

    // Whether variant q (0-based) is on X outside the PARs.
    bool on_x(size_t q) const { return !variant_model.empty() && variant_model[q] == 2; }

    // Trio t's kept genotypes: element q - col_lo is variant q.
    const uint8_t* trio_row(int32_t t) const
    {
        return trio_state.get() + static_cast<size_t>(t) * static_cast<size_t>(n_cols());
    }
};

// Whether data keeps the genotypes of every variant (a whole run).
inline bool keeps_every_column(const RunData& data)
{
    return data.col_lo == 0 && data.n_cols() == data.nall;
}
