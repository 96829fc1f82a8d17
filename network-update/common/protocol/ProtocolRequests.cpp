/*
 * Builds the requests as byte buffers ready to send. The Make functions return a new datagram of
 * the request's fixed size, header first, while FillWriteBlock writes into a buffer of the caller.
 */
#include "common/protocol/ProtocolRequests.h"

#include <algorithm>
#include <cstring>

namespace bxProtocol {

namespace {

Datagram Make(uint16_t opcode, size_t size)
{
    // Bytes that no field sets go out as zeros, such as bytes 12 and 13 of the IP configuration
    // request.
    Datagram datagram(size, 0);
    PutHeader(datagram.data(), opcode);
    return datagram;
}

}  // namespace

Datagram MakeRequest(uint16_t opcode) { return Make(opcode, HEADER_SIZE); }

Datagram MakeAddressed(uint16_t opcode, uint32_t address)
{
    Datagram datagram = Make(opcode, CONNECT_SIZE);
    PutBigEndian32(&datagram[8], address);
    return datagram;
}

Datagram MakeErase(const uint8_t eraseWord[4])
{
    Datagram datagram = Make(OP_ERASE, ERASE_SIZE);
    // Copied unchanged, without a byte-order conversion, since the word is already in the image's
    // order.
    std::memcpy(&datagram[8], eraseWord, 4);
    return datagram;
}

Datagram MakeIdentify(uint16_t serial, uint16_t platform, uint16_t duration)
{
    Datagram datagram = Make(OP_IDENTIFY, IDENTIFY_SIZE);
    PutBigEndian16(&datagram[8], serial);
    PutBigEndian16(&datagram[10], platform);
    PutBigEndian16(&datagram[12], duration);
    return datagram;
}

Datagram MakeSetMacSerial(const uint8_t mac[6], uint16_t serial, uint16_t platform)
{
    Datagram datagram = Make(OP_SET_MAC_SERIAL, SET_MAC_SERIAL_SIZE);
    std::memcpy(&datagram[SET_MAC_OFFSET], mac, 6);
    PutBigEndian16(&datagram[78], serial);
    PutBigEndian16(&datagram[80], platform);
    return datagram;
}

Datagram MakeSetIpConfig(uint16_t serial, uint16_t platform, uint32_t address, uint32_t mask, uint32_t gateway)
{
    Datagram datagram = Make(OP_SET_IP_CONFIG, SET_IP_CONFIG_SIZE);
    PutBigEndian16(&datagram[8], serial);
    PutBigEndian16(&datagram[10], platform);
    PutBigEndian32(&datagram[14], address);
    PutBigEndian32(&datagram[18], mask);
    PutBigEndian32(&datagram[22], gateway);
    return datagram;
}

void FillWriteBlock(uint8_t* out, const uint8_t* image, uint32_t imageSize, uint32_t offset)
{
    // Clears what an earlier block may have left in the buffer, so a short last block and the
    // padding after byte 269 are zeros.
    std::memset(out, 0, WRITE_BLOCK_SIZE);
    PutHeader(out, OP_WRITE_BLOCK);
    // Offset 512 gives block 512 / 256 + 2 = 4. The division drops a remainder, so offsets must be
    // multiples of 256.
    PutLittleEndian32(out + BLOCK_NUMBER_OFFSET, offset / WRITE_BLOCK_DATA_SIZE + FIRST_BLOCK_NUMBER);
    PutBigEndian16(out + BLOCK_LENGTH_OFFSET, uint16_t(WRITE_BLOCK_DATA_SIZE));
    // Keeps the unsigned subtraction below from wrapping around when the offset is past the end.
    if (offset < imageSize) {
        // With a 600-byte image, offset 512 copies 88 bytes; the length field still says 256.
        const size_t count = std::min<size_t>(WRITE_BLOCK_DATA_SIZE, imageSize - offset);
        std::memcpy(out + BLOCK_DATA_OFFSET, image + offset, count);
    }
}

}  // namespace bxProtocol
