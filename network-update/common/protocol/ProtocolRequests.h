// The datagrams the program sends, byte for byte. Multi-byte fields are
// big-endian, except the block number of a write block.
#pragma once

#include "common/protocol/UpdateProtocol.h"

#include <cstdint>
#include <vector>

namespace bxProtocol {

using Datagram = std::vector<uint8_t>;

// The header alone: info request, screenshot request.
Datagram MakeRequest(uint16_t opcode);
// Connect and finish: the header and the target's address.
Datagram MakeAddressed(uint16_t opcode, uint32_t address);
// The header and the erase word as the image holds it.
Datagram MakeErase(const uint8_t eraseWord[4]);
Datagram MakeIdentify(uint16_t serial, uint16_t platform, uint16_t duration);
Datagram MakeSetMacSerial(const uint8_t mac[6], uint16_t serial, uint16_t platform);
// address 0 (with mask and gateway 0): dynamic addressing.
Datagram MakeSetIpConfig(uint16_t serial, uint16_t platform, uint32_t address, uint32_t mask, uint32_t gateway);

// Fills a write block (WRITE_BLOCK_SIZE bytes) with the 256 image bytes from
// `offset`, block number offset / 256 + 2 (little-endian) and length 256.
// Bytes beyond the end of the image, and the padding, are zeros.
void FillWriteBlock(uint8_t* out, const uint8_t* image, uint32_t imageSize, uint32_t offset);

// Field offsets of the requests that carry more than the header.
constexpr size_t BLOCK_NUMBER_OFFSET = 8;
constexpr size_t BLOCK_LENGTH_OFFSET = 12;
constexpr size_t BLOCK_DATA_OFFSET = 14;
constexpr uint32_t FIRST_BLOCK_NUMBER = 2;
constexpr size_t SET_MAC_OFFSET = 72;

}  // namespace bxProtocol
