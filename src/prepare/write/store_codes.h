// The study store from prepare's codes: each trio's three code rows turned
// into carrier lists, classified as orvane's text reader classifies the
// pedigree.txt lines the same codes would make (a 9 makes the trio missing,
// an inconsistent trio is cleared and counted), so both give the same run.
// Variants on X outside the PARs follow the X rules (xchrom/): a trio not
// tested on X is neither counted nor listed there. On Y outside its PARs
// only the trios of a son are counted, by the father-to-son rule, and none
// is listed.
#pragma once
#include <vector>

#include "prepare/variants/sample_codes.h"
#include "prepare/trios/trio_code_lists.h"
#include "prepare/trios/trio_plan.h"
#include "store/store_parts.h"

// Blocks are classified and packed on `threads` threads; the parts do not
// depend on the count. models: per variant its store_model (empty: all
// autosomal). Throws std::bad_alloc when memory runs out.
StoreParts store_from_codes(const TrioPlan& plan, const CodeStore& store, int threads,
                            bool compress = true, const std::vector<uint8_t>& models = {});

// The same parts from the trio lists (prepare/trios/trio_code_lists.h) of the
// trios before the checks dropped any: trio_index[t] is list trio t's
// number in plan, or -1 for a dropped one (empty: all kept, the same).
// ahead: blocks made before (store_block_from_lists; those not made are
// made here), taken from.
struct StoreBlock {
    bool made = false;
    StoredPiece piece;
    StoreCounts counts;  // of the block's variants, the first at 0
};
StoreParts store_from_lists(const TrioPlan& plan, const TrioCodeLists& lists,
                            const std::vector<int32_t>& trio_index, int threads,
                            bool compress = true, const std::vector<uint8_t>& models = {},
                            std::vector<StoreBlock>* ahead = nullptr);

// One block from the lists of its variants alone (the block's first is
// their variant 0) and their models, every trio kept: what
// store_from_lists would make of it.
StoreBlock store_block_from_lists(const TrioPlan& plan, const TrioCodeLists& lists,
                                  bool compress = true, const std::vector<uint8_t>& models = {});

// Y outside its PARs: prepare's own model, which the store holds as
// autosomal (no region is tested there; only the Mendelian counts follow
// it): a son's code is checked against his father's alone, a trio with a
// daughter is no check.
constexpr uint8_t model_y_prepare = 3;

// Each variant's store_model from its chromosome and position, or
// model_y_prepare.
struct StudyVariants;
std::vector<uint8_t> variant_models(const StudyVariants& v);
// Those of variants [first, first + count).
std::vector<uint8_t> variant_models(const StudyVariants& v, int64_t first, int64_t count);
