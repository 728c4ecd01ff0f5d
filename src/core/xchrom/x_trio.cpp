/*
 * Maps sex fields to codes, and three codes to the trio's roles on X.
 */
#include "core/xchrom/x_trio.h"

#include <cstring>

uint8_t ped_sex_of(const char* field)
{
    // The whole field must match, so "01" is unknown.
    if (std::strcmp(field, "1") == 0)
        return sex_male;
    if (std::strcmp(field, "2") == 0)
        return sex_female;
    return sex_unknown;
}

XTrio x_trio(uint8_t offspring, uint8_t parent1, uint8_t parent2)
{
    XTrio t;
    const bool one_of_each = (parent1 == sex_male && parent2 == sex_female) ||
                             (parent1 == sex_female && parent2 == sex_male);
    // Returns the default, untested: two parents of one sex, or one unknown parent, suffice.
    if (!one_of_each || (offspring != sex_male && offspring != sex_female))
        return t;
    t.offspring = offspring == sex_male ? XOffspring::son : XOffspring::daughter;
    t.mother_first = parent1 == sex_female;
    return t;
}
