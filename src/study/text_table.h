// Line-oriented study tables (PED and FAM, BIM, BED, the variant mask):
// white-space separated fields, one record per line.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "input/diag.h"

struct TextLine {
    long number = 0;                       // 1-based
    std::vector<std::string_view> fields;  // split at blanks, tabs and CR
};

// Calls on_line for every line of path that has a field (a last line
// without LF included). A NUL byte is refused: it would end a name early in
// every later step. on_line returns false, with err set, to stop.
bool read_text_table(const std::string& path, Error& err,
                     const std::function<bool(const TextLine&)>& on_line);

// A whole token of decimal digits, at most max; no sign, no blanks.
bool parse_whole(std::string_view tok, int64_t max, int64_t& out);

// The token as a C string for messages, cut to a readable length.
std::string shown(std::string_view tok);
