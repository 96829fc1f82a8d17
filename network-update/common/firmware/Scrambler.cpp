/*
 * Scrambles a buffer by XOR with a keystream whose single state Step advances and Apply carries
 * from byte to byte. The arithmetic is unsigned, so it wraps modulo 2^32 alike on every platform.
 */
#include "common/firmware/Scrambler.h"

uint32_t bxScrambler::Step(uint32_t state, int step)
{
    switch (step) {
    case 0: return state * 5u;
    case 1: return state + 0x3C6EF372u;
    case 2: return state >> 3;
    case 3: return state * 7u;
    case 4: return state - 0x1B873593u;
    case 5: return state / 3u;
    case 6: return state + 0x6A09E667u;
    case 7: return state * 3u;
    case 8: return state >> 1;
    case 9: return state - 0x5BE0CD19u;
    default: return state * 9u;
    }
}

void bxScrambler::Apply(uint8_t* data, size_t size)
{
    uint32_t state = static_cast<uint32_t>(size) + SEED;
    int step = 0;
    for (size_t i = 0; i < size; ++i) {
        state = Step(state, step);
        // Steps 0 to 10 repeat: the byte at index 11 uses step 0 again.
        step = step + 1 == STEP_COUNT ? 0 : step + 1;
        data[i] ^= static_cast<uint8_t>(state);
    }
}
