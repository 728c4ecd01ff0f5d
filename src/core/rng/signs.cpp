#include "core/rng/signs.h"

#include <algorithm>
#include <cstddef>

#include <immintrin.h>

#include <gsl/gsl_randist.h>

#include "core/rng/mt19937_signs.h"

namespace {

constexpr uint32_t minus_mask = 0x80000000u;
// Several twists' worth: enough to tell a wrong seed, a wrong seeding rule
// or a generator already drawn from.
constexpr int32_t check_draws = 4096;

struct RngCopy {
    gsl_rng* p;
    explicit RngCopy(const gsl_rng* r) : p(gsl_rng_clone(r)) {}
    ~RngCopy() { gsl_rng_free(p); }
    RngCopy(const RngCopy&) = delete;
    RngCopy& operator=(const RngCopy&) = delete;
};

uint32_t binomial_mask(gsl_rng* r)
{
    return gsl_ran_binomial(r, 0.5, 1) == 1 ? 0u : minus_mask;
}

uint32_t uniform_mask(gsl_rng* r)
{
    return gsl_rng_uniform(r) >= 0.5 ? 0u : minus_mask;
}

// The output's top bit set means a uniform of at least one half: sign +1.
uint32_t own_mask(uint32_t word)
{
    return ~word & minus_mask;
}

// Does the binomial draw of r's type take one uniform and turn it into a
// sign by the rule of uniform_mask? Compared on two clones, which must also
// end in step.
bool binomial_is_one_uniform(const gsl_rng* r)
{
    RngCopy a(r), b(r);
    if (!a.p || !b.p)
        return false;
    for (int32_t i = 0; i < check_draws; ++i)
        if (binomial_mask(a.p) != uniform_mask(b.p))
            return false;
    return gsl_rng_get(a.p) == gsl_rng_get(b.p);
}

// Does our generator, seeded with seed, give the raw outputs of a clone of r
// and the binomial signs of another clone?
bool own_generator_matches(const gsl_rng* r, unsigned long seed, Mt19937& g)
{
    if (r->type != gsl_rng_mt19937)
        return false;
    RngCopy raw(r), signs(r);
    if (!raw.p || !signs.p)
        return false;
    mt19937_seed(g, seed);
    for (int32_t i = 0; i < check_draws; ++i)
        if (mt19937_get(g) != gsl_rng_get(raw.p))
            return false;
    mt19937_seed(g, seed);
    for (int32_t i = 0; i < check_draws; ++i)
        if (own_mask(mt19937_get(g)) != binomial_mask(signs.p))
            return false;
    return true;
}

// The masks of the next count draws of the own generator, in draw order,
// straight from the untempered words.
void own_stream(Mt19937& g, size_t count, uint32_t* dst)
{
    mt19937_sign_masks(g, sign_kernel_for(g), count, dst);
}

// to[t * lanes + l] = from[l * n + t] for the trios t0 <= t < n and all
// lanes, and for the lanes l0 <= l < lanes and the trios t < t0: the edges
// that the vector form leaves. Tiles of a few lanes by many trios keep both
// sides in the first-level cache.
void trio_major_scalar(const uint32_t* from, size_t n, size_t lanes, size_t t0, size_t l0,
                       uint32_t* to)
{
    constexpr size_t tile_lanes = 8;
    for (size_t t = t0; t < n; ++t)
        for (size_t l = 0; l < lanes; ++l)
            to[t * lanes + l] = from[l * n + t];
    for (size_t la = l0; la < lanes; la += tile_lanes) {
        const size_t lb = std::min(lanes, la + tile_lanes);
        for (size_t t = 0; t < t0; ++t)
            for (size_t l = la; l < lb; ++l)
                to[t * lanes + l] = from[l * n + t];
    }
}

// Eight lanes of eight trios: row i of the block (lane i) is at from + i * n,
// row j of the result (trio j) goes to to + j * lanes.
__attribute__((target("avx2"))) inline void transpose8x8(const uint32_t* from, size_t n,
                                                         uint32_t* to, size_t lanes)
{
    __m256i r[8];
    for (size_t i = 0; i < 8; ++i)
        r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i * n));
    __m256i p[8];
    for (size_t i = 0; i < 8; i += 2) {
        p[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        p[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    // q[k], k < 4: trios k and k + 4 of lanes 0-3; q[k + 4]: of lanes 4-7.
    __m256i q[8];
    for (size_t h = 0; h < 8; h += 4) {
        q[h + 0] = _mm256_unpacklo_epi64(p[h + 0], p[h + 2]);
        q[h + 1] = _mm256_unpackhi_epi64(p[h + 0], p[h + 2]);
        q[h + 2] = _mm256_unpacklo_epi64(p[h + 1], p[h + 3]);
        q[h + 3] = _mm256_unpackhi_epi64(p[h + 1], p[h + 3]);
    }
    for (size_t k = 0; k < 4; ++k) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k * lanes),
                            _mm256_permute2x128_si256(q[k], q[k + 4], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + (k + 4) * lanes),
                            _mm256_permute2x128_si256(q[k], q[k + 4], 0x31));
    }
}

