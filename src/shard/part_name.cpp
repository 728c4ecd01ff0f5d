/*
 * Builds a shard's file name from the result name: with k 2 and n 8, "run.txt" and "run" both give
 * "run.part-2-of-8.txt".
 */
#include "shard/part_name.h"

std::string part_name(const std::string& result_name, const ShardSpec& s)
{
    const std::string ext = ".txt";
    std::string base = result_name;
    if (base.size() >= ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0)
        base.resize(base.size() - ext.size());
    return base + ".part-" + std::to_string(s.k) + "-of-" + std::to_string(s.n) + ext;
}
