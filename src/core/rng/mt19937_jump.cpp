#include "core/rng/mt19937_jump.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

using u128 = unsigned __int128;

constexpr int32_t N = mt19937_words;
constexpr int32_t M = 397;

// The recurrence of mt19937.cpp, one word at a time.
inline uint32_t twist_word(uint32_t wi, uint32_t wi1, uint32_t wm)
{
    const uint32_t y = (wi & 0x80000000u) | (wi1 & 0x7fffffffu);
    return wm ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
}

void twist(Mt19937& g)
{
    mt19937_kernels_for(g).twist(g.state);
}

void temper(Mt19937& g)
{
    mt19937_kernels_for(g).temper(g.state, g.out);
}

// The longest run of coefficients taken at once when applying a polynomial.
constexpr int window = 8;

// x ^= y over the 624 words.
inline void add(uint32_t* __restrict x, const uint32_t* __restrict y)
{
    for (int32_t k = 0; k < N; ++k)
        x[k] ^= y[k];
}

// x = y ^ z over the 624 words.
inline void sum(uint32_t* __restrict x, const uint32_t* __restrict y, const uint32_t* __restrict z)
{
    for (int32_t k = 0; k < N; ++k)
        x[k] = y[k] ^ z[k];
}

bool coefficient(const std::vector<uint64_t>& poly, int64_t k)
{
    return (poly[static_cast<size_t>(k >> 6)] >> (k & 63)) & 1;
}

// state = g(A) state, where A is one output step: the 624 words seen as the
// window x_n .. x_(n+623) of the sequence x_(n+624) = x_(n+397) +
// f(upper bit of x_n, lower bits of x_(n+1)). Horner's rule over sliding
// windows of the coefficients (Haramoto et al.): with h(A) state made for
// every odd h of degree below `window`, each run of coefficients from a one
// to a one, up to `window` long, costs as many steps and one addition of
// 624 words. The sequence is written out as it grows, so that a step is one
// new word and the window of the state never wraps round.
//
// A state just twisted is A applied at least once, on which A^k = g(A) holds
// exactly, low bits of its first word included (they feed no later word).
void apply_poly(const std::vector<uint64_t>& poly, uint32_t* state)
{
    int64_t top = -1;
    for (auto w = static_cast<int64_t>(poly.size()) - 1; w >= 0 && top < 0; --w)
        if (poly[static_cast<size_t>(w)] != 0)
            top = 64 * w + 63 - std::countl_zero(poly[static_cast<size_t>(w)]);
    if (top < 0)
        return; // t^k mod P is never 0

    // powers[b] = A^b state; table[h] = h(A) state for odd h, made from the
    // entry without h's top bit.
    constexpr int32_t entries = 1 << window;
    std::vector<uint32_t> powers(static_cast<size_t>(window) * N);
    std::vector<uint32_t> table(static_cast<size_t>(entries / 2) * N);
    auto power = [&](int b) { return powers.data() + static_cast<size_t>(b) * N; };
    auto entry = [&](int32_t h) { return table.data() + static_cast<size_t>(h / 2) * N; };
    std::memcpy(power(0), state, N * sizeof(uint32_t));
    for (int b = 1; b < window; ++b) {
        const uint32_t* from = power(b - 1);
        uint32_t* to = power(b);
        std::memcpy(to, from + 1, (N - 1) * sizeof(uint32_t));
        to[N - 1] = twist_word(from[0], from[1], from[M]);
    }
    std::memcpy(entry(1), state, N * sizeof(uint32_t));
    for (int32_t h = 3; h < entries; h += 2) {
        const int b = std::bit_width(static_cast<uint32_t>(h)) - 1;
        sum(entry(h), entry(h - (1 << b)), power(b));
    }

    // Coefficients [lo, k], a run from k down that ends on a one.
    auto run = [&](int64_t k, int64_t& lo) {
        lo = std::max<int64_t>(k - window + 1, 0);
        while (!coefficient(poly, lo))
            ++lo;
        int32_t v = 0;
        for (int64_t i = k; i >= lo; --i)
            v = 2 * v + (coefficient(poly, i) ? 1 : 0);
        return v;
    };
    std::vector<uint32_t> seq(static_cast<size_t>(N + top + 1));
    uint32_t* y = seq.data();
    int64_t lo = 0;
    std::memcpy(y, entry(run(top, lo)), N * sizeof(uint32_t));
    for (int64_t k = lo - 1; k >= 0; k = lo - 1) {
        if (!coefficient(poly, k)) {
            y[N] = twist_word(y[0], y[1], y[M]);
            ++y;
            lo = k;
            continue;
        }
        const int32_t v = run(k, lo);
        for (int64_t i = lo; i <= k; ++i, ++y)
            y[N] = twist_word(y[0], y[1], y[M]);
        add(y, entry(v));
    }
    std::memcpy(state, y, N * sizeof(uint32_t));
}

