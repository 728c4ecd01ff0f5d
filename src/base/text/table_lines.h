// Line-oriented tables (PED and FAM, BIM, BED, the variant mask, the
// phenotype and covariate tables): one record per line, fields and numbers
// as base/text/fields.h has them.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/diag/diag.h"
#include "base/text/fields.h"

struct TextLine {
    long number = 0;                       // 1-based
    std::vector<std::string_view> fields;  // split_fields of the line
};

// Calls on_line for every line of path that has a field (a last line
// without LF included). A NUL byte is refused: it would end a name early in
// every later step. on_line returns false, with err set, to stop.
bool read_text_table(const std::string& path, Error& err,
                     const std::function<bool(const TextLine&)>& on_line);
