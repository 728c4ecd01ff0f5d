// The many-test plan prepare writes beside regions.txt (DIR/tests.txt, laid
// out in docs/tests-format.md): the masks and frequency bins, and per region
// (one per set of the set list that kept a variant) its member variants with
// the masks each belongs to.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "prepare/masks/anno_files.h"
#include "prepare/genes/gene_regions.h"
#include "prepare/masks/mask_file.h"

struct PlanInputs {
    AnnoFile anno;
    std::vector<VariantSet> sets;
    std::vector<MaskDef> masks;
    std::vector<AafBin> bins;
};

struct PlanMember {
    int64_t number = 0;  // 1-based variant number
    std::string masks;   // one '0' or '1' per mask, in mask order
};

struct PlanRegion {
    std::string name;
    int64_t first = 0, last = 0;
    std::vector<PlanMember> members;  // rising numbers
};

struct TestPlan {
    std::vector<MaskDef> masks;
    std::vector<AafBin> bins;
    std::vector<PlanRegion> regions;  // set-list order
    // What matched nothing, each list in file order.
    std::vector<std::string> sets_without_variant;
    std::vector<std::string> categories_in_no_mask;   // of the annotation file
    std::vector<std::string> mask_categories_unused;  // of the mask definitions
    std::vector<std::string> set_ids_unmatched;       // set-list IDs with no variant
    std::vector<std::string> anno_sets_unlisted;      // annotation sets not in the set list
    long anno_lines_in_no_mask = 0;
    long variants_in_several_sets = 0;
};

// The mask of prepare's variant reader: the annotated IDs whose category is
// in some mask (weight 1 in weights.txt), recording which ID each variant hit.
void plan_mask(const PlanInputs& in, Mask& mask);

// The plan from the inputs and the hits the reader recorded.
void build_plan(const PlanInputs& in, const Mask& mask, TestPlan& plan);

// The plan's regions in regions.txt's form.
std::vector<GeneRegion> plan_regions(const TestPlan& plan);
// Drops the plan regions not among kept (by name), keeping the order.
void keep_plan_regions(TestPlan& plan, const std::vector<GeneRegion>& kept);

bool write_test_plan(OutputFile& f, const TestPlan& plan, Error& err);

// Summary lines: the masks and bins, and what matched nothing (at most
// list_limit names per list).
std::string plan_summary(const TestPlan& plan, size_t list_limit);
