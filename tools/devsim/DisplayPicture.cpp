/*
 * Computes a test picture on demand from its size and the serial: Pixel decides each point, and
 * PixelArea packs the answers into pages of eight rows.
 */
#include "devsim/DisplayPicture.h"

namespace devsim {

// Negative sizes become 0, which leaves no pixel set.
DisplayPicture::DisplayPicture(int width, int height, uint16_t serial)
    : m_Width(width < 0 ? 0 : width), m_Height(height < 0 ? 0 : height), m_Serial(serial)
{
}

bool DisplayPicture::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return false;
    bool frame = x == 0 || y == 0 || x == m_Width - 1 || y == m_Height - 1;
    bool corner = x >= 2 && x < 10 && y >= 2 && y < 6;
    // Integer arithmetic: at 128x64, x = 100 gives 6400 / 128 = 50.
    bool diagonal = m_Width > 0 && y == x * m_Height / m_Width;
    // Sixteen bars along the bottom, one per bit of the serial, the highest bit on the left.
    int bar = (x - 12) / 4;
    bool bars = y >= m_Height - 6 && y < m_Height - 2 && x >= 12 && bar < 16 && (x - 12) % 4 < 2 &&
                ((m_Serial >> (15 - bar)) & 1);
    return frame || corner || diagonal || bars;
}

// 128x64 needs 128 * 8 = 1024 bytes and just fits; a height of 65 needs a ninth page.
bool DisplayPicture::FitsReply() const { return size_t(m_Width) * size_t((m_Height + 7) / 8) <= kPixelAreaSize; }

Bytes DisplayPicture::PixelArea() const
{
    Bytes area(kPixelAreaSize, 0);
    for (int y = 0; y < m_Height; ++y) {
        for (int x = 0; x < m_Width; ++x) {
            size_t index = size_t(y / 8) * size_t(m_Width) + size_t(x);
            if (index < area.size() && Pixel(x, y)) area[index] |= uint8_t(1u << (y % 8));
        }
    }
    return area;
}

std::array<uint8_t, 8> DisplayPicture::ColourTable()
{
    // Colour 0 black, colour 1 the display's light blue.
    return {{0x00, 0x00, 0x00, 0x00, 0xFF, 0xC0, 0x40, 0x00}};
}

}  // namespace devsim
