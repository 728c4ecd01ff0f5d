#include "textfmt/fixed_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Digits of v, most significant first.
size_t put_unsigned(uint64_t v, char* out)
{
    char tmp[20];
    size_t k = 0;
    do {
        tmp[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    for (size_t i = 0; i < k; ++i)
        out[i] = tmp[k - 1 - i];
    return k;
}

// Below this the value times 10^6, rounded, fits 63 bits.
constexpr double fast_limit = 9.0e12;

} // namespace

size_t put_int_text(int v, char* out)
{
    if (v >= 0)
        return put_unsigned(static_cast<uint64_t>(v), out);
    out[0] = '-';
    return 1 + put_unsigned(static_cast<uint64_t>(-(static_cast<int64_t>(v))), out + 1);
}

size_t put_fixed6_text(double x, char* out)
{
    if (!std::isfinite(x) || std::fabs(x) >= fast_limit) {
        char buf[fixed6_text_max + 1];
        const int len = std::snprintf(buf, sizeof buf, "%f", x);
        const size_t n = len > 0 ? static_cast<size_t>(len) : 0;
        std::memcpy(out, buf, n);
        return n;
    }
    size_t at = 0;
    if (std::signbit(x))
        out[at++] = '-';
    const double a = std::fabs(x);
    // a = m * 2^-k exactly, m below 2^53; a * 10^6 = m * 10^6 / 2^k, rounded
    // to the nearest integer, a tie to the even one.
    uint64_t q = 0;
    if (a != 0.0) {
        int e = 0;
        const double f = std::frexp(a, &e);
        const auto m = static_cast<uint64_t>(std::ldexp(f, 53));
        const int k = 53 - e;  // at least 10, as a is below 2^44
        const unsigned __int128 num = static_cast<unsigned __int128>(m) * 1000000u;
        // num is below 2^73: from a shift of 75 on it is below half of 2^k.
        if (k < 75) {
            const unsigned __int128 one = 1;
            q = static_cast<uint64_t>(num >> k);
            const unsigned __int128 rest = num & ((one << k) - 1);
            const unsigned __int128 half = one << (k - 1);
            if (rest > half || (rest == half && (q & 1)))
                ++q;
        }
    }
    at += put_unsigned(q / 1000000, out + at);
    out[at++] = '.';
    uint64_t frac = q % 1000000;
    for (int i = 5; i >= 0; --i) {
        out[at + static_cast<size_t>(i)] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    return at + 6;
}
