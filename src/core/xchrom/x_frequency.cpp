/*
 * Turns an allele count and trio number into a smoothed frequency; with both at zero it gives 1,
 * not 0 / 0.
 */
#include "core/xchrom/x_frequency.h"

float x_parental_frequency(float count, int32_t n)
{
    const double denom = 3.0 * static_cast<double>(n) + 1.0;
    return static_cast<float>((static_cast<double>(count) + 1.0) / denom);
}
