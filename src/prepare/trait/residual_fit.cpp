/*
 * Regresses a trait on an intercept and covariates and returns residuals, coefficients and R^2.
 * Before the real fit, fit_residuals takes the covariates in order and refuses one that is
 * constant or nearly explained by those before it, using least_squares with the covariate itself
 * as the response. The same helper then fits the trait on all columns. GSL objects live in
 * unique_ptrs, so an early return or an exception frees them.
 */
#include "prepare/trait/residual_fit.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_vector.h>

namespace {

// A column is collinear when the fit on the earlier ones leaves less than
// this share of its centred sum of squares.
constexpr double collinear_share = 1e-10;

struct MatrixFree {
    void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
};
struct VectorFree {
    void operator()(gsl_vector* v) const { gsl_vector_free(v); }
};
struct WorkFree {
    void operator()(gsl_multifit_linear_workspace* w) const { gsl_multifit_linear_free(w); }
};
using Matrix = std::unique_ptr<gsl_matrix, MatrixFree>;
using Vector = std::unique_ptr<gsl_vector, VectorFree>;

// GSL's default error handler aborts the program on a failed allocation, so the null test takes
// effect only where that handler has been replaced or turned off. The same holds for the status
// codes tested in least_squares.
Matrix matrix(size_t n, size_t p)
{
    Matrix m(gsl_matrix_alloc(n, p));
    if (!m)
        throw std::bad_alloc();
    return m;
}

Vector vector(size_t n)
{
    Vector v(gsl_vector_alloc(n));
    if (!v)
        throw std::bad_alloc();
    return v;
}

// Sum of squared deviations from the mean, in two passes: {1, 2, 3} has mean 2 and gives 1 + 0 + 1
// = 2. Values too large for a double come out as a non-finite result, which callers test for. An
// empty v gives 0, since the second loop does not run.
double centred_ss(const std::vector<double>& v)
{
    double mean = 0;
    for (double a : v)
        mean += a;
    mean /= static_cast<double>(v.size());
    double ss = 0;
    for (double a : v)
        ss += (a - mean) * (a - mean);
    return ss;
}

// Least squares of y on an intercept and the first p columns of x; the
// residuals into r, the coefficients into c (p + 1).
bool least_squares(const std::vector<double>& y, const std::vector<std::vector<double>>& x,
                   size_t p, std::vector<double>& r, std::vector<double>& c)
{
    const size_t n = y.size();
    Matrix X = matrix(n, p + 1);
    Vector Y = vector(n), C = vector(p + 1), R = vector(n);
    Matrix cov = matrix(p + 1, p + 1);
    // x is indexed [column][row] and the GSL matrix (row, column), hence the swap. Column 0 holds
    // the ones, so c[0] is the intercept and c[j + 1] belongs to x[j]. Columns of x from p on are
    // ignored, which lets the collinearity test fit on a leading part of x.
    for (size_t i = 0; i < n; ++i) {
        gsl_matrix_set(X.get(), i, 0, 1.0);
        for (size_t j = 0; j < p; ++j)
            gsl_matrix_set(X.get(), i, j + 1, x[j][i]);
        gsl_vector_set(Y.get(), i, y[i]);
    }
    std::unique_ptr<gsl_multifit_linear_workspace, WorkFree> work(
        gsl_multifit_linear_alloc(n, p + 1));
    if (!work)
        throw std::bad_alloc();
    double chisq = 0;
    // The residual call needs the coefficients in C, so it must come second; || skips it when the
    // fit fails. cov and chisq are outputs the GSL call demands and are not used further. r and c
    // are left as they were on failure.
    if (gsl_multifit_linear(X.get(), Y.get(), C.get(), cov.get(), &chisq, work.get()) != GSL_SUCCESS ||
        gsl_multifit_linear_residuals(X.get(), Y.get(), C.get(), R.get()) != GSL_SUCCESS)
        return false;
    r.resize(n);
    c.resize(p + 1);
    for (size_t i = 0; i < n; ++i)
        r[i] = gsl_vector_get(R.get(), i);
    for (size_t j = 0; j <= p; ++j)
        c[j] = gsl_vector_get(C.get(), j);
    return true;
}

} // namespace

