#include "core/region/centred_zero.h"

#include <cstdint>

#include "core/region/assemble.h"

bool all_centred_zero(const std::vector<float>& pheno)
{
    if (pheno.empty())
        return false;
    const float centre = pheno_centre(pheno, static_cast<int32_t>(pheno.size()));
    for (float p : pheno)
        if (p - centre != 0.0f)
            return false;
    return true;
}
