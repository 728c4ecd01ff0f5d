/*
 * Computes the residuals as floats and tabulates them through the same two functions, so a table
 * entry equals the direct call.
 */
#include "core/xchrom/x_residual.h"

float x_residual_son(int32_t a, int32_t m)
{
    return static_cast<float>(a) - static_cast<float>(m) / 2.0f;
}

float x_residual_daughter(int32_t x, int32_t f, int32_t m)
{
    return (static_cast<float>(x) - static_cast<float>(f)) - static_cast<float>(m) / 2.0f;
}

XResiduals build_x_residuals()
{
    XResiduals r{};
    for (int32_t x = 0; x < 3; ++x)
        for (int32_t f = 0; f < 3; ++f)
            for (int32_t m = 0; m < 3; ++m) {
                // f does not enter, so a son's value repeats along that index: x 1, m 2 gives 0
                // for each f.
                r.son[x][f][m] = x_residual_son(x, m);
                r.daughter[x][f][m] = x_residual_daughter(x, f, m);
            }
    return r;
}
