#include "core/rng/mt19937_signs.h"

#include <algorithm>

namespace {

constexpr int32_t N = mt19937_words;

// Bits [from, from + count) of src, which holds one readable word past the
// last bit taken.
void append_bits(SignBitSink& s, const uint64_t* src, uint32_t from, uint32_t count)
{
    while (count > 0) {
        const uint32_t w = from >> 6, off = from & 63;
        uint64_t v = src[w] >> off;
        if (off != 0)
            v |= src[w + 1] << (64 - off);
        if (count >= 64) {
            sink_put64(s, v);
            from += 64;
            count -= 64;
        } else {
            sink_put(s, v & ((uint64_t{1} << count) - 1), count);
            count = 0;
        }
    }
}

// Calls take(first, count) for the next `count` draws of g block by block,
// first the index of the first draw within g.state; twists untempered and
// tempers at the end as the header says. The kernels are looked up once per
// call, not per block: a block is only 624 draws.
template <class Take>
void walk_blocks(Mt19937& g, const SignKernels& t, uint64_t count, Take take)
{
    bool twisted = false;
    while (count > 0) {
        if (g.next == N) {
            t.twist(g.state);
            g.next = 0;
            twisted = true;
        }
        const uint64_t left = static_cast<uint64_t>(N - g.next);
        const auto n = static_cast<uint32_t>(std::min(left, count));
        take(static_cast<uint32_t>(g.next), n);
        g.next += static_cast<int32_t>(n);
        count -= n;
    }
    if (twisted && g.next < N)
        t.temper(g.state, g.out);
}

} // namespace

void mt19937_sign_bits(Mt19937& g, SimdLevel k, uint64_t count, uint32_t* bits)
{
    SignBitSink out{reinterpret_cast<unsigned char*>(bits)};
    uint64_t block[sign_block_words];
    const SignKernels& t = sign_kernels_at(k);
    walk_blocks(g, t, count, [&](uint32_t first, uint32_t n) {
        // Whole blocks go straight in; the parts of one at either end of
        // the call through a copy.
        if (n == static_cast<uint32_t>(N)) {
            t.block_append(g.state, out);
            return;
        }
        sign_block_bits_with(k, g.state, block);
        append_bits(out, block, first, n);
    });
    sink_finish(out);
}

void mt19937_sign_masks(Mt19937& g, SimdLevel k, size_t count, uint32_t* masks)
{
    const SignKernels& t = sign_kernels_at(k);
    walk_blocks(g, t, count, [&](uint32_t first, uint32_t n) {
        t.masks(g.state + first, n, masks);
        masks += n;
    });
}

void mt19937_sign_bits_plain(Mt19937& g, uint64_t count, uint32_t* bits)
{
    for (uint64_t done = 0; done < count; done += 32) {
        const uint64_t take = std::min<uint64_t>(32, count - done);
        uint32_t w = 0;
        for (uint64_t j = 0; j < take; ++j)
            w |= ((mt19937_get(g) >> 31) ^ 1u) << j;
        bits[done >> 5] = w;
    }
}
