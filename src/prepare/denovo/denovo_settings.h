// The de novo options of orvane-prepare, parsed into one struct and checked
// in one place (with the rest of its settings).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"

// Which evidence the tag-less path reads: auto, the reads where the header
// declares FORMAT/AD and GT alone otherwise; gt; ad.
enum class DenovoRule { automatic, gt, reads };

// The reads rule: the offspring's alt fraction (AD of the new ALT over the
// sum of its AD) at least min_ab, each parent's at most max_parent_ab, each
// one's depth (that sum) at least min_dp, the offspring's GQ at least min_gq.
struct DenovoThresholds {
    double min_ab = 0.2;          // --dnm-min-ab
    double max_parent_ab = 0.05;  // --dnm-max-parent-ab
    int64_t min_dp = 10;          // --dnm-min-dp
    int64_t min_gq = 20;          // --dnm-min-gq
};

struct DenovoSettings {
    bool record = false;  // --denovo-calls, or implied by the others
    std::string tag;      // --dnm-tag: FORMAT field of the offspring's posterior
    double min_p = 0.5;   // --min-dnm
    DenovoRule rule = DenovoRule::automatic;  // --dnm-rule
    DenovoThresholds reads;
    std::string list;     // --denovo FILE: calls from a list, matched to the variants
    bool calls_flag = false;         // --denovo-calls itself
    std::vector<std::string> given;  // the value options seen, in order
};

// Whether name is a de novo option that takes a value.
bool is_denovo_option(const std::string& name);

// Sets option name from value; false with the message in err.
bool set_denovo_option(DenovoSettings& s, const std::string& name, const std::string& value,
                       Error& err);

// Checks the options together once all are read; vcf: the genotypes are a
// VCF or BCF. Sets record when any option asks for denovo.tsv.
bool check_denovo_settings(DenovoSettings& s, bool vcf, Error& err);
