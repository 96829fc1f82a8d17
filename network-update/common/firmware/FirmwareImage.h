// A firmware image as the program flashes it: the plain bytes of an image
// file (unscrambled when the file was scrambled), with what the program reads
// of them - the signature that makes them an image, the target platform and
// the erase word - and the checksum a device holds after the update. Plain
// C++, without the toolkit, so that tools/scramble shares it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class bxFirmwareImage {
public:
    static constexpr uint8_t SIGNATURE[2] = {0x55, 0xAA};
    static constexpr size_t PLATFORM_OFFSET = 30;    // 2 bytes, big-endian
    static constexpr size_t ERASE_WORD_OFFSET = 36;  // 4 bytes, sent as they stand
    // Devices store an image in blocks of this size, numbered 2 to 4097: an
    // image holds at most 1 MiB.
    static constexpr size_t BLOCK_SIZE = 256;
    static constexpr size_t MAX_SIZE = 1048576;

    enum class Kind {
        Plain,      // began with the signature; left as it was
        Scrambled,  // began with the signature once unscrambled; unscrambled in place
        Wrong,      // neither; left as it was
    };

    static bool HasSignature(const uint8_t* data, size_t size);
    // Recognises an image read from a file and leaves it plain in place
    // when it is one.
    static Kind Recognise(uint8_t* data, size_t size);
    // CRC-32 (zlib's polynomial) of the bytes padded with zeros to whole
    // blocks: what a device holds after the update.
    static uint32_t StoredChecksum(const uint8_t* data, size_t size);

    // No image.
    bxFirmwareImage() = default;
    // An image of these plain bytes (at most MAX_SIZE), read from the file
    // named `fileName` (its name without folder) in the form `kind`.
    bxFirmwareImage(std::vector<uint8_t> plain, std::string fileName, Kind kind);

    bool IsEmpty() const { return m_Size == 0; }
    // The image's bytes; the block after them reads as zeros.
    const uint8_t* Data() const { return m_Bytes.data(); }
    uint32_t Size() const { return m_Size; }
    uint32_t Blocks() const { return uint32_t((m_Size + BLOCK_SIZE - 1) / BLOCK_SIZE); }
    const std::string& FileName() const { return m_FileName; }
    Kind GetKind() const { return m_Kind; }
    uint16_t Platform() const { return uint16_t(m_Bytes[PLATFORM_OFFSET] << 8 | m_Bytes[PLATFORM_OFFSET + 1]); }
    const uint8_t* EraseWord() const { return m_Bytes.data() + ERASE_WORD_OFFSET; }
    uint32_t Checksum() const { return m_Checksum; }

private:
    std::vector<uint8_t> m_Bytes = std::vector<uint8_t>(BLOCK_SIZE, 0);  // the image, then a block of zeros
    uint32_t m_Size = 0;
    std::string m_FileName;
    Kind m_Kind = Kind::Wrong;
    uint32_t m_Checksum = 0;
};
