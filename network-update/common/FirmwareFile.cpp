/*
 * Loads an image file into the caller's buffer, leaves it plain, and computes the CRC-32 of that
 * image as padded to whole blocks.
 */
#include "common/FirmwareFile.h"

#include "common/UpdateProtocol.h"

#include <wx/file.h>

#include <algorithm>
#include <cstring>

bxFirmwareFile::Error bxFirmwareFile::Load(const wxString& path, uint8_t* buffer, size_t capacity, size_t& size,
                                           bxFirmwareImage::Kind& kind)
{
    size = 0;
    kind = bxFirmwareImage::Kind::Wrong;
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return Error::Unreadable;
    while (size < capacity) {
        const ssize_t count = file.Read(buffer + size, capacity - size);
        if (count == wxInvalidOffset)
            return Error::Unreadable;
        if (count == 0)
            break;
        size += size_t(count);
    }
    // Whatever the file claims its length to be, one byte more than the
    // buffer holds is enough to refuse it.
    uint8_t more;
    // A file of exactly the buffer's size passes, because this extra read then returns 0. On
    // refusal the kind stays Wrong and the buffer holds the unrecognised start of the file.
    if (size == capacity && file.Read(&more, 1) > 0)
        return Error::TooLarge;
    // The smaller of the two lengths keeps the clearing inside the buffer; a full buffer gets no
    // zeros.
    std::memset(buffer + size, 0, std::min<size_t>(capacity - size, bxProtocol::WRITE_BLOCK_DATA_SIZE));
    kind = bxFirmwareImage::Recognise(buffer, size);
    return kind == bxFirmwareImage::Kind::Wrong ? Error::Wrong : Error::None;
}

uint32_t bxFirmwareFile::StoredChecksum(const uint8_t* image, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    // Rounds up to whole blocks: 1000 bytes make 4 blocks, so 1024 bytes are counted.
    const size_t blocks = (size + bxProtocol::WRITE_BLOCK_DATA_SIZE - 1) / bxProtocol::WRITE_BLOCK_DATA_SIZE;
    const size_t padded = blocks * bxProtocol::WRITE_BLOCK_DATA_SIZE;
    for (size_t i = 0; i < padded; ++i) {
        // Bytes past the image count as zero without being read, so the buffer need not hold them.
        crc ^= i < size ? image[i] : 0;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
