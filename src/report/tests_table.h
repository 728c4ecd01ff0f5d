// OUTDIR/tests.tsv of a run of many tests (orvane --study DIR with a plan):
// per region a line per mask x bin x statistic, then its omnibus line. Read
// into one entry per region: its omnibus p-values and the test that drove
// it. Columns are found by their header names.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct OmnibusRow {
    std::string name;
    int32_t first = 0;
    int32_t last = 0;
    long line = 0;         // of the omnibus line
    bool tested = false;   // the omnibus line's status: at least one test was tested
    // NaN where the file says NA.
    double p_acat = std::numeric_limits<double>::quiet_NaN();
    double p_minp = std::numeric_limits<double>::quiet_NaN();
    size_t n_tests = 0;    // test lines of the region
    size_t n_tested = 0;   // of those, tested
    size_t n_degenerate = 0;  // of those, tested:degenerate (no p-value)
    // The tested test with the smallest defined p_test (the first in file
    // order on a tie); best_test empty when no test has a p_test.
    std::string best_test;        // REGION.MASK.BIN
    std::string best_statistic;   // vc, burden or skato
    long long best_n_selected = 0;
    double best_p = std::numeric_limits<double>::quiet_NaN();
};

struct TestsTable {
    std::vector<OmnibusRow> regions;   // in file order
    // Each region's tests as the first region lists them: "MASK.BIN statistic".
    std::vector<std::string> test_names;
    std::vector<std::string> statistics;   // of those lines, in order
    size_t lines_tested = 0;      // not degenerate
    size_t lines_degenerate = 0;  // tested:degenerate: no p-value
    size_t lines_skipped = 0;
    // The resamples of the tested regions (column n_resamples), least and
    // most; below 0: not in the file, or no region tested.
    int64_t resamples_lo = -1, resamples_hi = -1;
};

// Every region must list as many tests as the first one and end with its
// omnibus line; an omnibus line is tested exactly when one of its tests is.
bool read_tests_table(const std::string& path, TestsTable& table, Error& err);

// The first `count` regions (all when fewer), smallest p_acat first; NA
// last; ties in file order.
std::vector<size_t> rank_by_acat(const TestsTable& table, size_t count);
