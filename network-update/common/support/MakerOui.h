// The maker's organisationally unique identifier: bytes 0-2 of every MAC
// address this program assigns to a device. Bytes 3-5 come from the entries
// of macaddress.txt. Set this to the maker's registered OUI when building for
// production; the value below is a locally administered placeholder
// (second-lowest bit of the first byte set), which collides with no
// registered maker.
#pragma once

#include <cstdint>

constexpr uint8_t bxMakerOui[3] = {0x02, 0x00, 0x00};
