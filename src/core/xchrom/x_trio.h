// Who is who in a trio on X outside the pseudo-autosomal regions: a son's
// X comes from his mother alone, a daughter has her father's single X and
// one of her mother's two. The mother is the parent of PED sex 2, the
// father the one of sex 1, whichever column names them; a trio without one
// parent of each sex, or with an offspring of unknown sex, is not tested
// on X.
#pragma once
#include <cstdint>

// PED sex codes; anything else is unknown.
enum ped_sex : uint8_t { sex_unknown = 0, sex_male = 1, sex_female = 2 };

enum class XOffspring : uint8_t { untested, son, daughter };

struct XTrio {
    XOffspring offspring = XOffspring::untested;
    bool mother_first = false;  // the first parent column holds the mother
};

// The sex of a PED SEX field: "1" male, "2" female, else unknown.
uint8_t ped_sex_of(const char* field);

// The roles from the sexes of offspring and of the first and second parent.
XTrio x_trio(uint8_t offspring, uint8_t parent1, uint8_t parent2);
