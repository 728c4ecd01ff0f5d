// The vector lane of the genotype reader: takes codes from a run of the
// usual layout, one digit and one space alternating (" 0 1 0 2 ..."), many
// at a time. It stops at the first byte that does not fit, so it never
// passes a line end, a tab, a multi-digit or signed code, or the end of the
// buffer; the scalar reader takes over there.
#pragma once
#include <cstdint>

#include "base/cpu/cpu.h"

// Starting at p, which should point at the space before a code, takes each
// " d" pair whose digit is followed by white space, as long as whole vector
// chunks fit before e and into room. Advances p past the pairs taken and
// returns their number; the codes go to out[0..]. May write (but not count)
// out entries up to room - 1. With SimdLevel::plain it takes nothing.
int32_t take_digit_run(SimdLevel level, char*& p, const char* e, int32_t* out, int32_t room);
