/*
 * Runs the twist, sign and temper steps through a table with one row of kernels per SIMD level.
 * The level is the row index, so the rows must keep the order of SimdLevel. The *_with functions
 * look their row up on each call; a loop over blocks can hold the reference from sign_kernels_at
 * instead.
 */
#include "core/rng/sign_kernels.h"

#include "core/rng/mt19937_simd.h"
#include "core/rng/sign_kernels_simd.h"

namespace {

constexpr int32_t N = mt19937_words;

void block_append_plain(const uint32_t* state, SignBitSink& s)
{
    for (int32_t base = 0; base < N; base += 64) {
        // 624 = 9 * 64 + 48, so the last group, at base 576, has k = 48 and needs sink_put, which
        // takes fewer than 64 bits.
        const int32_t k = N - base < 64 ? N - base : 64;
        uint64_t v = 0;
        for (int32_t j = 0; j < k; ++j)
            v |= static_cast<uint64_t>(sign_bit_of_state(state[base + j])) << j;
        if (k == 64)
            sink_put64(s, v);
        else
            sink_put(s, v, static_cast<uint32_t>(k));
    }
}

void masks_plain(const uint32_t* state, size_t count, uint32_t* masks)
{
    for (size_t i = 0; i < count; ++i)
        masks[i] = sign_bit_of_state(state[i]) << 31;
}

} // namespace

// Plain first: the reference every other row is tested against. SSE2
// tempers as the plain form does.
const SignKernels kernel_table[] = {
    {mt19937_twist_scalar, block_append_plain, masks_plain, mt19937_temper_scalar},
#if defined(__x86_64__)
    {sign_twist_sse2, sign_block_append_sse2, sign_masks_sse2, mt19937_temper_scalar},
    {mt19937_twist_avx2, sign_block_append_avx2, sign_masks_avx2, mt19937_temper_avx2},
#endif
};

const SignKernels& sign_kernels_at(SimdLevel level)
{
    if (level > best_simd_level())
        level = best_simd_level();
    return kernel_table[static_cast<int>(level)];
}

SimdLevel sign_kernel_for(const Mt19937& g)
{
    // use_avx2 can only lower the level: when set, it does not raise sse2 or plain.
    switch (simd_level()) {
    case SimdLevel::avx2:
        return g.use_avx2 ? SimdLevel::avx2 : SimdLevel::sse2;
    case SimdLevel::sse2:
        return SimdLevel::sse2;
    case SimdLevel::plain:
        break;
    }
    return SimdLevel::plain;
}

void sign_twist_with(SimdLevel k, uint32_t* state)
{
    sign_kernels_at(k).twist(state);
}

void sign_block_append_with(SimdLevel k, const uint32_t* state, SignBitSink& s)
{
    sign_kernels_at(k).block_append(state, s);
}

void sign_block_bits_with(SimdLevel k, const uint32_t* state, uint64_t* bits)
{
    SignBitSink s{reinterpret_cast<unsigned char*>(bits)};
    sign_block_append_with(k, state, s);
    // The last 48 signs still wait in the sink; being more than 32, they go out as all 8 bytes of
    // word 9.
    sink_finish(s);
    // 624 bits end in the middle of word 9: its high half was written as 0.
    static_assert(N % 64 == 48);
    // Only w = 10 remains, the spare word, which append_bits may read when it starts inside word
    // 9.
    for (int32_t w = N / 64 + 1; w < sign_block_words; ++w)
        bits[w] = 0;
}

void sign_masks_with(SimdLevel k, const uint32_t* state, size_t count, uint32_t* masks)
{
    sign_kernels_at(k).masks(state, count, masks);
}

void sign_temper_with(SimdLevel k, const uint32_t* state, uint32_t* out)
{
    sign_kernels_at(k).temper(state, out);
}
