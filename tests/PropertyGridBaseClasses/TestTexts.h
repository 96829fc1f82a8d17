// Small text helpers shared by the property tests.
#pragma once

#include <wx/arrstr.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace nfutest {

// The names as a wxArrayString (child names of multi-value properties).
inline wxArrayString Names(std::initializer_list<const char*> names)
{
    wxArrayString array;
    for (const char* name : names)
        array.Add(name);
    return array;
}

// The bytes as upper-case hex pairs separated by blanks ("00 80").
inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char buffer[4];
    for (uint8_t byte : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", byte);
        text += buffer;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

}  // namespace nfutest
