/*
 * Decides from the codes of one trio at one variant, with no state, whether the child carries an
 * ALT allele its parents lack.
 */
#include "prepare/denovo/denovo_rule.h"

#include "prepare/variants/study_variants.h"

bool denovo_candidate(ChromKind kind, XOffspring offspring, uint8_t child, uint8_t father,
                      uint8_t mother)
{
    switch (kind) {
    case ChromKind::autosome:
    case ChromKind::x_par:
    case ChromKind::y_par:
        return child == 1 && father == 0 && mother == 0;
    case ChromKind::x:
        // A missing call is not 0 either, so an untyped mother rules the candidate out.
        if (mother != 0)
            return false;
        if (offspring == XOffspring::son)
            return child == 2 || child == code_haploid + 1;
        if (offspring == XOffspring::daughter)
            return child == 1 && (father == 0 || father == code_haploid);
        return false;
    case ChromKind::y:
    case ChromKind::mt:
        return false;
    }
    return false;
}
