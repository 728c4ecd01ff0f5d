// What the report can tell of a run from its file names and p-values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/run_settings.h"

// Checks, case by case, two functions that recover facts about a finished run: settings_from_name
// takes the cut-offs and ro out of a result file's name, and empirical_denominator finds the m for
// which the empirical p-values are whole multiples of 1/m. Both must also say when there is
// nothing to find, by a false found or by 0. The tests share no state.
TEST(SettingsFromName, ReadsOrvaneOutputNames)
{
    struct Case {
        const char* path;
        bool found;
        double maf, mendel;
        long long ro;
    };
    // Digits and underscores in the folder or prefix must not be taken for settings:
    // /a_1.5/mendel_ is passed over and 12, -0.5 and 7 are read.
    const Case cases[] = {
        {"result_0.050000_0.050000_0.txt", true, 0.05, 0.05, 0},
        {"out/r0.010000_0.100000_1.txt", true, 0.01, 0.1, 1},
        {"/a_1.5/mendel_12.000000_-0.500000_7.txt", true, 12, -0.5, 7},
        {"0.010000_0.050000_0.txt", true, 0.01, 0.05, 0},   // empty prefix
        {"result.txt", false, 0, 0, 0},
        {"result_0.05_0.05_0.txt", false, 0, 0, 0},          // not six decimals
        {"result_0.050000_0.050000_x.txt", false, 0, 0, 0},
        {"result_0.050000_0.050000_0.csv", false, 0, 0, 0},
        {"result_0.050000-0.050000_0.txt", false, 0, 0, 0},
        {"result_nan_0.050000_0.txt", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const NamedSettings s = settings_from_name(c.path);
        EXPECT_EQ(s.found, c.found) << c.path;
        // The zeros in the cases not found are fillers, so they are not compared.
        if (!c.found || !s.found)
            continue;
        EXPECT_DOUBLE_EQ(s.maf_cutoff, c.maf) << c.path;
        EXPECT_DOUBLE_EQ(s.mendel_cutoff, c.mendel) << c.path;
        EXPECT_EQ(s.ro, c.ro) << c.path;
    }
}

TEST(EmpiricalDenominator, FindsTheResampleGrid)
{
    auto rows_of = [](const std::vector<double>& p) {
        std::vector<ResultRow> rows(p.size());
        for (size_t k = 0; k < p.size(); ++k)
            rows[k].p_empirical = p[k];
        return rows;
    };
    // NaN marks an undefined p-value: it must be ignored beside defined ones, and alone it gives
    // 0.
    const double na = std::nan("");
    struct Case {
        const char* what;
        std::vector<double> p;
        long long m;
    };
    // With 1000 resamples the grid is k/1001: 9.990010e-04 is 1/1001 and 4.995005e-03 is 5/1001.
    // The second case holds only 5/1001 and 3/1001, so inverting its smallest p would give about
    // 334 instead of 1001. The values are rounded as printed, so the fit needs some tolerance.
    const Case cases[] = {
        {"1000 resamples, %.6e", {9.990010e-04, 4.995005e-03, 7.942058e-01, 1.000000e+00}, 1001},
        {"smallest count above 1", {4.995005e-03, 2.997003e-03, na}, 1001},
        {"no resamples", {1.0, 1.0}, 1},
        {"100 resamples", {2.970297e-02, 1.0}, 101},
        {"no grid", {3.141593e-01, 2.718282e-01, 1.414214e-01}, 0},
        {"nothing defined", {na}, 0},
        {"no rows", {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(empirical_denominator(rows_of(c.p)), c.m) << c.what;
}
