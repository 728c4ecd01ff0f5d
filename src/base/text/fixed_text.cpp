/*
 * Formats into the caller's buffer, which must have room for int_text_max or fixed6_text_max
 * bytes, the bound to_chars is given.
 */
#include "base/text/fixed_text.h"

#include <charconv>

size_t put_int_text(int v, char* out)
{
    return static_cast<size_t>(std::to_chars(out, out + int_text_max, v).ptr - out);
}

size_t put_fixed6_text(double x, char* out)
{
    return static_cast<size_t>(
        std::to_chars(out, out + fixed6_text_max, x, std::chars_format::fixed, 6).ptr - out);
}
