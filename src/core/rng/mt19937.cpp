/*
 * Seeds the generator and renews it 624 words at a time: the twist advances the state in place,
 * then the tempering derives the block of outputs from it. Seeding comes first, as it also stores
 * the flag by which each refill picks its kernels.
 */
#include "core/rng/mt19937.h"

#include "base/cpu/cpu.h"
#include "core/rng/mt19937_simd.h"

using namespace mt19937_twist;

namespace {

inline uint32_t temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

} // namespace

void mt19937_seed(Mt19937& g, unsigned long seed)
{
    if (seed == 0)
        seed = 4357;
    g.state[0] = static_cast<uint32_t>(seed);
    for (int32_t i = 1; i < N; ++i) {
        const uint32_t prev = g.state[i - 1];
        g.state[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    g.next = N;
    g.use_avx2 = mt19937_use_avx2();
}

void mt19937_refill(Mt19937& g)
{
    const Mt19937Kernels& k = mt19937_kernels_for(g);
    k.twist(g.state);
    // Tempered words go to a separate array, since the next twist needs the untempered state.
    k.temper(g.state, g.out);
    g.next = 0;
}

void mt19937_twist_scalar(uint32_t* mt)
{
    int32_t i = 0;
    for (; i < N - M; ++i)
        mt[i] = twist_word(mt[i], mt[i + 1], mt[i + M]);
    // From i = N - M = 227 on, the partner wraps round to a word already renewed in this pass (227
    // reads the new mt[0]), so the ascending order matters.
    for (; i < N - 1; ++i)
        mt[i] = twist_word(mt[i], mt[i + 1], mt[i + M - N]);
    mt[N - 1] = twist_word(mt[N - 1], mt[0], mt[M - 1]);
}

void mt19937_temper_scalar(const uint32_t* state, uint32_t* out)
{
    for (int32_t i = 0; i < N; ++i)
        out[i] = temper(state[i]);
}

bool mt19937_use_avx2()
{
    return simd_level() == SimdLevel::avx2;
}

const Mt19937Kernels& mt19937_kernels_for(const Mt19937& g)
{
    return mt19937_kernels_at(g.use_avx2 ? SimdLevel::avx2 : SimdLevel::plain);
}

namespace {

// Plain first: the reference every other row is tested against. SSE2 runs
// the plain forms.
const Mt19937Kernels kernel_table[] = {
    {mt19937_twist_scalar, mt19937_temper_scalar},
#if defined(__x86_64__)
    {mt19937_twist_scalar, mt19937_temper_scalar},
    {mt19937_twist_avx2, mt19937_temper_avx2},
#endif
};

} // namespace

const Mt19937Kernels& mt19937_kernels_at(SimdLevel level)
{
    // A request for AVX2 falls back here where the processor lacks it.
    if (level > best_simd_level())
        level = best_simd_level();
    return kernel_table[static_cast<int>(level)];
}

