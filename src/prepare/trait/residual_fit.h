// A quantitative trait adjusted for covariates: the residuals of an
// ordinary least-squares fit with intercept (GSL's multifit, through the
// singular value decomposition).
#pragma once
#include <string>
#include <vector>

struct ResidualFit {
    std::vector<double> residual;   // per individual, in the order given
    std::vector<double> coef;       // intercept, then one per covariate
    double r2 = 0;                  // 1 - SSres / SStot; NaN when the trait is constant
};

// y: the trait per individual; x[j]: covariate j per individual, named
// names[j]. false with why set when the fit is refused: too few
// individuals, a constant covariate, or one that the intercept and the
// covariates before it explain.
bool fit_residuals(const std::vector<double>& y, const std::vector<std::vector<double>>& x,
                   const std::vector<std::string>& names, ResidualFit& fit, std::string& why);
