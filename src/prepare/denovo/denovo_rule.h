// When a trio's calls at one variant make a de novo candidate: the
// offspring carries the ALT allele and no parent does. On autosomes and
// the PARs (of X or Y): offspring heterozygous, both parents homozygous REF. On X
// outside the PARs a son's X is his mother's: a son with the ALT allele
// (haploid, or written homozygous) and a mother homozygous REF; a
// daughter heterozygous, her father REF (haploid or homozygous) and her
// mother homozygous REF. Y and MT have no candidates.
#pragma once
#include <cstdint>

#include "core/xchrom/x_trio.h"
#include "prepare/read/chrom_kind.h"

// The codes are copies of ALT as the readers give them (0 to 2,
// code_missing, code_haploid + copies), never flipped to another allele.
bool denovo_candidate(ChromKind kind, XOffspring offspring, uint8_t child, uint8_t father,
                      uint8_t mother);
