/*
 * Prints the run's settings as label and value lines, through two overloads of one helper that
 * flushes each line so that a write error shows at the line where it happens. The lines form one
 * && chain: the first failure skips the rest and becomes the result.
 */
#include "run/driver/banner.h"

#include <cstdio>

namespace {

bool put(const char* label, const char* value)
{
    return std::printf("%s%s\n", label, value) >= 0 && std::fflush(stdout) == 0;
}

bool put(const char* label, int32_t value)
{
    return std::printf("%s%d\n", label, value) >= 0 && std::fflush(stdout) == 0;
}

} // namespace

bool print_banner(const RunConfig& cfg, int32_t n_variants, int32_t n_regions, int32_t n)
{
    return put("Orvane Version 2 ", "") && put("Last updated Mar 18, 2013 ", "") &&
           put("Number of Variants = ", n_variants) && put("Number of Regions = ", n_regions) &&
           put("Number of Trios = ", n) && put("Pedigree file = ", cfg.pedigree_path.c_str()) &&
           put("Variant Pass file = ", cfg.pass_path.c_str()) &&
           put("Gene file = ", cfg.region_path.c_str()) &&
           put("Weight file = ", cfg.weight_path.c_str()) &&
           put("Result File = ", cfg.result_prefix.c_str()) &&
           put("Mendelian Error File = ", cfg.mendel_prefix.c_str());
}
