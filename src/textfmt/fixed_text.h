// Numbers as printf writes them, without printf: "%d" of an int and "%f"
// (six decimals) of a double, digit for digit the same bytes as glibc's
// printf in its default rounding (the exact value, ties to even), for the
// report files that print one line per variant. Magnitudes from 9e12 on,
// NaN and infinities go through snprintf itself.
#pragma once
#include <cstddef>

// Room enough for any int: a sign and ten digits.
constexpr size_t int_text_max = 11;
// Writes v at out; returns the bytes written (no terminating zero).
size_t put_int_text(int v, char* out);

// Room enough for any double in "%f": 309 integer digits, sign, point, six
// decimals.
constexpr size_t fixed6_text_max = 320;
// Writes x as "%f" would at out; returns the bytes written (no terminating
// zero).
size_t put_fixed6_text(double x, char* out);
