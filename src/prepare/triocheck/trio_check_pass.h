// The trio checks' pass over the held codes: each trio's counts, trios
// shared out among the threads (a trio's counts are made by one thread, in
// variant order, so they are the same on any number of threads).
#pragma once
#include <vector>

#include "prepare/variants/sample_codes.h"
#include "prepare/trios/trio_code_lists.h"
#include "prepare/trios/trio_plan.h"
#include "prepare/triocheck/trio_checks.h"
#include "prepare/triocheck/trio_counts.h"
#include "prepare/triocheck/variant_marks.h"

std::vector<TrioCounts> count_trios(const CodeStore& store, const TrioPlan& plan,
                                    const VariantMarks& marks, int threads);

// The same counts from the trio lists of a study of n_trios trios: every
// trio as if 0/0/0 everywhere, then each listed entry's difference from
// that. Integer sums, so the same on any number of threads.
std::vector<TrioCounts> count_trios(const TrioCodeLists& lists, size_t n_trios,
                                    const VariantMarks& marks, int threads);

// Trio t as its offspring's PED line names it.
TrioIdentity trio_identity(const TrioPlan& plan, size_t t);
