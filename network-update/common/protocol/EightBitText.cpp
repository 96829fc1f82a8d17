#include "common/protocol/EightBitText.h"

namespace {

// Code page 1252 from 0x80 to 0x9F; 0 where the code page defines nothing.
const wchar_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

wchar_t CharacterOf(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0 && kHighControls[byte - 0x80] != 0)
        return kHighControls[byte - 0x80];
    return static_cast<wchar_t>(byte);  // ASCII and the Latin-1 range agree with the code page
}

}  // namespace

wxString bxTextFrom8Bit(const std::string& bytes)
{
    wxString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text.append(1, CharacterOf(static_cast<unsigned char>(byte)));
    return text;
}
