// The readers of a many-test study (first byte chooses: the annotation
// file, the set list, the mask definitions, or the plan prepare writes):
// a refusal names the file and a line of it; what is read holds together.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "run/plan/plan_file.h"
#include "prepare/masks/anno_files.h"
#include "targets.h"

namespace {

void check_refusal(const Error& err, const std::string& path, std::string_view file)
{
    FUZZ_CHECK(err.failed(), "a refusal without a message");
    FUZZ_CHECK(err.text.compare(0, path.size(), path) == 0, "the message names the file");
    // Only a " line " directly after the path counts as a line reference; the same word further on
    // is part of the explanation. The offset of 6 skips its six characters, so atol starts at the
    // number.
    const size_t at = err.text.find(" line ");
    if (at == path.size()) {
        const long line = std::atol(err.text.c_str() + at + 6);
        // One line past the counted ones is allowed, which leaves room for a failure noticed at
        // the end of the file.
        FUZZ_CHECK(line >= 1 && line <= ref_line_count(file) + 1, "a line of the file");
    }
    FUZZ_CHECK(err.text.find('\n') == std::string::npos, "a message of one line");
}

} // namespace

int fuzz_plan(const uint8_t* data, size_t size)
{
    ByteSource in{data, size};
    const uint8_t mode = in.take() % 4;
    const std::string_view file = in.rest();
    const std::string path = fuzz_path("plan.txt");
    write_bytes(path, file);
    const long lines = static_cast<long>(ref_line_count(file));
    Error err;
    switch (mode) {
    case 0: {
        AnnoFile anno;
        // The comma operator runs the check of the message and then returns 0, because a
        // well-formed refusal is a good outcome for the fuzzer.
        if (!read_anno_file(path, anno, err))
            return check_refusal(err, path, file), 0;
        // Header lines and entries draw on the same lines: a file of 10 lines with 1 header line
        // can give at most 9 entries.
        FUZZ_CHECK(static_cast<long>(anno.entries.size()) + anno.header_lines <= lines,
                   "more entries than lines");
        for (const AnnoEntry& e : anno.entries)
            FUZZ_CHECK(!e.id.empty() && !e.set.empty() && !e.category.empty(), "an empty field");
        break;
    }
    case 1: {
        std::vector<VariantSet> sets;
        if (!read_set_list(path, sets, err))
            return check_refusal(err, path, file), 0;
        FUZZ_CHECK(static_cast<long>(sets.size()) <= lines, "more sets than lines");
        for (const VariantSet& s : sets) {
            // Later messages can point at a set through this number, so it has to be a real line,
            // without the extra one that refusals are allowed.
            FUZZ_CHECK(s.line >= 1 && s.line <= lines, "a set's line");
            for (const std::string& id : s.ids)
                FUZZ_CHECK(!id.empty(), "an empty ID");
        }
        break;
    }
    case 2: {
        std::vector<MaskDef> masks;
        if (!read_mask_def(path, masks, err))
            return check_refusal(err, path, file), 0;
        FUZZ_CHECK(static_cast<long>(masks.size()) <= lines, "more masks than lines");
        for (const MaskDef& m : masks) {
            FUZZ_CHECK(m.name.find('.') == std::string::npos, "a mask name with a dot");
            for (const std::string& c : m.categories)
                FUZZ_CHECK(!c.empty(), "an empty category");
        }
        break;
    }
    default: {
        PlanFile plan;
        if (!read_plan_file(path, plan, err))
            return check_refusal(err, path, file), 0;
        // numbers and masks run in parallel, one element per member of the region.
        for (const PlanRegionTests& r : plan.regions) {
            FUZZ_CHECK(r.first >= 1 && r.first <= r.last, "region bounds");
            FUZZ_CHECK(r.masks.size() == r.numbers.size(), "one mask column per member");
            for (size_t k = 0; k < r.numbers.size(); ++k) {
                FUZZ_CHECK(r.numbers[k] >= r.first && r.numbers[k] <= r.last,
                           "a member outside its region");
                // Gaps are fine but repeats are not: in a region from 5 to 8, the members 5, 7, 8
                // pass and 5, 5, 8 fail.
                FUZZ_CHECK(k == 0 || r.numbers[k] > r.numbers[k - 1], "members not rising");
                // Each member's column has one position for every mask of the plan, so code can
                // index it by mask without checking its length.
                FUZZ_CHECK(r.masks[k].size() == plan.masks.size(), "a mask column's width");
            }
        }
        break;
    }
    }
    return 0;
}
