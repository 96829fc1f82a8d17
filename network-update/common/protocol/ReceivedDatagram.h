// A datagram as the endpoint received it: its bytes, length and source
// address. Fields are read by offset; a field that lies beyond the end of the
// datagram reads as zero bytes and a text ends at the end of the datagram at
// the latest, so no reader ever looks past what was received.
#pragma once

#include "common/protocol/UpdateProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

class bxReceivedDatagram {
public:
    bxReceivedDatagram(const uint8_t* data, size_t length, uint32_t source)
        : m_Data(data), m_Length(data ? length : 0), m_Source(source)
    {
    }

    const uint8_t* GetData() const { return m_Data; }
    size_t GetLength() const { return m_Length; }
    // IPv4 address of the sender, host order.
    uint32_t GetSource() const { return m_Source; }

    // At least 8 bytes, both magic words and a zero reserved field.
    bool HasValidHeader() const
    {
        return m_Length >= bxProtocol::HEADER_SIZE && BigEndian16(0) == bxProtocol::MAGIC_1 &&
               BigEndian16(2) == bxProtocol::MAGIC_2 && BigEndian16(6) == 0;
    }

    uint16_t GetOpcode() const { return BigEndian16(4); }

    uint8_t Byte(size_t offset) const { return offset < m_Length ? m_Data[offset] : 0; }

    uint16_t BigEndian16(size_t offset) const
    {
        if (offset >= m_Length)  // also keeps offset + 1 from wrapping around
            return 0;
        return static_cast<uint16_t>((Byte(offset) << 8) | Byte(offset + 1));
    }

    uint32_t BigEndian32(size_t offset) const
    {
        if (offset >= m_Length)
            return 0;
        return (uint32_t(BigEndian16(offset)) << 16) | BigEndian16(offset + 2);
    }

    // The bytes from `offset` up to the first NUL byte, at most `maxLength`
    // of them and never past the end of the datagram.
    std::string Text(size_t offset, size_t maxLength) const
    {
        std::string text;
        for (size_t i = offset; i < m_Length && i - offset < maxLength && m_Data[i] != 0; ++i)
            text.push_back(static_cast<char>(m_Data[i]));
        return text;
    }

private:
    const uint8_t* m_Data;
    size_t m_Length;
    uint32_t m_Source;
};
