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
};

// NaN where undefined (see analytic_pvalue).
double region_p_analytic(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                         float centre, int32_t ro, float q_obs, RegionAnalytic& scratch);