// to[t * lanes + l] = from[l * n + t].
__attribute__((target("avx2"))) void trio_major_avx2(const uint32_t* from, size_t n,
                                                     size_t lanes, uint32_t* to)
{
    constexpr size_t tile_trios = 256;
    const size_t n8 = n - n % 8;
    const size_t lanes8 = lanes - lanes % 8;
    for (size_t ta = 0; ta < n8; ta += tile_trios) {
        const size_t tb = std::min(n8, ta + tile_trios);
        for (size_t l = 0; l < lanes8; l += 8)
            for (size_t t = ta; t < tb; t += 8)
                transpose8x8(from + l * n + t, n, to + t * lanes + l, lanes);
    }
    trio_major_scalar(from, n, lanes, n8, lanes8, to);
}

// The masks of the next count signs of a feed, in draw order.
void feed_stream(SignSource& s, size_t count, uint32_t* dst)
{
    uint64_t i = s.feed_next;
    size_t k = 0;
    // Up to a word boundary, then whole words, then the rest.
    for (; k < count && (i & 31) != 0; ++k, ++i)
        dst[k] = ((s.feed[i >> 5] >> (i & 31)) & 1u) << 31;
    for (; k + 32 <= count; k += 32, i += 32) {
        const uint32_t w = s.feed[i >> 5];
        for (uint32_t j = 0; j < 32; ++j)
            dst[k + j] = ((w >> j) & 1u) << 31;
    }
    for (; k < count; ++k, ++i)
        dst[k] = ((s.feed[i >> 5] >> (i & 31)) & 1u) << 31;
    s.feed_next = i;
}

void stream_masks(SignSource& s, size_t count, uint32_t* dst)
{
    if (s.path == SignPath::own_mt19937)
        own_stream(s.own, count, dst);
    else
        feed_stream(s, count, dst);
}

// The own and feed paths: the draws in stream order, then laid out trio-major.
void stream_masks_lanes(SignSource& s, size_t n, size_t lanes, uint32_t* masks)
{
    if (lanes == 1) {
        stream_masks(s, n, masks);
        return;
    }
    s.scratch.resize(n * lanes);
    stream_masks(s, n * lanes, s.scratch.data());
    if (s.own.use_avx2)
        trio_major_avx2(s.scratch.data(), n, lanes, masks);
    else
        trio_major_scalar(s.scratch.data(), n, lanes, 0, 0, masks);
}

template <uint32_t (*draw)(gsl_rng*)>
void library_column(gsl_rng* r, int32_t n, size_t lanes, uint32_t* col)
{
    for (int32_t t = 0; t < n; ++t)
        col[static_cast<size_t>(t) * lanes] = draw(r);
}

} // namespace

void init_sign_source(SignSource& s, gsl_rng* r, unsigned long seed)
{
    s.r = r;
    s.path = SignPath::binomial;
    if (!binomial_is_one_uniform(r))
        return;
    s.path = SignPath::uniform;
    if (own_generator_matches(r, seed, s.own)) {
        mt19937_seed(s.own, seed);
        s.path = SignPath::own_mt19937;
    }
}

