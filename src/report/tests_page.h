// The parts of the page made from a run of many tests (tests.tsv): what the
// plan held, the quantile-quantile plots of the two omnibus p-values, and the
// regions with the smallest p_acat with the test that drove each.
#pragma once
#include <string>

#include "report/counts_page.h"
#include "report/tests_table.h"
#include "run/table/variant_table.h"

constexpr size_t top_omnibus_regions = 20;

struct TestsView {
    const TestsTable* table = nullptr;
    std::string path;                        // of tests.tsv, as given
    const VariantTable* variants = nullptr;  // positions; null: none
    // Over the tested regions' defined values; NaN when there are none.
    double lambda_acat = 0;
    double lambda_minp = 0;
    const CountsData* counts = nullptr;      // transmission counts; null: none
};

// Omnibus lines that are tested.
size_t tested_regions(const TestsTable& t);

// <dt>/<dd> lines for "What was run".
std::string tests_facts(const TestsView& v);
std::string omnibus_qq_section(const TestsView& v);
// -log10 p_acat of every region along the genome (with the variant table;
// empty without it).
std::string omnibus_region_section(const TestsView& v);
std::string top_omnibus_section(const TestsView& v);
