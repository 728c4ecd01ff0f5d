#include "region/mt19937_jump.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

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
    if (g.use_avx2)
        mt19937_twist_avx2(g.state);
    else
        mt19937_twist_scalar(g.state);
}

void temper(Mt19937& g)
{
    if (g.use_avx2)
        mt19937_temper_avx2(g.state, g.out);
    else
        mt19937_temper_scalar(g.state, g.out);
}

// Bits of the polynomial taken at a time when applying it.
constexpr int window = 6;

// x ^= y over the 624 words.
__attribute__((target("avx2"))) inline void add(uint32_t* __restrict x, const uint32_t* __restrict y)
{
    for (int32_t k = 0; k < N; k += 16) {
        __m256i* px = reinterpret_cast<__m256i*>(x + k);
        const __m256i* py = reinterpret_cast<const __m256i*>(y + k);
        const __m256i a = _mm256_xor_si256(_mm256_loadu_si256(px), _mm256_loadu_si256(py));
        const __m256i b = _mm256_xor_si256(_mm256_loadu_si256(px + 1), _mm256_loadu_si256(py + 1));
        _mm256_storeu_si256(px, a);
        _mm256_storeu_si256(px + 1, b);
    }
}

// state = g(A) state, where A is one output step: the 624 words seen as the
// window x_n .. x_(n+623) of the sequence x_(n+624) = x_(n+397) +
// f(upper bit of x_n, lower bits of x_(n+1)). Horner's rule over windows of
// the coefficients (Haramoto et al.): with h(A) state made for every h of
// degree below `window`, each window costs `window` steps and at most one
// addition of 624 words. The sequence is written out as it grows, so that a
// step is one new word and the window never wraps round.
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
    constexpr int32_t entries = 1 << window;
    std::vector<uint32_t> table(static_cast<size_t>(entries) * N);
    auto entry = [&](int32_t h) { return table.data() + static_cast<size_t>(h) * N; };
    std::memcpy(entry(1), state, N * sizeof(uint32_t));
    for (int32_t h = 2; h < entries; ++h) {
        const uint32_t* from = entry(h / 2);
        uint32_t* to = entry(h);
        std::memcpy(to, from + 1, (N - 1) * sizeof(uint32_t));
        to[N - 1] = twist_word(from[0], from[1], from[M]);
        if (h & 1)
            add(to, entry(1));
    }
    auto bits_at = [&](int64_t lo) {
        int32_t v = 0;
        for (int b = window - 1; b >= 0; --b) {
            const int64_t k = lo + b;
            const bool set = k <= top && ((poly[static_cast<size_t>(k >> 6)] >> (k & 63)) & 1);
            v = 2 * v + (set ? 1 : 0);
        }
        return v;
    };
    int64_t lo = top / window * window;
    std::vector<uint32_t> seq(static_cast<size_t>(N + lo));
    uint32_t* y = seq.data();
    std::memcpy(y, entry(bits_at(lo)), N * sizeof(uint32_t));
    for (lo -= window; lo >= 0; lo -= window) {
        for (int b = 0; b < window; ++b, ++y)
            y[N] = twist_word(y[0], y[1], y[M]);
        if (const int32_t v = bits_at(lo); v != 0)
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

void mt19937_jumper_init(Mt19937Jumper& j)
{
    // The top bit of each output is a linear function of the state; 2 x 19937
    // of them fix its recurrence. Any seed will do.
    Mt19937 g;
    mt19937_seed(g, 5489);
    std::vector<uint8_t> bits(2 * static_cast<size_t>(mt19937_degree));
    for (auto& b : bits)
        b = static_cast<uint8_t>(mt19937_get(g) >> 31);
    const Gf2Recurrence rec = gf2_berlekamp_massey(bits);
    if (rec.degree != mt19937_degree) {
        // Only a broken generator gets here; no jump could be trusted.
        std::fprintf(stderr, "mt19937 jump: recurrence of degree %d, not %d\n", rec.degree,
                     mt19937_degree);
        std::abort();
    }
    gf2_modulus_init(j.charpoly, rec.poly, rec.degree);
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
