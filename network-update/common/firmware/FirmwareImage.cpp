/*
 * Recognises firmware images by their first two bytes, unscrambles them in the caller's buffer and
 * computes the checksum of the zero-padded image. The constructor takes bytes that are already
 * plain and doesn't look at the signature itself.
 */
#include "common/firmware/FirmwareImage.h"

#include "common/firmware/Scrambler.h"

#include <algorithm>

constexpr uint8_t bxFirmwareImage::SIGNATURE[2];

bool bxFirmwareImage::HasSignature(const uint8_t* data, size_t size)
{
    return size >= 2 && data[0] == SIGNATURE[0] && data[1] == SIGNATURE[1];
}

bxFirmwareImage::Kind bxFirmwareImage::Recognise(uint8_t* data, size_t size)
{
    if (HasSignature(data, size))
        return Kind::Plain;
    // The keystream starts from the size, so `data` must be the whole file; a part of it would not
    // unscramble.
    bxScrambler::Apply(data, size);
    if (HasSignature(data, size))
        return Kind::Scrambled;
    bxScrambler::Apply(data, size);  // scrambling again gives back the original
    return Kind::Wrong;
}

uint32_t bxFirmwareImage::StoredChecksum(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    // Rounds up to whole blocks: 257 bytes are summed as 512, an empty image as 0.
    const size_t padded = (size + BLOCK_SIZE - 1) / BLOCK_SIZE * BLOCK_SIZE;
    for (size_t i = 0; i < padded; ++i) {
        crc ^= i < size ? data[i] : 0;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bxFirmwareImage::bxFirmwareImage(std::vector<uint8_t> plain, std::string fileName, Kind kind)
    : m_Bytes(std::move(plain)), m_FileName(std::move(fileName)), m_Kind(kind)
{
    if (m_Bytes.size() > MAX_SIZE)
        m_Bytes.resize(MAX_SIZE);
    // Taken before the zero padding below, which must not count as image.
    m_Size = uint32_t(m_Bytes.size());
    m_Checksum = StoredChecksum(m_Bytes.data(), m_Size);
    // Header fields of a short image read as zeros, and so does the rest of
    // its last block.
    m_Bytes.resize(std::max<size_t>(m_Size + BLOCK_SIZE, ERASE_WORD_OFFSET + 4), 0);
}
