// What one trio at one variant says about transmission of the counted
// allele from heterozygous parents: T copies transmitted, U not, and of
// those the ones whose parent of origin is known. Every state after
// quality control is complete and consistent (cleared trios are 0/0/0 and
// say nothing).
//
// Autosomes and the PARs: a heterozygous parent beside a homozygous one
// transmitted the copy the offspring holds beyond what the other gave.
// Two heterozygous parents and offspring 0 or 2: two untransmitted or two
// transmitted copies, one from each; offspring 1: one of each, of unknown
// origin (counted in T and U, not by parent).
// X outside the PARs: only a heterozygous mother is informative; a son
// holds her copy, a daughter her father's X beside her mother's copy.
#pragma once
#include <cstdint>

#include "core/qc/trio_state.h"
#include "core/xchrom/x_state.h"

struct TrioTransmission {
    uint8_t t = 0, u = 0;
    uint8_t t_paternal = 0, u_paternal = 0;
    uint8_t t_maternal = 0, u_maternal = 0;
};

// Per state: the autosomal rule (model 0) and the X rule for each X role
// (models 1 to n_x_roles - 1, role 0 untested on X: nothing). On the
// autosomes the father is the first parent column unless an X role says
// the mother is first.
struct TransmissionTable {
    TrioTransmission autosome[2][n_trio_states];  // [mother_first][state]
    TrioTransmission x[n_x_roles][n_trio_states];
};

TransmissionTable build_transmission_table();

// The autosomal rule for codes father f, mother m, offspring x (0 to 2,
// consistent).
TrioTransmission autosomal_transmission(int x, int f, int m);

// The X rule for a son (offspring code 0 or 1) or a daughter.
TrioTransmission x_transmission(bool son, int x, int f, int m);
