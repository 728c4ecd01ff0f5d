// The de novo calls of a study by region x class. A call is counted in
// class M of region R when its variant (matched to DIR/variants.txt by
// chromosome, position, REF and the new ALT) is a member of R with M's bit
// in the plan (every variant of R's span in the plan of a study without
// tests.txt, whose one mask is `all`), passes the pass and weight filters,
// and its offspring is one of the study's trios. The frequency bins and the
// Mendelian rate do not apply: a de novo allele is new in the trio and is
// itself a Mendelian error. A call counts once in each region and class it
// falls in (overlapping regions and masks each count it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/data/run_data.h"
#include "run/denovo/denovo_calls.h"
#include "run/plan/plan_file.h"
#include "run/table/variant_table.h"

// The study's trios as the de novo counts see them: each offspring's
// sample ID and whether it is affected (phenotype 1; 0 unaffected).
struct DenovoTrios {
    std::vector<std::string> offspring;
    std::vector<uint8_t> affected;
    int32_t n_affected = 0, n_unaffected = 0;
};

// Where the calls of denovo.tsv went.
struct DenovoMatch {
    int64_t calls = 0;       // lines of denovo.tsv
    int64_t no_trio = 0;     // offspring not among the study's trios (a trio dropped by the checks)
    int64_t no_variant = 0;  // no variant of variants.txt has its position and alleles
    int64_t filtered = 0;    // the variant fails the pass or weight filter
    int64_t no_class = 0;    // the variant is in no region's class
    int64_t counted = 0;     // counted in one region x class at least
};

struct DenovoCounts {
    size_t n_classes = 0;                   // the plan's masks
    std::vector<int64_t> affected;          // region-major: [region * n_classes + class]
    std::vector<int64_t> unaffected;
    std::vector<int32_t> per_trio;          // calls counted per trio (in any class)
    std::vector<int32_t> per_trio_all;      // every call of the trio in denovo.tsv
    DenovoMatch match;
};

DenovoCounts count_denovo(const PlanFile& plan, const RunData& data, const VariantTable& variants,
                          const std::vector<DenovoCall>& calls, const DenovoTrios& trios);
