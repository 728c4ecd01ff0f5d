// The region statistic of a batch of resamples over carrier lists, one
// resample per lane, with the bytes of the dense reference loops.
//
// Why summing the carriers alone gives the same bits: in the variance-
// component sum S = r_t x G[t][c] + S, a trio that is not a carrier of
// column c has G = 0 and, with r_t finite, adds a zero (of either sign).
// Adding a zero leaves a non-zero S as it is and can only change the sign of
// a zero S; a non-zero term added to a zero S gives that term. So the sums
// with and without those terms agree at every step except in the sign of a
// zero, and a zero S adds ((w x w) x S) x S = +0 to Q either way. The burden
// sum B = r_t x T_t + B likewise skips every trio whose row total T_t is 0
// (T_t itself summed over the trio's carrier columns in column order, by the
// same argument), and a zero B squares to +0. Flipping a sign is exact and
// rounding is symmetric, so r x (s x g) = s x (r x g): the products are formed
// once and each lane flips them by the sign bit. This needs every r_t
// finite (an infinite r_t times 0 is NaN) and every product finite (a NaN's
// sign bit would differ from the reference's): callers check both and take
// the reference loop otherwise.
//
// Signs: a batch of up to 32 resamples takes its draws as rows of bits, row l
// the n signs of resample l in trio order as draw_sign_bits writes them (bit
// t set for -1), each row padded with zero words to sign_row_words(n). The
// rows are turned into one word per trio, bit l the trio's sign in resample
// l, at position lane_slot(t); each carrier reads its trio's word.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int32_t sparse_lanes = 32;

// Words of one padded row of n sign bits (a multiple of 8 words).
size_t sign_row_words(int32_t n);

// Where trio t's lane word lies: trios in blocks of 256, within a block by
// bit position and then by word, the order the vector transposition leaves.
inline uint32_t lane_slot(uint32_t t)
{
    return (t & ~255u) + 8u * (31u - (t & 31u)) + ((t >> 5) & 7u);
}

// lw[lane_slot(t)] bit l = bit t of row l, for all 32 rows (rows[l *
// row_words ...]) and every t below row_words * 32; lw holds row_words * 32
// words.
void sign_lane_words(const uint32_t* rows, size_t row_words, uint32_t* lw);

// Variance-component statistic of each of the 32 lanes: column c (0 to m-1)
// has the products a[e] and trio slots slot[e] for e in col_start[c] ..
// col_start[c + 1] - 1, in trio order.
void vc_sparse_lanes(const float* a, const uint32_t* slot, const uint64_t* col_start,
                     const float* weight, int32_t m, const uint32_t* lw, float* out);

// Burden statistic of each lane: b[u] at trio slot slot[u], u < count, in trio
// order.
void burden_sparse_lanes(const float* b, const uint32_t* slot, size_t count, const uint32_t* lw,
                         float* out);

// The same one lane at a time, the plainest statement of what the vector
// forms must give (the plain row of sparse_kernels.h).
void sign_lane_words_plain(const uint32_t* rows, size_t row_words, uint32_t* lw);
void vc_sparse_lanes_plain(const float* a, const uint32_t* slot, const uint64_t* col_start,
                            const float* weight, int32_t m, const uint32_t* lw, float* out);
void burden_sparse_lanes_plain(const float* b, const uint32_t* slot, size_t count,
                                const uint32_t* lw, float* out);

// Whether the level in force runs the vector forms.
bool sparse_lanes_vector();
