/*
 * Converts a screenshot reply into a complete BMP file in memory. FromReply lets Fits check the
 * size first, so that the buffer stays small, then writes the headers, the colour table and the
 * pixels, turning the column bytes of the reply into rows.
 */
#include "common/protocol/ScreenshotBitmap.h"

namespace {

void PutLittleEndian16(std::vector<uint8_t>& out, size_t offset, uint16_t value)
{
    out[offset] = uint8_t(value);
    out[offset + 1] = uint8_t(value >> 8);
}

void PutLittleEndian32(std::vector<uint8_t>& out, size_t offset, uint32_t value)
{
    PutLittleEndian16(out, offset, uint16_t(value));
    PutLittleEndian16(out, offset + 2, uint16_t(value >> 16));
}

size_t RoundUpTo8(unsigned value) { return (size_t(value) + 7) / 8 * 8; }

}  // namespace

bool bxScreenshotBitmap::Fits(unsigned width, unsigned height)
{
    if (width == 0 || height == 0)
        return false;
    const size_t pages = RoundUpTo8(height) / 8;
    // The second limit stops narrow, tall pictures: 1 by 8192 needs just 1024 page bytes, but 8192
    // once padded.
    return size_t(width) * pages <= PIXEL_AREA_SIZE &&
           RoundUpTo8(width) / 8 * RoundUpTo8(height) <= MAX_PADDED_PIXEL_BYTES;
}

std::vector<uint8_t> bxScreenshotBitmap::FromReply(const bxReceivedDatagram& reply)
{
    const unsigned width = reply.BigEndian16(WIDTH_OFFSET);
    const unsigned height = reply.BigEndian16(HEIGHT_OFFSET);
    if (!Fits(width, height))
        return {};

    const size_t rowSize = RowSize(width);
    const size_t pixelSize = rowSize * height;
    std::vector<uint8_t> file(HEADER_SIZE + pixelSize, 0);
    file[0] = 'B';
    file[1] = 'M';
    PutLittleEndian32(file, 2, uint32_t(file.size()));
    // Headers and colour table end at byte 62; two zero bytes follow, and this field sends viewers
    // to the pixels at 64.
    PutLittleEndian32(file, 10, HEADER_SIZE);
    PutLittleEndian32(file, 14, 40);  // size of the information header
    PutLittleEndian32(file, 18, width);
    PutLittleEndian32(file, 22, height);  // positive: bottom-up
    PutLittleEndian16(file, 26, 1);       // planes
    PutLittleEndian16(file, 28, 1);       // bits per pixel
    PutLittleEndian32(file, 34, uint32_t(pixelSize));
    PutLittleEndian32(file, 38, 1000);  // pixels per metre
    PutLittleEndian32(file, 42, 1000);
    PutLittleEndian32(file, 46, 2);  // colours used
    PutLittleEndian32(file, 50, 2);  // important colours
    // Two entries of four bytes, copied in the order the reply has them.
    for (size_t i = 0; i < 8; ++i)
        file[54 + i] = reply.Byte(COLOUR_TABLE_OFFSET + i);

    uint8_t* pixels = file.data() + HEADER_SIZE;
    for (unsigned y = 0; y < height; ++y) {
        // The top row, y = 0, goes to the end of the file.
        uint8_t* row = pixels + (height - 1 - y) * rowSize;
        // For width 128, pixel x = 3, y = 10 is in page 1: byte 16 + 128 + 3 = 147, bit 2. It sets
        // 0x10 in byte 0 of its row.
        const size_t page = PIXEL_OFFSET + size_t(width) * (y / 8);
        const uint8_t bit = uint8_t(1u << (y % 8));
        for (unsigned x = 0; x < width; ++x)
            if (reply.Byte(page + x) & bit)
                row[x / 8] |= uint8_t(0x80u >> (x % 8));
    }
    return file;
}
