// What the page tells of the study from orvane-prepare's summary.txt
// (orvane-report --summary): the trait, the trios and, for a binary trait,
// the affected and unaffected offspring, and the regions prepare left out
// with the reason.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct StudySummary {
    std::string trait;         // "binary" or "quantitative"; empty: not said
    std::string trait_line;    // the summary's trait line, after "trait: "
    long trios = -1;           // below 0: not said
    long affected = -1, unaffected = -1;
    std::string left_out_why;  // the summary's line on the regions left out
    long left_out = 0;
    std::vector<std::string> left_out_names;  // as the summary lists them
};

// Refused: a file that is not a summary of orvane-prepare (its first line).
bool read_study_summary(const std::string& path, StudySummary& s, Error& err);

// The page's section, as HTML; path is the summary's name.
std::string study_section_html(const StudySummary& s, const std::string& path);
