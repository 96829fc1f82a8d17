// A firmware image for tests: the plain form's magic, the platform at offset
// 30 and the erase word at 36, and a pattern that changes within and between
// blocks, so a block written to the wrong place shows in the checksum.
#pragma once

#include "common/protocol/UpdateProtocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nfutest {

inline std::vector<uint8_t> MakeImage(size_t size, uint16_t platform = 0x0102)
{
    std::vector<uint8_t> image(std::max<size_t>(size, 40));
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + i / 256);
    image[0] = 0x55;
    image[1] = 0xAA;
    bxProtocol::PutBigEndian16(&image[30], platform);
    const uint8_t eraseWord[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::copy(eraseWord, eraseWord + 4, image.begin() + 36);
    image.resize(size);
    return image;
}

}  // namespace nfutest
