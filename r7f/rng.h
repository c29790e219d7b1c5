// Seedable random numbers: a small linear congruential generator whose whole
// state is one caller-owned 32-bit seed.
//
// Usage: keep an R7F_RNG_STATE wherever the sequence belongs, seed it with
// r7f_srand, then draw numbers from it. The same seed always gives the same
// sequence, so several independent generators can run side by side (a replay
// generator next to a cosmetic one). A state is not locked: share it between
// threads only under the caller's own lock. A null state yields 0 and is left
// alone.
#pragma once

#include <cstdint>

// The generator's whole state.
struct R7F_RNG_STATE {
    uint32_t seed;
};

// Seeding
void r7f_srand(R7F_RNG_STATE *state, uint32_t seed); // restarts the sequence at the given seed

// Drawing numbers (each call advances the state)
int r7f_rand(R7F_RNG_STATE *state);                   // integer 0 ... 65535 (one step)
int r7f_random(R7F_RNG_STATE *state, int n);          // integer 0 ... n - 1 (one step); 0 when n <= 0
double r7f_drand(R7F_RNG_STATE *state);               // double in [0, 1) (three steps)
double r7f_drandom(R7F_RNG_STATE *state, double max); // r7f_drand scaled by max
