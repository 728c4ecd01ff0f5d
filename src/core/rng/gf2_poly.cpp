#include "core/rng/gf2_poly.h"

#include "base/cpu/cpu.h"
#include "core/rng/gf2_poly_simd.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace {

using u128 = unsigned __int128;

int32_t words_for_bits(int64_t bits) { return static_cast<int32_t>((bits + 63) / 64); }

bool bit(const uint64_t* a, int64_t i) { return (a[i >> 6] >> (i & 63)) & 1u; }
void flip_bit(uint64_t* a, int64_t i) { a[i >> 6] ^= uint64_t{1} << (i & 63); }

// 64 x 64 -> 128 bits by 4-bit windows of b over the multiples of a.
u128 clmul_portable(uint64_t a, uint64_t b)
{
    u128 mult[16];
    mult[0] = 0;
    mult[1] = a;
    for (int j = 2; j < 16; ++j)
        mult[j] = (j & 1) ? mult[j - 1] ^ a : mult[j / 2] << 1;
    u128 r = 0;
    for (int s = 60; s >= 0; s -= 4)
        r = (r << 4) ^ mult[(b >> s) & 15];
    return r;
}

// Column s of the product: the XOR of a_i b_j over i + j = s, 128 bits.
// br is b reversed, so that both operands run forwards.
u128 column_portable(const uint64_t* a, int32_t na, const uint64_t* br, int32_t nb, int32_t s)
{
    const int32_t i0 = std::max(0, s - nb + 1);
    const int32_t i1 = std::min(s, na - 1);
    u128 acc = 0;
    for (int32_t i = i0; i <= i1; ++i)
        acc ^= clmul_portable(a[i], br[nb - 1 - s + i]);
    return acc;
}

// The bits of x spread to the even positions of 64 bits.
uint64_t spread32(uint64_t x)
{
    x &= 0xffffffffu;
    x = (x | (x << 16)) & 0x0000ffff0000ffffu;
    x = (x | (x << 8)) & 0x00ff00ff00ff00ffu;
    x = (x | (x << 4)) & 0x0f0f0f0f0f0f0f0fu;
    x = (x | (x << 2)) & 0x3333333333333333u;
    x = (x | (x << 1)) & 0x5555555555555555u;
    return x;
}

// out[0 .. n) = bits [shift, shift + 64 n) of a (na words), zero past its end.
void shift_right(const uint64_t* a, int32_t na, int64_t shift, int32_t n, uint64_t* out)
{
    const int32_t q = static_cast<int32_t>(shift >> 6);
    const int b = static_cast<int>(shift & 63);
    auto word = [&](int32_t i) { return i < na ? a[i] : uint64_t{0}; };
    for (int32_t i = 0; i < n; ++i) {
        uint64_t w = word(q + i) >> b;
        if (b != 0)
            w |= word(q + i + 1) << (64 - b);
        out[i] = w;
    }
}

// Clears the bits at and above `bits` of a (n words).
void truncate_bits(uint64_t* a, int32_t n, int64_t bits)
{
    for (int32_t i = 0; i < n; ++i) {
        const int64_t first = int64_t{64} * i;
        if (first >= bits)
            a[i] = 0;
        else if (first + 64 > bits)
            a[i] &= (uint64_t{1} << (bits - first)) - 1;
    }
}

// Words [lo, hi) of a b, column by column; na, nb >= 1.
void mul_words_portable(const uint64_t* a, int32_t na, const uint64_t* b, int32_t nb,
                        int32_t lo, int32_t hi, uint64_t* out)
{
    std::vector<uint64_t> br(b, b + nb);
    std::reverse(br.begin(), br.end());
    // Word k is the low half of column k and the high half of column k - 1.
    const int32_t last_column = na + nb - 2;
    u128 prev = 0;
    for (int32_t k = lo - 1; k < hi; ++k) {
        u128 col = 0;
        if (k >= 0 && k <= last_column)
            col = column_portable(a, na, br.data(), nb, k);
        if (k >= lo)
            out[k - lo] = static_cast<uint64_t>(col) ^ static_cast<uint64_t>(prev >> 64);
        prev = col;
    }
}

void square_portable(const uint64_t* a, int32_t n, uint64_t* out)
{
    for (int32_t i = 0; i < n; ++i) {
        out[2 * i] = spread32(a[i]);
        out[2 * i + 1] = spread32(a[i] >> 32);
    }
}

// The portable row first: the reference the other is tested against.
const Gf2Kernels portable_kernels = {mul_words_portable, square_portable};
#if defined(__x86_64__)
const Gf2Kernels pclmul_kernels = {gf2_mul_words_pclmul, gf2_square_pclmul};
#else
const Gf2Kernels pclmul_kernels = portable_kernels;
#endif

const Gf2Kernels& kernels(bool use_pclmul)
{
    return use_pclmul ? pclmul_kernels : portable_kernels;
}

} // namespace

