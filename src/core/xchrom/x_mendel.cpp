/*
 * Integer tests of descent and, separately, of range.
 */
#include "core/xchrom/x_mendel.h"

int x_mendel_error_son(int32_t m, int32_t a)
{
    // Codes out of range are not caught here: a 2 with m 1 returns 0, so callers need x_code_valid
    // as well.
    return (m == 0 && a == 1) || (m == 2 && a == 0) ? 1 : 0;
}

int x_mendel_error_daughter(int32_t f, int32_t m, int32_t x)
{
    // 64 bits: codes far outside the model cannot wrap round.
    const int64_t from_mother = int64_t{x} - f;
    if (from_mother != 0 && from_mother != 1)
        return 1;
    return (from_mother == 1 && m == 0) || (from_mother == 0 && m == 2) ? 1 : 0;
}

bool x_code_valid(int32_t code, bool male)
{
    return code >= 0 && code <= (male ? 1 : 2);
}
