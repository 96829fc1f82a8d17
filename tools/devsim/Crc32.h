// CRC-32 as zlib, PNG and Ethernet compute it (reflected polynomial
// 0xEDB88320, initial value and final XOR 0xFFFFFFFF): the checksum the
// simulator reports for a received image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace devsim {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t previous = 0);

}  // namespace devsim