bool fit_residuals(const std::vector<double>& y, const std::vector<std::vector<double>>& x,
                   const std::vector<std::string>& names, ResidualFit& fit, std::string& why)
{
    const size_t n = y.size();
    const size_t p = x.size();
    char b[512];
    // The fit has p + 1 coefficients, and one more individual is needed for the residuals to mean
    // anything: with n = p + 1 the curve can pass through every point. Two covariates thus need at
    // least 4 offspring. The test also ensures that n is at least 2, so the means below do not
    // divide by zero and x[j][0] exists.
    if (n < p + 2) {
        std::snprintf(b, sizeof b,
                      "%zu offspring with a complete row are too few to fit an intercept and "
                      "%zu covariates",
                      n, p);
        why = b;
        return false;
    }
    std::vector<double> r, c;
    for (size_t j = 0; j < p; ++j) {
        const double ss = centred_ss(x[j]);
        // Must come before the other tests: with an infinite ss the limit collinear_share * ss is
        // infinite too, and the column would be reported as collinear. A NaN in the column is also
        // stopped here.
        if (!std::isfinite(ss)) {
            std::snprintf(b, sizeof b,
                          "covariate '%s' has values too large for the fit (their squares "
                          "overflow double precision); rescale it",
                          names[j].c_str());
            why = b;
            return false;
        }
        if (ss == 0) {
            std::snprintf(b, sizeof b,
                          "covariate '%s' is constant (%g) among the %zu offspring with a "
                          "complete row",
                          names[j].c_str(), x[j][0], n);
            why = b;
            return false;
        }
        // The first covariate has only the intercept before it, and the constant test above has
        // already covered that.
        if (j == 0)
            continue;
        // Column j on the intercept and the columns before it.
        if (!least_squares(x[j], x, j, r, c)) {
            why = "the least-squares fit failed";
            return false;
        }
        double left = 0;
        for (double a : r)
            left += a * a;
        // Measured against the column's own spread, so units do not matter: scaling a covariate by
        // 1000 multiplies both sides by a million. With ss = 50 the column is refused when at most
        // 5e-9 is left.
        if (left <= collinear_share * ss) {
            std::string before;
            for (size_t k = 0; k < j; ++k)
                before += (k ? ", '" : "'") + names[k] + "'";
            std::snprintf(b, sizeof b,
                          "covariate '%s' is collinear with the intercept and %s among the %zu "
                          "offspring with a complete row",
                          names[j].c_str(), before.c_str(), n);
            why = b;
            return false;
        }
    }
    // Writes straight into fit, so fit may already be filled when the overflow test below returns
    // false; its contents count only after a true return.
    if (!least_squares(y, x, p, fit.residual, fit.coef)) {
        why = "the least-squares fit failed";
        return false;
    }
    double res = 0;
    for (double a : fit.residual)
        res += a * a;
    const double tot = centred_ss(y);
    // One infinite or NaN residual makes the whole sum non-finite, so testing res covers them all.
    // The coefficients enter no sum and are tested one by one.
    bool finite = std::isfinite(res) && std::isfinite(tot);
    for (double coef : fit.coef)
        finite = finite && std::isfinite(coef);
    if (!finite) {
        // Squares beyond the double range: no residual can be trusted.
        why = "the least-squares fit overflows (values too large for double precision); "
              "rescale the trait or the covariates";
        return false;
    }
    // A trait with no spread has no variance to explain, so R^2 is NaN while the fit still
    // succeeds. Otherwise, tot = 10 and res = 4 give 0.6.
    fit.r2 = tot > 0 ? 1 - res / tot : std::nan("");
    return true;
}
