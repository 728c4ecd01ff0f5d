// The transmission residual on X outside the pseudo-autosomal regions: the
// offspring's code minus its expectation. A son expects half his mother's
// code, a daughter her father's code plus half her mother's. Under the null
// every non-zero residual is +-0.5 with equal chance, as on the autosomes.
#pragma once
#include <cstdint>

// a - m / 2, in single precision.
float x_residual_son(int32_t a, int32_t m);

// (x - f) - m / 2, in single precision.
float x_residual_daughter(int32_t x, int32_t f, int32_t m);

// The residual table of a sex, indexed [offspring][father][mother] over the
// codes 0 to 2 (entries outside the model are those of the formulas).
struct XResiduals {
    float son[3][3][3];
    float daughter[3][3][3];
};
XResiduals build_x_residuals();