const Gf2Kernels& gf2_kernels_at(SimdLevel level)
{
    if (level > best_simd_level())
        level = best_simd_level();
    return kernels(level != SimdLevel::plain && cpu_features().pclmul);
}

bool gf2_use_pclmul()
{
    return &gf2_kernels_at(simd_level()) != &portable_kernels;
}

void gf2_mul_words(const uint64_t* a, int32_t na, const uint64_t* b, int32_t nb, int32_t lo,
                   int32_t hi, uint64_t* out, bool use_pclmul)
{
    assert(0 <= lo && lo <= hi);
    std::fill(out, out + (hi - lo), uint64_t{0});
    if (na <= 0 || nb <= 0)
        return;
    kernels(use_pclmul).mul_words(a, na, b, nb, lo, hi, out);
}

void gf2_square(const uint64_t* a, int32_t n, uint64_t* out, bool use_pclmul)
{
    kernels(use_pclmul).square(a, n, out);
}

void gf2_modulus_init(Gf2Modulus& m, const std::vector<uint64_t>& p, int32_t degree)
{
    assert(degree >= 1);
    m.degree = degree;
    m.words = words_for_bits(degree);
    m.p.assign(static_cast<size_t>(m.words) + 1, 0);
    std::copy_n(p.begin(), std::min(p.size(), m.p.size()), m.p.begin());
    m.use_pclmul = gf2_use_pclmul();

    // mu = floor(t^(2d) / P) by long division, with P shifted by each of the
    // 64 bit offsets made once so that every step is a whole-word XOR.
    const int32_t pw = m.words + 2;
    std::vector<uint64_t> shifted(static_cast<size_t>(64) * static_cast<size_t>(pw), 0);
    for (int b = 0; b < 64; ++b) {
        uint64_t* s = shifted.data() + static_cast<size_t>(b) * static_cast<size_t>(pw);
        for (int32_t i = 0; i <= m.words; ++i) {
            s[i] ^= m.p[static_cast<size_t>(i)] << b;
            if (b != 0)
                s[i + 1] ^= m.p[static_cast<size_t>(i)] >> (64 - b);
        }
    }
    const int64_t d = degree;
    std::vector<uint64_t> rem(static_cast<size_t>(words_for_bits(2 * d + 1)) + 2, 0);
    flip_bit(rem.data(), 2 * d);
    m.mu.assign(static_cast<size_t>(m.words) + 1, 0);
    for (int64_t k = 2 * d; k >= d; --k) {
        if (!bit(rem.data(), k))
            continue;
        const int64_t shift = k - d;
        flip_bit(m.mu.data(), shift);
        const uint64_t* s =
            shifted.data() + static_cast<size_t>(shift & 63) * static_cast<size_t>(pw);
        uint64_t* r = rem.data() + (shift >> 6);
        for (int32_t i = 0; i < pw; ++i)
            r[i] ^= s[i];
    }
}

void gf2_mod_reduce(const Gf2Modulus& m, const uint64_t* c, uint64_t* r)
{
    const int32_t w = m.words;
    const int64_t d = m.degree;
    // Barrett: with c = c1 t^d + c0, the quotient is floor(c1 mu / t^d),
    // exactly, and the remainder is c0 + (quotient * P mod t^d).
    std::vector<uint64_t> c1(static_cast<size_t>(w));
    shift_right(c, 2 * w, d, w, c1.data());
    const int32_t lo = static_cast<int32_t>(d >> 6);
    const int32_t hi = words_for_bits(2 * d + 1);
    std::vector<uint64_t> h(static_cast<size_t>(hi - lo));
    gf2_mul_words(c1.data(), w, m.mu.data(), w + 1, lo, hi, h.data(), m.use_pclmul);
    std::vector<uint64_t> q(static_cast<size_t>(w));
    shift_right(h.data(), hi - lo, d - int64_t{64} * lo, w, q.data());
    gf2_mul_words(q.data(), w, m.p.data(), w + 1, 0, w, r, m.use_pclmul);
    for (int32_t i = 0; i < w; ++i)
        r[i] ^= c[i];
    truncate_bits(r, w, d);
}

void gf2_mod_square(const Gf2Modulus& m, uint64_t* a)
{
    std::vector<uint64_t> sq(2 * static_cast<size_t>(m.words));
    gf2_square(a, m.words, sq.data(), m.use_pclmul);
    gf2_mod_reduce(m, sq.data(), a);
}

void gf2_mod_mul_t(const Gf2Modulus& m, uint64_t* a)
{
    uint64_t carry = 0;
    for (int32_t i = 0; i < m.words; ++i) {
        const uint64_t next = a[i] >> 63;
        a[i] = (a[i] << 1) | carry;
        carry = next;
    }
    // The term t^d, now in the top word or carried out of it.
    const bool top = (m.degree & 63) == 0 ? carry != 0 : bit(a, m.degree);
    if (top)
        for (int32_t i = 0; i < m.words; ++i)
            a[i] ^= m.p[static_cast<size_t>(i)];
    truncate_bits(a, m.words, m.degree);
}

