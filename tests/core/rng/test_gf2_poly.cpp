#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/rng/gf2_poly.h"

namespace {

using Poly = std::vector<uint64_t>;

bool bit(const Poly& a, int64_t i)
{
    return i >= 0 && static_cast<size_t>(i >> 6) < a.size() && ((a[static_cast<size_t>(i >> 6)] >> (i & 63)) & 1);
}

Poly random_poly(std::mt19937_64& rng, size_t words)
{
    Poly a(words);
    for (auto& w : a)
        w = rng();
    return a;
}

// The product bit by bit, 2 n words.
Poly naive_product(const Poly& a, const Poly& b)
{
    Poly c(a.size() + b.size(), 0);
    for (int64_t i = 0; i < 64 * static_cast<int64_t>(a.size()); ++i)
        if (bit(a, i))
            for (int64_t j = 0; j < 64 * static_cast<int64_t>(b.size()); ++j)
                if (bit(b, j))
                    c[static_cast<size_t>((i + j) >> 6)] ^= uint64_t{1} << ((i + j) & 63);
    return c;
}

// c mod p by long division, a bit of the quotient at a time; p of degree d.
Poly naive_mod(Poly c, const Poly& p, int64_t d)
{
    c.resize(c.size() + p.size() + 1, 0);
    for (int64_t k = 64 * static_cast<int64_t>(c.size()) - 1; k >= d; --k) {
        if (!bit(c, k))
            continue;
        const int64_t s = k - d;
        for (size_t i = 0; i < p.size(); ++i) {
            c[i + static_cast<size_t>(s >> 6)] ^= p[i] << (s & 63);
            if ((s & 63) != 0)
                c[i + static_cast<size_t>(s >> 6) + 1] ^= p[i] >> (64 - (s & 63));
        }
    }
    c.resize(static_cast<size_t>((d + 63) / 64));
    if (d % 64 != 0)
        c.back() &= (uint64_t{1} << (d % 64)) - 1;
    return c;
}

// The bits of a at and above `bits` cleared.
Poly truncated(Poly a, int64_t bits)
{
    for (int64_t i = bits; i < 64 * static_cast<int64_t>(a.size()); ++i)
        a[static_cast<size_t>(i >> 6)] &= ~(uint64_t{1} << (i & 63));
    return a;
}

// The square, bit by bit: coefficient i goes to 2 i.
Poly naive_square(const Poly& a)
{
    Poly c(2 * a.size(), 0);
    for (int64_t i = 0; i < 64 * static_cast<int64_t>(a.size()); ++i)
        if (bit(a, i))
            c[static_cast<size_t>(i >> 5)] ^= uint64_t{1} << ((2 * i) & 63);
    return c;
}

// A random P of degree d, with a constant term.
Poly random_modulus(std::mt19937_64& rng, int32_t d)
{
    Poly p = random_poly(rng, static_cast<size_t>(d / 64 + 1));
    p[0] |= 1;
    for (int64_t i = d; i < 64 * static_cast<int64_t>(p.size()); ++i)
        p[static_cast<size_t>(i >> 6)] &= ~(uint64_t{1} << (i & 63));
    p[static_cast<size_t>(d >> 6)] |= uint64_t{1} << (d & 63);
    return p;
}

std::vector<bool> forms()
{
    std::vector<bool> f{false};
    if (gf2_use_pclmul())
        f.push_back(true);
    return f;
}

} // namespace

// Every word range of products of assorted lengths, in both forms, against
// the product taken bit by bit.
TEST(Gf2Poly, ProductWordsMatchBitByBit)
{
    std::mt19937_64 rng(7);
    const std::vector<std::pair<int32_t, int32_t>> sizes{{1, 1}, {1, 6}, {2, 3}, {5, 5}, {9, 4}, {13, 17}};
    for (const auto& [na, nb] : sizes) {
        const Poly a = random_poly(rng, static_cast<size_t>(na));
        const Poly b = random_poly(rng, static_cast<size_t>(nb));
        const Poly want = naive_product(a, b);
        for (const bool pclmul : forms()) {
            const int32_t n = na + nb;
            for (const auto& [lo, hi] : std::vector<std::pair<int32_t, int32_t>>{
                     {0, n}, {0, 1}, {n - 1, n}, {n / 2, n}, {1, n - 1}, {n - 1, n + 3}, {0, 0}}) {
                if (lo > hi || lo < 0)
                    continue;
                Poly got(static_cast<size_t>(hi - lo), 0xdeadbeefu);
                gf2_mul_words(a.data(), na, b.data(), nb, lo, hi, got.data(), pclmul);
                for (int32_t k = lo; k < hi; ++k)
                    ASSERT_EQ(got[static_cast<size_t>(k - lo)], k < n ? want[static_cast<size_t>(k)] : 0u)
                        << "sizes " << na << " x " << nb << ", word " << k << ", pclmul " << pclmul;
            }
        }
        for (const bool pclmul : forms()) {
            Poly sq(2 * a.size());
            gf2_square(a.data(), na, sq.data(), pclmul);
            EXPECT_EQ(sq, naive_product(a, a)) << "square of " << na << " words, pclmul " << pclmul;
            EXPECT_EQ(sq, naive_square(a));
        }
    }
}

