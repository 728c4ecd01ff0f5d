// T/U as a reader sees it: the odds ratio with its exact 95 % interval, as
// text for pages and tables that sum counts themselves.
#pragma once
#include <cstdint>
#include <string>

// "6.88 (4.12-12.2)" (three significant digits, "Inf" for an infinite
// value); "NA" when T + U is 0.
std::string odds_ratio_text(int64_t t, int64_t u);
