// The small helpers that the files of bxNfuSession share (NfuSession.cpp,
// NfuInfoCommands.cpp, NfuFlashCommand.cpp, NfuDeviceCommands.cpp).
#pragma once

#include "cli/NfuOptions.h"
#include "common/endpoint/UpdateDevice.h"

#include <wx/string.h>
#include <wx/time.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace bxNfuSessionSupport {

inline wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// The parser's result is not looked at: address starts at 0, so text for which bxParseNfuAddress
// stores nothing yields 0.
inline uint32_t ParsedAddress(const std::string& text)
{
    uint32_t address = 0;
    bxParseNfuAddress(text, address);
    return address;
}

inline int64_t NowMs() { return wxGetLocalTimeMillis().GetValue(); }

// Strict order for sorting device pointers; both must be non-null.
inline bool ByAddress(const bxUpdateDevice* a, const bxUpdateDevice* b) { return a->GetAddress() < b->GetAddress(); }

inline std::string Hex8(uint32_t value)
{
    // Eight digits and the terminator fit in 16 bytes; 0x1F becomes "0000001F".
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

}  // namespace bxNfuSessionSupport
