// What the program reads of a firmware image file: the signature that
// makes it an image, the target platform and the erase word. The rest of the
// file is sent to the device as it is. Plain C++, without the toolkit, so
// that tools/scramble can share it.
#pragma once

#include <cstddef>
#include <cstdint>

class bxFirmwareImage {
public:
    static constexpr uint8_t SIGNATURE[2] = {0x55, 0xAA};
    static constexpr size_t PLATFORM_OFFSET = 30;    // 2 bytes, big-endian
    static constexpr size_t ERASE_WORD_OFFSET = 36;  // 4 bytes, sent as they stand

    enum class Kind {
        Plain,      // began with the signature; left as it was
        Scrambled,  // began with the signature once unscrambled; unscrambled in place
        Wrong,      // neither; left as it was
    };

    static bool HasSignature(const uint8_t* data, size_t size);

    // Recognises an image read from a file and leaves it plain in place
    // when it is one.
    static Kind Recognise(uint8_t* data, size_t size);
};
