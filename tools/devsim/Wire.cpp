/*
 * Reads and writes the protocol's fields and translates opcodes and addresses to and from text.
 * One table gives each opcode its name and request length, and validation, naming, parsing and
 * listing all draw on it, so a new opcode is added there. Reads past the end yield zero and writes
 * grow the buffer, so lengths have to be checked separately, as RequestProblem does.
 */
#include "devsim/Wire.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>

namespace devsim {

namespace {

struct OpcodeInfo {
    uint16_t opcode;
    const char* name;
    // The exact length of the whole datagram; 0 marks an opcode that is not a request.
    size_t requestLength;
};

const OpcodeInfo kOpcodes[] = {
    {OP_INFO_REQUEST, "info", 8},
    {OP_INFO_REPLY, "info-reply", 0},
    {OP_CONNECT, "connect", 12},
    {OP_CONNECT_ACK, "connect-ack", 0},
    {OP_FINISH, "finish", 12},
    {OP_FINISH_ACK, "finish-ack", 0},
    {OP_IDENTIFY, "identify", 14},
    {OP_SET_MAC_SERIAL, "set-mac", 136},
    {OP_SET_MAC_SERIAL_OK, "set-mac-ok", 0},
    {OP_SET_MAC_SERIAL_FAILED, "set-mac-failed", 0},
    {OP_SET_IP_CONFIG, "set-ip", 282},
    {OP_ERASE, "erase", 12},
    {OP_ERASE_ACK, "erase-ack", 0},
    {OP_ERASE_ACK_2, "erase-ack-2", 0},
    {OP_WRITE_BLOCK, "write", 526},
    {OP_WRITE_ACK, "write-ack", 0},
    {OP_WRITE_ACK_2, "write-ack-2", 0},
    {OP_SCREENSHOT_REQUEST, "screenshot", 8},
    {OP_SCREENSHOT_REPLY, "screenshot-reply", 0},
};

// Lets the getters run on short datagrams without a bounds check of their own.
uint8_t ByteAt(const Bytes& data, size_t offset) { return offset < data.size() ? data[offset] : 0; }

}  // namespace

// Replies and unknown opcodes both give 0.
size_t RequestLength(uint16_t opcode)
{
    for (const OpcodeInfo& info : kOpcodes)
        if (info.opcode == opcode) return info.requestLength;
    return 0;
}

// Returns an empty string for a well-formed request. Length must match exactly: a connect of 10
// bytes gives "10 bytes, a connect has 12".
std::string RequestProblem(const Bytes& data)
{
    if (!HasValidHeader(data)) return "bad header";
    uint16_t opcode = OpcodeOf(data);
    size_t expected = RequestLength(opcode);
    if (expected == 0) return OpcodeName(opcode) + " is no request";
    if (data.size() != expected)
        return std::to_string(data.size()) + " bytes, a " + OpcodeName(opcode) + " has " + std::to_string(expected);
    return std::string();
}

// Big-endian: 12 34 reads as 0x1234, and a lone last byte 12 as 0x1200.
uint16_t Get16(const Bytes& data, size_t offset)
{
    return uint16_t(ByteAt(data, offset) << 8 | ByteAt(data, offset + 1));
}

uint32_t Get32(const Bytes& data, size_t offset)
{
    // Widened before the shift, since a promoted 16-bit value could overflow a signed int.
    return uint32_t(Get16(data, offset)) << 16 | Get16(data, offset + 2);
}

uint32_t Get32LittleEndian(const Bytes& data, size_t offset)
{
    return uint32_t(ByteAt(data, offset)) | uint32_t(ByteAt(data, offset + 1)) << 8 |
           uint32_t(ByteAt(data, offset + 2)) << 16 | uint32_t(ByteAt(data, offset + 3)) << 24;
}

void Put16(Bytes& data, size_t offset, uint16_t value)
{
    // Grows with zeros but does not shrink: writing at offset 4 of an empty buffer makes it 6
    // bytes.
    if (data.size() < offset + 2) data.resize(offset + 2);
    data[offset] = uint8_t(value >> 8);
    data[offset + 1] = uint8_t(value);
}

void Put32(Bytes& data, size_t offset, uint32_t value)
{
    Put16(data, offset, uint16_t(value >> 16));
    Put16(data, offset + 2, uint16_t(value));
}

// The field at offset 6 stays zero, as HasValidHeader demands.
Bytes MakeHeader(uint16_t opcode)
{
    Bytes header(kHeaderSize, 0);
    Put16(header, 0, kMagic1);
    Put16(header, 2, kMagic2);
    Put16(header, 4, opcode);
    return header;
}

bool HasValidHeader(const Bytes& data)
{
    // The size test is needed because missing bytes would read as a zero field.
    return data.size() >= kHeaderSize && Get16(data, 0) == kMagic1 && Get16(data, 2) == kMagic2 && Get16(data, 6) == 0;
}

uint16_t OpcodeOf(const Bytes& data) { return Get16(data, 4); }

std::string OpcodeName(uint16_t opcode)
{
    for (const OpcodeInfo& info : kOpcodes)
        if (info.opcode == opcode) return info.name;
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", opcode);
    return text;
}

// Accepts a table name or a number; with base 0, "0x10", "16" and "020" mean the same. On failure
// opcode is left untouched.
bool ParseOpcode(const std::string& text, uint16_t& opcode)
{
    for (const OpcodeInfo& info : kOpcodes) {
        if (text == info.name) {
            opcode = info.opcode;
            return true;
        }
    }
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // Empty text is ruled out explicitly, because strtoul would stop at its end and pass it as 0.
    if (text.empty() || *end != '\0' || value > 0xFFFF) return false;
    opcode = uint16_t(value);
    return true;
}

const std::vector<uint16_t>& AllOpcodes()
{
    // Built on the first call, in table order; the returned reference stays valid afterwards.
    static const std::vector<uint16_t> all = [] {
        std::vector<uint16_t> list;
        for (const OpcodeInfo& info : kOpcodes) list.push_back(info.opcode);
        return list;
    }();
    return all;
}

// Folds the second acknowledge opcodes into the first, so callers can compare against one value.
uint16_t CanonicalOpcode(uint16_t opcode)
{
    if (opcode == OP_ERASE_ACK_2) return OP_ERASE_ACK;
    if (opcode == OP_WRITE_ACK_2) return OP_WRITE_ACK;
    return opcode;
}

std::string Dotted(uint32_t address)
{
    // Fits the longest address, 15 characters, and its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
    return text;
}

bool ParseDotted(const std::string& text, uint32_t& address)
{
    in_addr parsed{};
    // Takes only the full four-part form; "10.1" fails and leaves address untouched.
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    address = ntohl(parsed.s_addr);
    return true;
}

std::string HexBytes(const Bytes& data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a space per byte, one space more than is used.
    text.reserve(data.size() * 3);
    for (size_t i = 0; i < data.size(); ++i) {
        if (i) text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

}  // namespace devsim
