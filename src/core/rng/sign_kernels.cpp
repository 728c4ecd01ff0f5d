#include "core/rng/sign_kernels.h"

#include "base/cpu/simd_level.h"
#include "core/rng/sign_kernels_simd.h"

namespace {

constexpr int32_t N = mt19937_words;

void block_append_portable(const uint32_t* state, SignBitSink& s)
{
    for (int32_t base = 0; base < N; base += 64) {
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

void masks_portable(const uint32_t* state, size_t count, uint32_t* masks)
{
    for (size_t i = 0; i < count; ++i)
        masks[i] = sign_bit_of_state(state[i]) << 31;
}

} // namespace

bool sign_kernel_available(SignKernel k)
{
    switch (k) {
    case SignKernel::portable:
        return true;
    case SignKernel::sse2:
        return best_simd_level() >= SimdLevel::sse2;
    case SignKernel::avx2:
        return best_simd_level() >= SimdLevel::avx2;
    }
    return false;
}

const char* sign_kernel_label(SignKernel k)
{
    switch (k) {
    case SignKernel::portable:
        return "portable";
    case SignKernel::sse2:
        return "sse2";
    case SignKernel::avx2:
        return "avx2";
    }
    return "unknown";
}

SignKernel sign_kernel_for(const Mt19937& g)
{
    switch (simd_level()) {
    case SimdLevel::avx2:
        return g.use_avx2 ? SignKernel::avx2 : SignKernel::sse2;
    case SimdLevel::sse2:
        return SignKernel::sse2;
    case SimdLevel::none:
        break;
    }
    return SignKernel::portable;
}

void sign_twist_with(SignKernel k, uint32_t* state)
{
    switch (k) {
#if defined(__x86_64__)
    case SignKernel::avx2:
        mt19937_twist_avx2(state);
        return;
    case SignKernel::sse2:
        sign_twist_sse2(state);
        return;
#endif
    default:
        mt19937_twist_scalar(state);
        return;
    }
}

void sign_block_append_with(SignKernel k, const uint32_t* state, SignBitSink& s)
{
    switch (k) {
#if defined(__x86_64__)
    case SignKernel::avx2:
        sign_block_append_avx2(state, s);
        return;
    case SignKernel::sse2:
        sign_block_append_sse2(state, s);
        return;
#endif
    default:
        block_append_portable(state, s);
        return;
    }
}

void sign_block_bits_with(SignKernel k, const uint32_t* state, uint64_t* bits)
{
    SignBitSink s{reinterpret_cast<unsigned char*>(bits)};
    sign_block_append_with(k, state, s);
    sink_finish(s);
    // 624 bits end in the middle of word 9: its high half was written as 0.
    static_assert(N % 64 == 48);
    for (int32_t w = N / 64 + 1; w < sign_block_words; ++w)
        bits[w] = 0;
}

void sign_masks_with(SignKernel k, const uint32_t* state, size_t count, uint32_t* masks)
{
    switch (k) {
#if defined(__x86_64__)
    case SignKernel::avx2:
        sign_masks_avx2(state, count, masks);
        return;
    case SignKernel::sse2:
        sign_masks_sse2(state, count, masks);
        return;
#endif
    default:
        masks_portable(state, count, masks);
        return;
    }
}

void sign_temper_with(SignKernel k, const uint32_t* state, uint32_t* out)
{
    if (k == SignKernel::avx2)
        mt19937_temper_avx2(state, out);
    else
        mt19937_temper_scalar(state, out);
}
