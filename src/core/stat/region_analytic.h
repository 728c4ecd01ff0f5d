// p_analytic of an assembled region (see core/analytic/analytic_pvalue.h): the
// dense residual matrix handed to the analytic room as carrier lists.
#pragma once
#include <cstdint>
#include <vector>

#include "core/analytic/analytic_pvalue.h"
#include "core/analytic/region_matrix.h"
#include "core/region/assemble.h"

// One per thread, reused from region to region.
struct RegionAnalytic {
    RegionMatrix a;
    AnalyticScratch s;
    // Families: each family's column sums and the unit phenotypes.
    std::vector<double> unit_sum;
    std::vector<uint32_t> touched;
    std::vector<uint8_t> listed;
    std::vector<float> ones;
    std::vector<double> products;
};

// NaN where undefined (see analytic_pvalue). When w flips families, the
// matrix is over families: a family's entry in a column is the sum over its
// children of r_t G[t][c], in double precision (a family of one child has
// its trio's entry, bit for bit).
double region_p_analytic(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                         float centre, int32_t stat_choice, float q_obs, RegionAnalytic& scratch);
