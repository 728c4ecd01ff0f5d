// The X rules on the trio states that quality control leaves (qc/
// trio_state.h: offspring, first and second parent code): a trio's role on
// X, and the residual of each state for each role.
#pragma once
#include <cstdint>

#include "core/qc/trio_state.h"
#include "core/xchrom/x_trio.h"

// A trio's role as one small number: 0 not tested on X, then son or
// daughter with the mother in the second or the first parent column.
constexpr int n_x_roles = 5;
uint8_t x_role_of(const XTrio& who);
XTrio x_trio_of_role(uint8_t role);

// Residual of each state for each role (0 for role 0, whose trios are
// cleared on X), in single precision as x_residual_son / _daughter give it.
struct XStateResiduals {
    float v[n_x_roles][n_trio_states];
};
XStateResiduals build_x_state_residuals();
