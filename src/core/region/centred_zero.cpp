#include "core/region/centred_zero.h"

#include <cstdint>

#include "core/region/assemble.h"

bool all_centred_zero(const std::vector<float>& pheno)
{
    if (pheno.empty())
        return false;
    // Both rules agree here: phenotypes all equal sum to n only when all are 1.
    const float centre = pheno_centre(pheno, static_cast<int32_t>(pheno.size()), CentreRule::sum);
    for (float p : pheno)
        if (p - centre != 0.0f)
            return false;
    return true;
}
