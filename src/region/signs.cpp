#include "region/signs.h"

#include <algorithm>
#include <cstddef>

#include <gsl/gsl_randist.h>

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

// One resample's n signs into every lanes-th word of col, from the own
// generator's blocks.
void own_column(Mt19937& g, int32_t n, size_t lanes, uint32_t* col)
{
    int32_t t = 0;
    while (t < n) {
        if (g.next == mt19937_words)
            mt19937_refill(g);
        const int32_t take = std::min(mt19937_words - g.next, n - t);
        const uint32_t* src = g.out + g.next;
        uint32_t* dst = col + static_cast<size_t>(t) * lanes;
        for (int32_t k = 0; k < take; ++k)
            dst[static_cast<size_t>(k) * lanes] = own_mask(src[k]);
        g.next += take;
        t += take;
    }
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
    for (int32_t l = 0; l < lanes; ++l) {
        uint32_t* col = masks + l;
        switch (s.path) {
        case SignPath::own_mt19937:
            own_column(s.own, n, stride, col);
            break;
        case SignPath::uniform:
            library_column<uniform_mask>(s.r, n, stride, col);
            break;
        case SignPath::binomial:
            library_column<binomial_mask>(s.r, n, stride, col);
            break;
        }
    }
}
