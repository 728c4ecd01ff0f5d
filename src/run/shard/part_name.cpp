/*
 * Builds a shard's file name by putting its part number before the ending.
 */
#include "run/shard/part_name.h"

std::string part_name(const std::string& result_name, const ShardSpec& s)
{
    // A table of many tests keeps its own ending.
    const std::string tsv = ".tsv";
    const bool is_tsv = result_name.size() >= tsv.size() &&
                        result_name.compare(result_name.size() - tsv.size(), tsv.size(), tsv) == 0;
    const std::string ext = is_tsv ? tsv : ".txt";
    std::string base = result_name;
    // Only an ending that is there is cut off: res.dat stays whole and becomes
    // res.dat.part-3-of-8.txt.
    if (base.size() >= ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0)
        base.resize(base.size() - ext.size());
    return base + ".part-" + std::to_string(s.k) + "-of-" + std::to_string(s.n) + ext;
}
