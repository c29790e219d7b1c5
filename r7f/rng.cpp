#include "r7f/rng.h"

namespace {

// Classic constants of the Microsoft C run-time generator; arithmetic wraps
// modulo 2^32 through the unsigned type.
constexpr uint32_t multiplier = 214013u;
constexpr uint32_t increment = 2531011u;

// Advances the state one step and returns the new seed's upper 16 bits, the
// better-distributed half of a linear congruential generator.
uint32_t step(R7F_RNG_STATE &state)
{
    state.seed = state.seed * multiplier + increment;
    return state.seed >> 16;
}

} // namespace

void r7f_srand(R7F_RNG_STATE *state, uint32_t seed)
{
    if (state) {
        state->seed = seed;
    }
}

int r7f_rand(R7F_RNG_STATE *state)
{
    if (!state) {
        return 0;
    }
    return static_cast<int>(step(*state));
}

int r7f_random(R7F_RNG_STATE *state, int n)
{
    // The step is taken whatever n is, so a sequence of calls consumes the same
    // number of steps however its ranges vary; an empty range yields 0 rather
    // than dividing by zero.
    const int value = r7f_rand(state);
    if (n <= 0) {
        return 0;
    }
    return value % n;
}

double r7f_drand(R7F_RNG_STATE *state)
{
    if (!state) {
        return 0.0;
    }
    // Three 16-bit draws make a 48-bit fraction, the last draw the most
    // significant; the largest value is 1 - 2^-48, never 1.
    const double h1 = step(*state);
    const double h2 = step(*state);
    const double h3 = step(*state);
    return h3 / 65536.0 + h2 / 4294967296.0 + h1 / 281474976710656.0;
}

double r7f_drandom(R7F_RNG_STATE *state, double max)
{
    return r7f_drand(state) * max;
}
