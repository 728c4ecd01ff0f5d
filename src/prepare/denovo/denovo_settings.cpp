/*
 * Turns the de novo options into a DenovoSettings and rejects combinations that contradict each
 * other. is_denovo_option tells whether a name belongs here, set_denovo_option stores one value at
 * a time, and check_denovo_settings runs once after the last of them, since a clash can only be
 * seen when all are known. The list s.given ties them together: it catches repeats and tells an
 * option that was given from a default.
 */
#include "prepare/denovo/denovo_settings.h"

#include <algorithm>

#include "base/text/fields.h"
#include "prepare/read/text_table.h"

namespace {

// A name added here also needs its branch in set_denovo_option, whose last branch treats what is
// left as a fraction.
const char* const value_options[] = {"--dnm-tag",           "--min-dnm",    "--dnm-rule",
                                     "--dnm-min-ab",        "--dnm-min-dp", "--dnm-min-gq",
                                     "--dnm-max-parent-ab", "--denovo"};

// The options of the reads rule.
bool is_reads_option(const std::string& name)
{
    return name == "--dnm-min-ab" || name == "--dnm-max-parent-ab" || name == "--dnm-min-dp" ||
           name == "--dnm-min-gq";
}

bool given(const DenovoSettings& s, const std::string& name)
{
    return std::find(s.given.begin(), s.given.end(), name) != s.given.end();
}

// The first reads option given, or "".
std::string first_reads_option(const DenovoSettings& s)
{
    for (const std::string& g : s.given)
        if (is_reads_option(g))
            return g;
    return "";
}

} // namespace

bool is_denovo_option(const std::string& name)
{
    return std::find(std::begin(value_options), std::end(value_options), name) !=
           std::end(value_options);
}

// Expects a name that is_denovo_option accepts; any other would end up in max_parent_ab.
bool set_denovo_option(DenovoSettings& s, const std::string& name, const std::string& value,
                       Error& err)
{
    if (given(s, name)) {
        set_error(err, "", 0, "%s: given twice", name.c_str());
        return false;
    }
    s.given.push_back(name);
    if (name == "--dnm-tag") {
        s.tag = value;
    } else if (name == "--denovo") {
        s.list = value;
    } else if (name == "--dnm-rule") {
        if (value != "auto" && value != "gt" && value != "ad") {
            set_error(err, "", 0, "%s: '%s' is not auto, gt or ad", name.c_str(),
                      shown(value).c_str());
            return false;
        }
        // The value is one of three by now, so what is neither gt nor ad is auto.
        s.rule = value == "gt" ? DenovoRule::gt
                 : value == "ad" ? DenovoRule::reads
                                 : DenovoRule::automatic;
    } else if (name == "--dnm-min-dp" || name == "--dnm-min-gq") {
        int64_t n = 0;
        if (!parse_whole(value, 1000000000, n)) {
            set_error(err, "", 0, "%s: '%s' is not a whole number from 0 to 1000000000",
                      name.c_str(), shown(value).c_str());
            return false;
        }
        (name == "--dnm-min-dp" ? s.reads.min_dp : s.reads.min_gq) = n;
    } else {
        double v = 0;
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        if (!parse_double(value, v) || !(v >= 0 && v <= 1)) {
            set_error(err, "", 0, "%s: '%s' is not a decimal number from 0 to 1", name.c_str(),
                      shown(value).c_str());
            return false;
        }
        (name == "--min-dnm"     ? s.min_p
         : name == "--dnm-min-ab" ? s.reads.min_ab
                                  : s.reads.max_parent_ab) = v;
    }
    return true;
}

bool check_denovo_settings(DenovoSettings& s, bool vcf, Error& err)
{
    if (given(s, "--min-dnm") && s.tag.empty()) {
        set_error(err, "", 0, "--min-dnm: needs --dnm-tag TAG (see --help)");
        return false;
    }
    const std::string reads_option = first_reads_option(s);
    const bool rule_given = given(s, "--dnm-rule");
    // The message names one clash only, the first in this order.
    if (!s.list.empty()) {
        // A list is its own evidence: it is not mixed with the genotypes' calls.
        const char* clash = s.calls_flag        ? "--denovo-calls"
                            : !s.tag.empty()    ? "--dnm-tag"
                            : rule_given        ? "--dnm-rule"
                            : !reads_option.empty() ? reads_option.c_str()
                                                    : nullptr;
        if (clash) {
            set_error(err, "", 0,
                      "--denovo: not with %s (the calls of a list are kept as listed, not "
                      "judged by the genotypes)",
                      clash);
            return false;
        }
    }
    if (!s.tag.empty() && (rule_given || !reads_option.empty())) {
        set_error(err, "", 0, "%s: not with --dnm-tag (the posterior is the evidence)",
                  rule_given ? "--dnm-rule" : reads_option.c_str());
        return false;
    }
    // Thresholds are accepted with auto as well as ad, because auto may still turn out to use the
    // reads.
    if (s.rule == DenovoRule::gt && !reads_option.empty()) {
        set_error(err, "", 0, "%s: not with --dnm-rule gt (it sets a threshold of the reads rule)",
                  reads_option.c_str());
        return false;
    }
    // Asking for any evidence implies the record, so --denovo-calls need not be given too.
    // --min-dnm is not tested, as it has already been refused without a tag.
    s.record = s.calls_flag || !s.tag.empty() || !s.list.empty() || rule_given ||
               !reads_option.empty();
    if (s.record && !vcf) {
        // Without the flag, record was set by an option that takes a value, so s.given has a first
        // entry to name.
        const std::string name = s.calls_flag ? "--denovo-calls" : s.given.front();
        set_error(err, "", 0, "%s: de novo candidates are read from a VCF or BCF (--vcf)",
                  name.c_str());
        return false;
    }
    return true;
}
