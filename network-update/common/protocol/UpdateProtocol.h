// The update protocol on the wire: port, header, opcodes, and the byte order
// of its fields. Every datagram begins with the 8-byte header
//   magic 1 (0x1234), magic 2 (0x5678), opcode, reserved (0)
// and all multi-byte fields are big-endian, except the block number of a
// write block, which is little-endian.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

namespace bxProtocol {

constexpr unsigned short PORT = 6464;

constexpr uint16_t MAGIC_1 = 0x1234;
constexpr uint16_t MAGIC_2 = 0x5678;
constexpr size_t HEADER_SIZE = 8;

// The largest datagram the endpoint reads; the screenshot reply (1048 bytes)
// is the largest a device sends.
constexpr size_t MAX_DATAGRAM_SIZE = 1536;

// Sent to the devices.
constexpr uint16_t OP_INFO_REQUEST = 0x0010;
constexpr uint16_t OP_CONNECT = 0x0020;
constexpr uint16_t OP_FINISH = 0x0030;
constexpr uint16_t OP_IDENTIFY = 0x0040;
constexpr uint16_t OP_SET_MAC_SERIAL = 0x0080;
constexpr uint16_t OP_SET_IP_CONFIG = 0x0088;
constexpr uint16_t OP_ERASE = 0x0140;
constexpr uint16_t OP_WRITE_BLOCK = 0x0250;
constexpr uint16_t OP_SCREENSHOT_REQUEST = 0x0F10;

// Sent by the devices. Both values of an acknowledgement pair mean the same.
constexpr uint16_t OP_INFO_REPLY = 0x0011;
constexpr uint16_t OP_CONNECT_ACK = 0x0021;
constexpr uint16_t OP_FINISH_ACK = 0x0031;
constexpr uint16_t OP_SET_MAC_SERIAL_OK = 0x0081;
constexpr uint16_t OP_SET_MAC_SERIAL_FAILED = 0x0082;
constexpr uint16_t OP_ERASE_ACK = 0x0141;
constexpr uint16_t OP_ERASE_ACK_2 = 0x0142;
constexpr uint16_t OP_WRITE_ACK = 0x0251;
constexpr uint16_t OP_WRITE_ACK_2 = 0x0252;
constexpr uint16_t OP_SCREENSHOT_REPLY = 0x0F11;

// Datagram sizes of the requests.
constexpr size_t INFO_REQUEST_SIZE = 8;
constexpr size_t CONNECT_SIZE = 12;
constexpr size_t FINISH_SIZE = 12;
constexpr size_t ERASE_SIZE = 12;
constexpr size_t IDENTIFY_SIZE = 14;
constexpr size_t SET_MAC_SERIAL_SIZE = 136;
constexpr size_t SET_IP_CONFIG_SIZE = 282;
constexpr size_t WRITE_BLOCK_SIZE = 526;
constexpr size_t WRITE_BLOCK_DATA_SIZE = 256;
constexpr size_t SCREENSHOT_REQUEST_SIZE = 8;

inline void PutBigEndian16(uint8_t* out, uint16_t value)
{
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

inline void PutBigEndian32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

inline void PutLittleEndian32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

inline uint16_t GetBigEndian16(const uint8_t* in)
{
    return static_cast<uint16_t>((in[0] << 8) | in[1]);
}

inline uint32_t GetBigEndian32(const uint8_t* in)
{
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}

// Writes the common header with the given opcode into the first 8 bytes.
inline void PutHeader(uint8_t* out, uint16_t opcode)
{
    PutBigEndian16(out, MAGIC_1);
    PutBigEndian16(out + 2, MAGIC_2);
    PutBigEndian16(out + 4, opcode);
    PutBigEndian16(out + 6, 0);
}

// An IPv4 address in host order (first dotted number in the most
// significant byte) as "a.b.c.d".
wxString FormatAddress(uint32_t address);

// Reads dotted text "a.b.c.d" into a host-order address, the four numbers
// from left to right into the bytes from the most to the least significant.
// A part that is not a decimal number reads as 0, missing parts as 0, and
// each number keeps its low 8 bits.
uint32_t ParseAddress(const wxString& dotted);

}  // namespace bxProtocol