std::vector<uint64_t> block_poly(const Mt19937Jumper& j, uint64_t blocks)
{
    std::vector<uint64_t> poly(static_cast<size_t>(j.charpoly.words));
    gf2_mod_pow_t(j.charpoly, static_cast<u128>(blocks) * N, poly.data());
    return poly;
}

// Where g will be after count outputs: whole blocks to twist, and next.
struct Target {
    uint64_t blocks;
    int32_t next;
};

Target target_of(const Mt19937& g, uint64_t count)
{
    const uint64_t pos = static_cast<uint64_t>(g.next) + count % N;
    return {count / N + pos / N, static_cast<int32_t>(pos % N)};
}

} // namespace

bool mt19937_jumper_init(Mt19937Jumper& j)
{
    // The top bit of each output is a linear function of the state; 2 x 19937
    // of them fix its recurrence. Any seed will do.
    Mt19937 g;
    mt19937_seed(g, 5489);
    std::vector<uint8_t> bits(2 * static_cast<size_t>(mt19937_degree));
    for (auto& b : bits)
        b = static_cast<uint8_t>(mt19937_get(g) >> 31);
    const Gf2Recurrence rec = gf2_berlekamp_massey(bits);
    if (rec.degree != mt19937_degree)
        return false;
    gf2_modulus_init(j.charpoly, rec.poly, rec.degree);
    return true;
}

void mt19937_jump(const Mt19937Jumper& j, Mt19937& g, uint64_t count)
{
    Target t = target_of(g, count);
    if (t.blocks == 0) {
        g.next = t.next;
        return;
    }
    if (t.blocks <= mt19937_jump_twist_blocks) {
        for (uint64_t b = 0; b < t.blocks; ++b)
            twist(g);
    } else {
        // A state not yet twisted (just seeded) is not in the image of A.
        if (g.next == N) {
            twist(g);
            --t.blocks;
        }
        apply_poly(block_poly(j, t.blocks), g.state);
    }
    temper(g);
    g.next = t.next;
}

void mt19937_stride_init(const Mt19937Jumper& j, Mt19937Stride& s, uint64_t count)
{
    s.count = count;
    s.blocks = count / N;
    s.poly.clear();
    if (s.blocks > mt19937_stride_twist_blocks)
        s.poly = block_poly(j, s.blocks);
}

void mt19937_jump(const Mt19937Stride& s, Mt19937& g)
{
    const Target t = target_of(g, s.count);
    if (t.blocks == 0) {
        g.next = t.next;
        return;
    }
    if (s.poly.empty()) {
        for (uint64_t b = 0; b < t.blocks; ++b)
            twist(g);
    } else {
        // One block more than s.blocks when the count runs past the end of
        // the current block; always so from a state not yet twisted.
        if (t.blocks > s.blocks)
            twist(g);
        apply_poly(s.poly, g.state);
    }
    temper(g);
    g.next = t.next;
}
