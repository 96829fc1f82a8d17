// The reversible scrambler of firmware image files: every byte is XORed with
// the low 8 bits of a keystream. The keystream's one 32-bit state starts as
// the data's length plus a fixed seed and is advanced before each byte by
// the next step of a fixed cycle of 11 arithmetic steps. Scrambling and
// unscrambling are the same operation.
//
// The first keystream byte is the low byte of 5 * state, the second that
// plus 0x72: they are never both zero, so the scrambled form of an image
// (which begins with 55 AA) never begins with 55 AA itself and cannot be
// taken for a plain image.
//
// The seed and the steps are part of the file format: images prepared with
// tools/scramble must keep unscrambling to what they were. Never change them.
// Plain C++, without the toolkit, so that the tool can share it.
#pragma once

#include <cstddef>
#include <cstdint>

class bxScrambler {
public:
    static constexpr uint32_t SEED = 0x7A3D1C5B;
    static constexpr int STEP_COUNT = 11;

    // Scrambles (or unscrambles) `size` bytes in place.
    static void Apply(uint8_t* data, size_t size);

    // One step of the cycle: the state after step `step` (0 to 10).
    static uint32_t Step(uint32_t state, int step);
};