// Barrett reduction, square, product and multiplication by t modulo P
// against long division, for degrees at and around word boundaries.
TEST(Gf2Poly, ReductionMatchesLongDivision)
{
    std::mt19937_64 rng(11);
    for (const int32_t d : {1, 2, 63, 64, 65, 127, 128, 129, 700, 19937}) {
        Gf2Modulus m;
        const Poly p = random_modulus(rng, d);
        gf2_modulus_init(m, p, d);
        ASSERT_EQ(m.words, (d + 63) / 64);
        const auto w = static_cast<size_t>(m.words);
        const Poly c = truncated(random_poly(rng, 2 * w), 2 * static_cast<int64_t>(d));
        const Poly a = truncated(random_poly(rng, w), d);
        const Poly b = truncated(random_poly(rng, w), d);
        // The bit by bit product only where it is quick.
        const bool small = d <= 700;
        for (const bool pclmul : forms()) {
            m.use_pclmul = pclmul;
            Poly r(w);
            gf2_mod_reduce(m, c.data(), r.data());
            EXPECT_EQ(r, naive_mod(c, p, d)) << "reduce, degree " << d << ", pclmul " << pclmul;

            Poly sq = a;
            gf2_mod_square(m, sq.data());
            EXPECT_EQ(sq, naive_mod(naive_square(a), p, d)) << "square, degree " << d;

            if (small) {
                gf2_mod_mul(m, a.data(), b.data(), r.data());
                EXPECT_EQ(r, naive_mod(naive_product(a, b), p, d)) << "product, degree " << d;
            }

            Poly at = a;
            gf2_mod_mul_t(m, at.data());
            Poly shifted(w + 1, 0);
            for (size_t i = 0; i < w; ++i) {
                shifted[i] |= a[i] << 1;
                shifted[i + 1] |= a[i] >> 63;
            }
            EXPECT_EQ(at, naive_mod(shifted, p, d)) << "times t, degree " << d;
        }
    }
}

// t^e by square and multiply against t multiplied in one at a time for
// small e, and against products of powers for e beyond 64 bits.
TEST(Gf2Poly, PowersOfT)
{
    std::mt19937_64 rng(13);
    for (const int32_t d : {1, 5, 64, 89, 200}) {
        Gf2Modulus m;
        gf2_modulus_init(m, random_modulus(rng, d), d);
        const auto w = static_cast<size_t>(m.words);
        Poly step(w, 0);
        step[0] = 1;
        Poly got(w);
        for (int e = 0; e < 3 * d + 70; ++e) {
            gf2_mod_pow_t(m, static_cast<unsigned __int128>(e), got.data());
            ASSERT_EQ(got, step) << "t^" << e << " modulo degree " << d;
            gf2_mod_mul_t(m, step.data());
        }
        using u128 = unsigned __int128;
        const u128 e1 = (u128{1} << 70) + 12345, e2 = (u128{0xfedcba98} << 33) + 1;
        Poly a(w), b(w), ab(w), prod(w);
        gf2_mod_pow_t(m, e1, a.data());
        gf2_mod_pow_t(m, e2, b.data());
        gf2_mod_pow_t(m, e1 + e2, ab.data());
        gf2_mod_mul(m, a.data(), b.data(), prod.data());
        EXPECT_EQ(ab, prod) << "degree " << d;
    }
}

// Sequences of known linear recurrences give back their polynomial.
TEST(Gf2Poly, BerlekampMasseyFindsRecurrence)
{
    struct Case {
        int32_t degree;
        std::vector<int32_t> taps; // P = t^degree + sum of t^tap
    };
    // Primitive trinomials and pentanomials, and t + 1.
    const std::vector<Case> cases{
        {1, {0}},           {7, {1, 0}},          {31, {3, 0}},
        {89, {38, 0}},      {127, {1, 0}},        {64, {4, 3, 1, 0}},
        {521, {32, 0}},     {16, {5, 3, 2, 0}},
    };
    for (const Case& c : cases) {
        // s_(n+L) = sum over taps of s_(n+tap), from a start with a one.
        std::vector<uint8_t> s(static_cast<size_t>(2 * c.degree + 37), 0);
        std::mt19937_64 rng(static_cast<uint64_t>(c.degree));
        for (int32_t i = 0; i < c.degree; ++i)
            s[static_cast<size_t>(i)] = static_cast<uint8_t>(rng() & 1);
        s[0] = 1;
        for (size_t n = static_cast<size_t>(c.degree); n < s.size(); ++n) {
            uint8_t v = 0;
            for (const int32_t t : c.taps)
                v ^= s[n - static_cast<size_t>(c.degree) + static_cast<size_t>(t)];
            s[n] = v;
        }
        const Gf2Recurrence r = gf2_berlekamp_massey(s);
        ASSERT_EQ(r.degree, c.degree);
        Poly want(static_cast<size_t>(c.degree / 64 + 1), 0);
        want[static_cast<size_t>(c.degree / 64)] |= uint64_t{1} << (c.degree % 64);
        for (const int32_t t : c.taps)
            want[static_cast<size_t>(t / 64)] |= uint64_t{1} << (t % 64);
        EXPECT_EQ(r.poly, want) << "degree " << c.degree;
    }
    EXPECT_EQ(gf2_berlekamp_massey(std::vector<uint8_t>(50, 0)).degree, 0);
    // 0 0 0 1: only a recurrence of length 4 fits.
    EXPECT_EQ(gf2_berlekamp_massey({0, 0, 0, 1}).degree, 4);
}
