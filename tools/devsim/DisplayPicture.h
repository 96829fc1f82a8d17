// The picture on a device's display, as the screenshot reply carries it.
#pragma once

#include "devsim/Wire.h"

#include <array>
#include <cstdint>

namespace devsim {

constexpr size_t kPixelAreaSize = 1024;  // bytes of page-organised pixels in a screenshot reply

class DisplayPicture {
public:
    // A fixed, asymmetric picture (frame, a block in the top-left corner, a diagonal and the
    // serial number as bars), so a flipped or shifted copy does not compare equal.
    DisplayPicture(int width, int height, uint16_t serial);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // Whether the pixel shows colour 1 (x to the right, y downwards from the top-left corner).
    bool Pixel(int x, int y) const;
    // Whether every pixel fits into the reply's pixel area (width x ceil(height / 8) <= 1024).
    bool FitsReply() const;

    // 1024 bytes: byte (page * width + x) holds rows 8 * page .. 8 * page + 7 of column x, the
    // top row of the page in bit 0. Pixels that do not fit are left out.
    Bytes PixelArea() const;
    // The two-entry colour table of the reply (blue, green, red, 0 for colour 0, then colour 1).
    static std::array<uint8_t, 8> ColourTable();

private:
    int m_Width;
    int m_Height;
    uint16_t m_Serial;
};

}  // namespace devsim
