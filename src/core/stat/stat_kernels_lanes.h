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

// The variance-component sums are taken in tiles of trios so that the masks
// and products of one tile stay in cache while every column and lane block
// passes over them; the running sums S of a tile of columns and lanes wait
// in a small stack array between trio tiles. Each S still takes its terms in
// trio order.
constexpr int32_t vc_tile_trios = 256;
constexpr int32_t vc_tile_cols = 32;
constexpr int32_t vc_tile_lanes = 64;

// The running sums of one column and lane tile: S of column col0 + c and
// lane lane0 + l at s[c * vc_tile_lanes + l].
struct VcTile {
    int32_t col0;
    int32_t cols;
    int32_t lane0;
    int32_t lanes;
    float* s;
};

// Extends S of columns col .. col+C-1 (tile-relative) and the V lane vectors
// from tile-relative lane l0 by trios t0 .. t1-1.
template <class Ops, int C, int V>
void vc_block(const float* a, int32_t n, const uint32_t* masks, int32_t lanes, const VcTile& tile,
              int32_t col, int32_t l0, int32_t t0, int32_t t1)
{
    using vec = typename Ops::vec;
    const size_t sl = static_cast<size_t>(lanes);
    // One base pointer and a stride rather than a pointer per column: the
    // wider blocks would otherwise run out of general registers.
    const size_t sn = static_cast<size_t>(n);
    const float* a0 = a + static_cast<size_t>(tile.col0 + col) * sn;
    float* sc[C];
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c)
        sc[c] = tile.s + (col + c) * vc_tile_lanes + l0;
    vec s[C][V];
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c)
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v)
            s[c][v] = Ops::load(sc[c] + v * Ops::width);
    const uint32_t* mt =
        masks + static_cast<size_t>(t0) * sl + static_cast<size_t>(tile.lane0 + l0);
    const float* at = a0 + t0;
    for (int32_t t = t0; t < t1; ++t, mt += sl, ++at) {
        vec mk[V];
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v)
            mk[v] = Ops::load_mask(mt + v * Ops::width);
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c) {
            const vec x = Ops::splat(at[static_cast<size_t>(c) * sn]);
#pragma GCC unroll 16
            for (int v = 0; v < V; ++v)
                s[c][v] = Ops::add(Ops::flip(x, mk[v]), s[c][v]);
        }
    }
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c)
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v)
            Ops::store(sc[c] + v * Ops::width, s[c][v]);
}

// Tile-relative columns col .. tile.cols-1 for one block of V lane vectors:
// groups of C columns, then the remainder with narrower groups.
template <class Ops, int C, int V>
void vc_columns(const float* a, int32_t n, const uint32_t* masks, int32_t lanes,
                const VcTile& tile, int32_t col, int32_t l0, int32_t t0, int32_t t1)
{
    for (; col + C <= tile.cols; col += C)
        vc_block<Ops, C, V>(a, n, masks, lanes, tile, col, l0, t0, t1);
    if constexpr (C > 1)
        vc_columns<Ops, C - 1, V>(a, n, masks, lanes, tile, col, l0, t0, t1);
}

// Every column and lane of the tile over trios t0 .. t1-1. Lane blocks of
// two vectors keep eight sums in flight with four columns; a lone last
// vector takes eight columns instead.
template <class Ops>
void vc_trio_tile(const float* a, int32_t n, const uint32_t* masks, int32_t lanes,
                  const VcTile& tile, int32_t t0, int32_t t1)
{
    constexpr int32_t pair = 2 * Ops::width;
    int32_t l0 = 0;
    for (; l0 + pair <= tile.lanes; l0 += pair)
        vc_columns<Ops, 4, 2>(a, n, masks, lanes, tile, 0, l0, t0, t1);
    if (l0 < tile.lanes)
        vc_columns<Ops, 8, 1>(a, n, masks, lanes, tile, 0, l0, t0, t1);
}

// Q = ((w_c * w_c) * S_c) * S_c + Q for the tile's columns in order.
template <class Ops>
void vc_fold(const float* weight, const VcTile& tile, float* out)
{
    using vec = typename Ops::vec;
    for (int32_t l = 0; l < tile.lanes; l += Ops::width) {
        float* q_at = out + tile.lane0 + l;
        vec q = Ops::load(q_at);
        for (int32_t c = 0; c < tile.cols; ++c) {
            const float w = weight[tile.col0 + c];
            const vec ww = Ops::splat(w * w);
            const vec s = Ops::load(tile.s + c * vc_tile_lanes + l);
            q = Ops::add(Ops::mul(Ops::mul(ww, s), s), q);
        }
        Ops::store(q_at, q);
    }
}

// Precondition: lanes a positive multiple of 8 and of Ops::width.
template <class Ops>
void vc_lanes(const float* a, const float* weight, int32_t n, int32_t m, const uint32_t* masks,
              int32_t lanes, float* out)
{
    for (int32_t l = 0; l < lanes; ++l)
        out[l] = 0.0f;
    float sums[vc_tile_cols * vc_tile_lanes];
    for (int32_t lane0 = 0; lane0 < lanes; lane0 += vc_tile_lanes)
        for (int32_t col0 = 0; col0 < m; col0 += vc_tile_cols) {
            VcTile tile{col0, m - col0 < vc_tile_cols ? m - col0 : vc_tile_cols, lane0,
                        lanes - lane0 < vc_tile_lanes ? lanes - lane0 : vc_tile_lanes, sums};
            for (int32_t i = 0; i < vc_tile_cols * vc_tile_lanes; ++i)
                sums[i] = 0.0f;
            for (int32_t t0 = 0; t0 < n; t0 += vc_tile_trios)
                vc_trio_tile<Ops>(a, n, masks, lanes, tile, t0,
                                  n - t0 < vc_tile_trios ? n : t0 + vc_tile_trios);
            vc_fold<Ops>(weight, tile, out);
        }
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
