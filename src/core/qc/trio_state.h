// After quality control a trio at a variant is one of 27 code triples: the
// offspring code x and parental codes p1, p2, each 0 to 2. A trio that was
// missing or Mendelian-inconsistent holds 0 in all three codes, which is the
// same state as a genuine 0/0/0 trio for everything downstream.
#pragma once
#include <cstdint>

constexpr int n_trio_states = 27;

inline uint8_t encode_trio_state(int x, int p1, int p2)
{
    return static_cast<uint8_t>(x * 9 + p1 * 3 + p2);
}
inline int state_offspring(uint8_t s) { return s / 9; }
inline int state_parent1(uint8_t s) { return (s / 3) % 3; }
inline int state_parent2(uint8_t s) { return s % 3; }

constexpr uint8_t cleared_trio_state = 0;
