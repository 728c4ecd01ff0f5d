// Numbers as printf writes them, without printf's format parsing: "%d" of
// an int and "%f" (six decimals) of a double, for the report files that
// print one line per variant. Both are std::to_chars, which the standard
// defines as printf's conversion in the "C" locale (exact value, rounded
// to nearest, ties to even; "nan", "-nan", "inf" as glibc writes them).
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
