/*
 * Formats the odds ratio of two transmission counts with its bounds, which a UTF-8 en dash joins.
 */
#include "run/counts/tu_text.h"

#include "core/counts/count_columns.h"
#include "core/counts/tu_stats.h"

std::string odds_ratio_text(int64_t t, int64_t u)
{
    const OddsRatio o = tu_odds_ratio(t, u);
    if (t + u == 0)
        return "NA";
    return count_number(o.estimate, "%.3g") + " (" + count_number(o.lo, "%.3g") + "\xE2\x80\x93" +
           count_number(o.hi, "%.3g") + ")";
}
