/*
 * Reads phenotype tokens as numbers and settles from them whether the trait is binary or
 * quantitative. choose_trait sorts each token into status, missing or other by way of
 * affection_status and affection_missing, and trait_summary turns the evidence it kept into the
 * reason shown to the user.
 */
#include "prepare/trait/trait_type.h"

#include <cerrno>
#include <cstdlib>

#include "prepare/read/text_table.h"

bool phenotype_missing(std::string_view p) { return p == "-9" || p == "NA"; }

namespace {

// The text as a decimal number, the whole token.
bool number_of(std::string_view p, double& value)
{
    // strtod would skip a leading blank, so it is refused here.
    if (p.empty() || p.size() > 64 || p[0] == ' ')
        return false;
    // strtod needs a terminating NUL, which a view into a longer text need not have.
    const std::string s(p);
    char* end = nullptr;
    errno = 0;
    value = std::strtod(s.c_str(), &end);
    return *end == '\0' && end != s.c_str();
}

} // namespace

bool affection_missing(std::string_view p)
{
    double v = 0;
    // The number test takes 0.0 and 0e0 as well as 0.
    return phenotype_missing(p) || (number_of(p, v) && v == 0.0);
}

bool affection_status(std::string_view p, int& status)
{
    double v = 0;
    // The comparison is exact: 1.5 is no status, and status is left untouched on false.
    if (!number_of(p, v) || (v != 1.0 && v != 2.0))
        return false;
    status = v == 1.0 ? 1 : 2;
    return true;
}

TraitChoice choose_trait(TraitMode mode, const std::vector<std::string_view>& phenos,
                         const std::vector<std::string_view>& iids)
{
    TraitChoice c;
    if (mode != TraitMode::auto_detect) {
        c.given = true;
        c.type = mode == TraitMode::binary ? TraitType::binary : TraitType::quantitative;
        return c;
    }
    bool status_seen = false;
    for (size_t i = 0; i < phenos.size(); ++i) {
        int s = 0;
        if (affection_status(phenos[i], s)) {
            status_seen = true;
        } else if (!affection_missing(phenos[i]) && c.first_other.empty()) {
            c.first_other = phenos[i];
            c.first_other_iid = iids[i];
        }
    }
    // 1, 2, 0 gives binary; 1, 2, 3.5 gives quantitative with 3.5 as first_other; 0, -9 gives
    // quantitative with first_other empty, as no status was seen.
    c.type = status_seen && c.first_other.empty() ? TraitType::binary : TraitType::quantitative;
    return c;
}

std::string trait_summary(const TraitChoice& c)
{
    std::string t = "trait: ";
    if (c.type == TraitType::binary) {
        t += "binary, written as 0 (unaffected, PED 1) and 1 (affected, PED 2); ";
        t += c.given ? "--trait binary"
                     : "every offspring phenotype is 1 or 2, or missing (0, -9, NA)";
    } else {
        t += "quantitative, written as read; ";
        if (c.given)
            t += "--trait quantitative";
        else if (!c.first_other.empty())
            t += "offspring " + shown(c.first_other_iid) + " has " + shown(c.first_other) +
                 ", not an affection status 1 or 2";
        else
            t += "no offspring phenotype is 1 or 2";
    }
    return t;
}
