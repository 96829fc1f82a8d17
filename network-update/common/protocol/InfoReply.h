// The fields of an info reply, the answer of a device to an info request:
// who it is (name, MAC address, serial number, platform), how its IPv4
// settings are configured and which firmware it runs.
#pragma once

#include "common/protocol/ReceivedDatagram.h"

#include <wx/string.h>

#include <cstdint>
#include <string>

struct bxInfoReply {
    static constexpr size_t NAME_OFFSET = 8;
    static constexpr size_t NAME_WIDTH = 18;
    static constexpr size_t MAC_OFFSET = 26;
    static constexpr size_t SERIAL_OFFSET = 32;
    static constexpr size_t STATIC_ADDRESS_OFFSET = 40;
    static constexpr size_t MASK_OFFSET = 44;
    static constexpr size_t PLATFORM_OFFSET = 48;
    static constexpr size_t FIRMWARE_OFFSET = 56;
    static constexpr size_t GATEWAY_OFFSET = 182;
    static constexpr uint16_t NO_SERIAL = 0xFFFF;
    // The firmware text of a device without firmware, before translation.
    static const char* const NO_FIRMWARE;

    std::string name;      // the name's bytes up to its NUL, at most the field's 18
    std::string firmware;  // the firmware field's bytes up to its NUL
    uint8_t mac[6] = {};
    uint16_t serial = 0;
    uint16_t platform = 0;
    uint32_t staticAddress = 0;  // host order; 0: dynamic addressing
    uint32_t mask = 0;
    uint32_t gateway = 0;        // 0 unless the reply is longer than 182 bytes

    // Reads every field; what lies beyond the end of the datagram reads as
    // zero bytes, and texts end there at the latest.
    static bxInfoReply Parse(const bxReceivedDatagram& datagram);

    wxString NameText() const;
    // False when the firmware field begins with 0xFF: the device runs no firmware.
    bool HasFirmware() const;
    // "No firmware" when the field begins with 0xFF; otherwise the version
    // text, without the bytes 0x55 0xAA that may precede it.
    wxString FirmwareText() const;
    // "00:50:C2:00:00:01"
    wxString MacText() const;
    // "-" for a device without serial number, else the number in decimal.
    wxString SerialText() const;
};
