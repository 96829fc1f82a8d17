// The update protocol as the devices see it: opcodes, the common 8-byte
// header and the byte order helpers. All multi-byte fields are big-endian,
// except the block number of a write, which is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devsim {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kPort = 6464;
constexpr uint16_t kMagic1 = 0x1234;
constexpr uint16_t kMagic2 = 0x5678;
constexpr size_t kHeaderSize = 8;

enum Opcode : uint16_t {
    OP_INFO_REQUEST = 0x0010,
    OP_INFO_REPLY = 0x0011,
    OP_CONNECT = 0x0020,
    OP_CONNECT_ACK = 0x0021,
    OP_FINISH = 0x0030,
    OP_FINISH_ACK = 0x0031,
    OP_IDENTIFY = 0x0040,
    OP_SET_MAC_SERIAL = 0x0080,
    OP_SET_MAC_SERIAL_OK = 0x0081,
    OP_SET_MAC_SERIAL_FAILED = 0x0082,
    OP_SET_IP_CONFIG = 0x0088,
    OP_ERASE = 0x0140,
    OP_ERASE_ACK = 0x0141,
    OP_ERASE_ACK_2 = 0x0142,
    OP_WRITE_BLOCK = 0x0250,
    OP_WRITE_ACK = 0x0251,
    OP_WRITE_ACK_2 = 0x0252,
    OP_SCREENSHOT_REQUEST = 0x0F10,
    OP_SCREENSHOT_REPLY = 0x0F11,
};

// Exact lengths of the requests a device accepts; 0 for an opcode that is no request.
size_t RequestLength(uint16_t opcode);
// Why a datagram is no request a device takes (bad header, no request opcode, wrong length);
// empty when it is one.
std::string RequestProblem(const Bytes& data);

// A write block: block number (little-endian) at 8, data length at 12, 256 data bytes from 14
// and 256 bytes of padding (zeros) from 270. Block 2 holds image offset 0; a device holds 1 MiB,
// so the last block it takes is 4097.
constexpr size_t kBlockSize = 256;
constexpr size_t kBlockDataOffset = 14;
constexpr size_t kBlockPaddingOffset = kBlockDataOffset + kBlockSize;
constexpr uint32_t kFirstBlock = 2;
constexpr size_t kImageCapacity = 1024 * 1024;
constexpr uint32_t kLastBlock = kFirstBlock + uint32_t(kImageCapacity / kBlockSize) - 1;

// Reads beyond the end give zero bytes.
uint16_t Get16(const Bytes& data, size_t offset);
uint32_t Get32(const Bytes& data, size_t offset);
uint32_t Get32LittleEndian(const Bytes& data, size_t offset);
// Writes grow the buffer as needed.
void Put16(Bytes& data, size_t offset, uint16_t value);
void Put32(Bytes& data, size_t offset, uint32_t value);

Bytes MakeHeader(uint16_t opcode);
// Magic numbers right and the reserved field zero.
bool HasValidHeader(const Bytes& data);
uint16_t OpcodeOf(const Bytes& data);

// "connect", "write-ack", ...; "0x0123" for an opcode without a name.
std::string OpcodeName(uint16_t opcode);
// Accepts a name as above or a number ("0x0250", "592"); false when it is neither.
bool ParseOpcode(const std::string& text, uint16_t& opcode);
// Every opcode of the protocol, requests and replies.
const std::vector<uint16_t>& AllOpcodes();

// Both acknowledgement variants count as one for faults: 0x0142 -> 0x0141, 0x0252 -> 0x0251.
uint16_t CanonicalOpcode(uint16_t opcode);

std::string Dotted(uint32_t address);
bool ParseDotted(const std::string& text, uint32_t& address);
std::string HexBytes(const Bytes& data);

}  // namespace devsim
