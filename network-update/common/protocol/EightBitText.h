// Texts that devices send as 8-bit characters (names, firmware versions).
#pragma once

#include <wx/string.h>

#include <string>

// Decodes bytes of the Windows Western code page (1252), the 8-bit character
// set the devices are configured with. Every byte gives exactly one
// character: the five bytes that the code page leaves undefined stand for the
// Latin-1 characters of the same value, so a text never comes out empty or
// shortened because of a byte the decoder did not know.
wxString bxTextFrom8Bit(const std::string& bytes);
