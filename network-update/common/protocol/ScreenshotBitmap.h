// Turns a screenshot reply (a device's display picture) into a 1-bit BMP
// file. The reply holds the pixels in pages: byte (page * width + column)
// holds the 8 pixels of rows 8 * page to 8 * page + 7 of that column, the
// top row of the page in bit 0; and a two-entry colour table.
//
// The file stores exactly `height` rows, bottom-up, each padded to a
// multiple of four bytes as the format asks, the leftmost pixel of a byte in
// its most significant bit; so any viewer shows the display upright.
#pragma once

#include "common/protocol/ReceivedDatagram.h"

#include <cstdint>
#include <vector>

class bxScreenshotBitmap {
public:
    static constexpr size_t WIDTH_OFFSET = 8;
    static constexpr size_t HEIGHT_OFFSET = 10;
    static constexpr size_t PIXEL_OFFSET = 16;
    static constexpr size_t PIXEL_AREA_SIZE = 1024;
    static constexpr size_t COLOUR_TABLE_OFFSET = 1040;
    // The largest picture a display may send: its width rounded up to 8
    // times its height rounded up to 8, in bits.
    static constexpr size_t MAX_PADDED_PIXEL_BYTES = 2048;
    static constexpr size_t HEADER_SIZE = 64;

    // Whether a display of this size fits the reply's pixel area and the
    // largest picture: not empty, width * ceil(height / 8) <= 1024 bytes.
    static bool Fits(unsigned width, unsigned height);

    // Bytes of one stored row: the width in bits, rounded up to 4 bytes.
    static size_t RowSize(unsigned width) { return (size_t(width) + 31) / 32 * 4; }

    // The BMP file for a reply, or nothing when its size does not fit.
    static std::vector<uint8_t> FromReply(const bxReceivedDatagram& reply);
};
