// Lane-parallel loops shared by the SIMD kernels, written once over a vector
// type. Each translation unit that includes this supplies its own Ops (and its
// own target options), so everything here has internal linkage.
//
// Ops provides: vec; width (floats per vec); zero(); splat(float);
// load(const float*); load_mask(const uint32_t*); store(float*, vec);
// flip(vec, vec mask) (XOR of the sign bit); add(vec, vec); mul(vec, vec).
// All loads and stores are unaligned.
//
// Every lane performs the reference operations in the reference order:
// sums over t run from 0 to n-1 one term at a time, and a lane's Q takes its
// columns in increasing order. Blocking only decides how many independent
// lanes and columns advance together.
#pragma once
#include <cstddef>
#include <cstdint>

namespace {

// Columns col .. col+C-1 for the V vectors of lanes starting at lane0. out
// holds each lane's running Q; it is read, extended by these columns in
// order, and written back.
template <class Ops, int C, int V>
void vc_block(const float* a, const float* weight, int32_t n, const uint32_t* masks,
              int32_t lanes, int32_t col, int32_t lane0, float* out)
{
    using vec = typename Ops::vec;
    const size_t sn = static_cast<size_t>(n);
    const size_t sl = static_cast<size_t>(lanes);
    const float* ac[C];
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c)
        ac[c] = a + static_cast<size_t>(col + c) * sn;
    vec s[C][V];
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c)
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v)
            s[c][v] = Ops::zero();
    const uint32_t* mt = masks + static_cast<size_t>(lane0);
    for (size_t t = 0; t < sn; ++t, mt += sl) {
        vec mk[V];
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v)
            mk[v] = Ops::load_mask(mt + v * Ops::width);
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c) {
            const vec x = Ops::splat(ac[c][t]);
#pragma GCC unroll 16
            for (int v = 0; v < V; ++v)
                s[c][v] = Ops::add(Ops::flip(x, mk[v]), s[c][v]);
        }
    }
#pragma GCC unroll 16
    for (int v = 0; v < V; ++v) {
        float* q_at = out + lane0 + v * Ops::width;
        vec q = Ops::load(q_at);
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c) {
            const float w = weight[col + c];
            const vec ww = Ops::splat(w * w);
            q = Ops::add(Ops::mul(Ops::mul(ww, s[c][v]), s[c][v]), q);
        }
        Ops::store(q_at, q);
    }
}

// Columns col .. m-1 for one block of V lane vectors: groups of C columns,
// then the remainder with narrower groups.
template <class Ops, int C, int V>
void vc_columns(const float* a, const float* weight, int32_t n, int32_t m,
                const uint32_t* masks, int32_t lanes, int32_t col, int32_t lane0, float* out)
{
    for (; col + C <= m; col += C)
        vc_block<Ops, C, V>(a, weight, n, masks, lanes, col, lane0, out);
    if constexpr (C > 1)
        vc_columns<Ops, C - 1, V>(a, weight, n, m, masks, lanes, col, lane0, out);
}

// Precondition: lanes a positive multiple of 8 and of Ops::width.
// Lane blocks of two vectors keep eight sums in flight with four columns; a
// lone last vector takes eight columns instead.
template <class Ops>
void vc_lanes(const float* a, const float* weight, int32_t n, int32_t m, const uint32_t* masks,
              int32_t lanes, float* out)
{
    for (int32_t l = 0; l < lanes; ++l)
        out[l] = 0.0f;
    constexpr int32_t pair = 2 * Ops::width;
    int32_t lane0 = 0;
    for (; lane0 + pair <= lanes; lane0 += pair)
        vc_columns<Ops, 4, 2>(a, weight, n, m, masks, lanes, 0, lane0, out);
    if (lane0 < lanes)
        vc_columns<Ops, 8, 1>(a, weight, n, m, masks, lanes, 0, lane0, out);
}

// Burden sums for the V vectors of lanes starting at lane0.
template <class Ops, int V>
void burden_block(const float* b, int32_t n, const uint32_t* masks, int32_t lanes, int32_t lane0,
                  float* out)
{
    using vec = typename Ops::vec;
    const size_t sn = static_cast<size_t>(n);
    const size_t sl = static_cast<size_t>(lanes);
    vec s[V];
#pragma GCC unroll 16
    for (int v = 0; v < V; ++v)
        s[v] = Ops::zero();
    const uint32_t* mt = masks + static_cast<size_t>(lane0);
    for (size_t t = 0; t < sn; ++t, mt += sl) {
        const vec x = Ops::splat(b[t]);
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v)
            s[v] = Ops::add(Ops::flip(x, Ops::load_mask(mt + v * Ops::width)), s[v]);
    }
#pragma GCC unroll 16
    for (int v = 0; v < V; ++v)
        Ops::store(out + lane0 + v * Ops::width, Ops::mul(s[v], s[v]));
}

// Lanes lane0 .. lanes-1 in blocks of V vectors, then narrower blocks.
template <class Ops, int V>
void burden_blocks(const float* b, int32_t n, const uint32_t* masks, int32_t lanes,
                   int32_t lane0, float* out)
{
    constexpr int32_t step = V * Ops::width;
    for (; lane0 + step <= lanes; lane0 += step)
        burden_block<Ops, V>(b, n, masks, lanes, lane0, out);
    if constexpr (V > 1)
        burden_blocks<Ops, V / 2>(b, n, masks, lanes, lane0, out);
}

// Precondition: lanes a positive multiple of Ops::width.
template <class Ops>
void burden_lanes(const float* b, int32_t n, const uint32_t* masks, int32_t lanes, float* out)
{
    burden_blocks<Ops, 8>(b, n, masks, lanes, 0, out);
}

}  // namespace