bool uses_own_generator(const SignSource& s)
{
    return s.path == SignPath::own_mt19937;
}

void draw_sign_masks(SignSource& s, int32_t n, int32_t lanes, uint32_t* masks)
{
    const size_t stride = static_cast<size_t>(lanes);
    if (s.path == SignPath::own_mt19937 || s.path == SignPath::feed) {
        stream_masks_lanes(s, static_cast<size_t>(n), stride, masks);
        return;
    }
    for (int32_t l = 0; l < lanes; ++l) {
        if (s.path == SignPath::uniform)
            library_column<uniform_mask>(s.r, n, stride, masks + l);
        else
            library_column<binomial_mask>(s.r, n, stride, masks + l);
    }
}

void use_jumps(SignSource& s, const Mt19937Jumper& j)
{
    s.jumper = &j;
}

void advance_signs(SignSource& s, uint64_t draws)
{
    switch (s.path) {
    case SignPath::own_mt19937:
        // The jump itself twists through short distances.
        if (s.jumper && draws > 0) {
            mt19937_jump(*s.jumper, s.own, draws);
            return;
        }
        while (draws > 0) {
            if (s.own.next == mt19937_words)
                mt19937_refill(s.own);
            const uint64_t left = static_cast<uint64_t>(mt19937_words - s.own.next);
            const uint64_t take = draws < left ? draws : left;
            s.own.next += static_cast<int32_t>(take);
            draws -= take;
        }
        return;
    case SignPath::uniform:
        for (; draws > 0; --draws)
            gsl_rng_uniform(s.r);
        return;
    case SignPath::binomial:
        advance_plain(s.r, draws);
        return;
    case SignPath::feed:
        s.feed_next += draws;
        return;
    }
}

namespace {

// Bit j of each word: the sign of draw j, 1 for -1.
template <uint32_t (*draw)(gsl_rng*)>
void library_bits(gsl_rng* r, uint64_t count, uint32_t* bits)
{
    for (uint64_t done = 0; done < count; done += 32) {
        const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(32, count - done));
        uint32_t w = 0;
        for (uint32_t j = 0; j < take; ++j)
            w |= (draw(r) >> 31) << j;
        bits[done >> 5] = w;
    }
}

} // namespace

void draw_sign_bits(SignSource& s, uint64_t count, uint32_t* bits)
{
    switch (s.path) {
    case SignPath::uniform:
        library_bits<uniform_mask>(s.r, count, bits);
        return;
    case SignPath::binomial:
        library_bits<binomial_mask>(s.r, count, bits);
        return;
    case SignPath::own_mt19937:
        mt19937_sign_bits(s.own, sign_kernel_for(s.own), count, bits);
        return;
    case SignPath::feed:
        break;
    }
    constexpr size_t chunk = 1024;
    uint32_t masks[chunk];
    for (uint64_t done = 0; done < count; done += chunk) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(chunk, count - done));
        draw_sign_masks(s, static_cast<int32_t>(take), 1, masks);
        for (size_t k = 0; k < take; k += 32) {
            uint32_t w = 0;
            for (size_t j = 0; j < 32 && k + j < take; ++j)
                w |= (masks[k + j] >> 31) << j;
            bits[(done + k) >> 5] = w;
        }
    }
}

void draw_sign_bits_plain(SignSource& s, uint64_t count, uint32_t* bits)
{
    if (s.path == SignPath::own_mt19937)
        mt19937_sign_bits_plain(s.own, count, bits);
    else
        draw_sign_bits(s, count, bits);
}

void feed_sign_bits(SignSource& s, const uint32_t* bits)
{
    s.path = SignPath::feed;
    s.r = nullptr;
    s.feed = bits;
    s.feed_next = 0;
    s.own.use_avx2 = mt19937_use_avx2(); // for the trio-major layout only
}

void advance_plain(gsl_rng* r, uint64_t draws)
{
    for (; draws > 0; --draws)
        gsl_ran_binomial(r, 0.5, 1);
}