void gf2_mod_mul(const Gf2Modulus& m, const uint64_t* a, const uint64_t* b, uint64_t* r)
{
    std::vector<uint64_t> prod(2 * static_cast<size_t>(m.words));
    gf2_mul_words(a, m.words, b, m.words, 0, 2 * m.words, prod.data(), m.use_pclmul);
    gf2_mod_reduce(m, prod.data(), r);
}

void gf2_mod_pow_t(const Gf2Modulus& m, u128 e, uint64_t* r)
{
    std::fill(r, r + m.words, uint64_t{0});
    const auto e_hi = static_cast<uint64_t>(e >> 64);
    const int nbits = e_hi != 0 ? 128 - std::countl_zero(e_hi)
                                : 64 - std::countl_zero(static_cast<uint64_t>(e));
    // The leading bits of e that give a power below t^d, taken at once.
    const int lead = std::min(nbits, static_cast<int>(std::bit_width(static_cast<uint32_t>(m.degree))) - 1);
    const auto start = lead > 0 ? static_cast<int64_t>(e >> (nbits - lead)) : 0;
    flip_bit(r, start);
    for (int i = nbits - lead - 1; i >= 0; --i) {
        gf2_mod_square(m, r);
        if ((e >> i) & 1)
            gf2_mod_mul_t(m, r);
    }
}

Gf2Recurrence gf2_berlekamp_massey(const std::vector<uint8_t>& s)
{
    const auto n_bits = static_cast<int64_t>(s.size());
    const int32_t sw = words_for_bits(n_bits);
    // The bits reversed, r_j = s_(N-1-j), so that the discrepancy at step n
    // is the parity of C AND (r from bit N-1-n); zeros past the end stand
    // for the terms before s_0.
    std::vector<uint64_t> rev(2 * static_cast<size_t>(sw) + 4, 0);
    for (int64_t j = 0; j < n_bits; ++j)
        if (s[static_cast<size_t>(n_bits - 1 - j)] & 1)
            flip_bit(rev.data(), j);

    const size_t cap = static_cast<size_t>(sw) + 4;
    std::vector<uint64_t> c(cap, 0), b(cap, 0), t(cap, 0);
    c[0] = 1;
    b[0] = 1;
    int32_t c_words = 1, b_words = 1;
    int64_t len = 0, m = 1;
    for (int64_t n = 0; n < n_bits; ++n) {
        const int64_t o = n_bits - 1 - n;
        const uint64_t* r = rev.data() + (o >> 6);
        const int sh = static_cast<int>(o & 63);
        uint64_t acc = 0;
        if (sh == 0)
            for (int32_t w = 0; w < c_words; ++w)
                acc ^= c[static_cast<size_t>(w)] & r[w];
        else
            for (int32_t w = 0; w < c_words; ++w)
                acc ^= c[static_cast<size_t>(w)] & ((r[w] >> sh) | (r[w + 1] << (64 - sh)));
        if ((std::popcount(acc) & 1) == 0) {
            ++m;
            continue;
        }
        const bool grow = 2 * len <= n;
        if (grow)
            std::copy_n(c.begin(), c_words, t.begin());
        const int32_t t_words = c_words;
        // C = C + t^m B
        const int32_t q = static_cast<int32_t>(m >> 6);
        const int bs = static_cast<int>(m & 63);
        assert(static_cast<size_t>(b_words + q + 1) <= cap);
        for (int32_t w = 0; w < b_words; ++w) {
            c[static_cast<size_t>(w + q)] ^= b[static_cast<size_t>(w)] << bs;
            if (bs != 0)
                c[static_cast<size_t>(w + q + 1)] ^= b[static_cast<size_t>(w)] >> (64 - bs);
        }
        c_words = std::max(c_words, b_words + q + 1);
        while (c_words > 1 && c[static_cast<size_t>(c_words - 1)] == 0)
            --c_words;
        if (grow) {
            len = n + 1 - len;
            std::copy_n(t.begin(), t_words, b.begin());
            if (b_words > t_words)
                std::fill(b.begin() + t_words, b.begin() + b_words, uint64_t{0});
            b_words = t_words;
            m = 1;
        } else {
            ++m;
        }
    }

    Gf2Recurrence out;
    out.degree = static_cast<int32_t>(len);
    out.poly.assign(static_cast<size_t>(words_for_bits(len + 1)), 0);
    for (int64_t i = 0; i <= len; ++i)
        if (bit(c.data(), i))
            flip_bit(out.poly.data(), len - i);
    return out;
}
