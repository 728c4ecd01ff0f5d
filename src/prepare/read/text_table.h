// Line-oriented study tables (PED and FAM, BIM, BED, the variant mask): read
// with read_text_table (base/text/table_lines.h).
#pragma once
#include <string>
#include <string_view>

#include "base/text/table_lines.h"

// The token for messages: shown_token.
std::string shown(std::string_view tok);
