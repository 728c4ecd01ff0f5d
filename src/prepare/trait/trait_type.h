// The offspring trait: binary (PED affection status, 1 unaffected and 2
// affected) or quantitative (values as written). Decided from the
// offspring phenotypes of the trios, or given with --trait. A binary trait
// is written as 0 (unaffected) and 1 (affected), so that the phenotype
// centre of orvane makes an affected-only study a transmission test.
#pragma once
#include <string>
#include <string_view>
#include <vector>

enum class TraitMode { auto_detect, binary, quantitative };
enum class TraitType { binary, quantitative };

struct TraitChoice {
    TraitType type = TraitType::quantitative;
    bool given = false;  // by --trait, not decided from the values
    // Under auto: the first phenotype that made the trait quantitative and
    // whose it is ("" when every value was missing or 0).
    std::string first_other, first_other_iid;
};

// Missing whatever the type: -9 and NA.
bool phenotype_missing(std::string_view p);

// Missing as an affection status: -9, NA and 0.
bool affection_missing(std::string_view p);

// 1 or 2 as a number (1.0 and 2e0 too).
bool affection_status(std::string_view p, int& status);

// The choice for mode from the offspring phenotypes (with the IIDs, in
// trio order): under auto, binary when at least one is 1 or 2 and every
// other is missing as an affection status.
TraitChoice choose_trait(TraitMode mode, const std::vector<std::string_view>& phenos,
                         const std::vector<std::string_view>& iids);

// The summary's words for the choice.
std::string trait_summary(const TraitChoice& c);
