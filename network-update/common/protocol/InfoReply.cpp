/*
 * Copies the fields of an info reply out of the datagram and turns them into display texts. Parse
 * checks neither header nor opcode, and keeps name and firmware as raw bytes; the text methods
 * decode them on each call.
 */
#include "common/protocol/InfoReply.h"

#include "common/protocol/EightBitText.h"

#include <wx/intl.h>

#include <limits>

bxInfoReply bxInfoReply::Parse(const bxReceivedDatagram& datagram)
{
    bxInfoReply reply;
    reply.name = datagram.Text(NAME_OFFSET, NAME_WIDTH);
    // No width of its own: the text runs to the first NUL or the end of the datagram.
    reply.firmware = datagram.Text(FIRMWARE_OFFSET, std::numeric_limits<size_t>::max());
    for (size_t i = 0; i < sizeof reply.mac; ++i)
        reply.mac[i] = datagram.Byte(MAC_OFFSET + i);
    reply.serial = datagram.BigEndian16(SERIAL_OFFSET);
    reply.platform = datagram.BigEndian16(PLATFORM_OFFSET);
    reply.staticAddress = datagram.BigEndian32(STATIC_ADDRESS_OFFSET);
    reply.mask = datagram.BigEndian32(MASK_OFFSET);
    if (datagram.GetLength() > GATEWAY_OFFSET)
        reply.gateway = datagram.BigEndian32(GATEWAY_OFFSET);
    return reply;
}

wxString bxInfoReply::NameText() const { return bxTextFrom8Bit(name); }

// Only marked for translation here; FirmwareText looks it up when called, in the language then
// set.
const char* const bxInfoReply::NO_FIRMWARE = wxTRANSLATE("No firmware");

// An empty field counts as firmware with an empty text. The cast matters where char is signed and
// 0xFF would compare as -1.
bool bxInfoReply::HasFirmware() const { return firmware.empty() || static_cast<unsigned char>(firmware[0]) != 0xFF; }

wxString bxInfoReply::FirmwareText() const
{
    if (!HasFirmware())
        return wxGetTranslation(NO_FIRMWARE);
    if (firmware.size() >= 2 && static_cast<unsigned char>(firmware[0]) == 0x55 &&
        static_cast<unsigned char>(firmware[1]) == 0xAA)
        return bxTextFrom8Bit(firmware.substr(2));
    return bxTextFrom8Bit(firmware);
}

wxString bxInfoReply::MacText() const
{
    return wxString::Format("%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

wxString bxInfoReply::SerialText() const
{
    if (serial == NO_SERIAL)
        return "-";
    return wxString::Format("%u", unsigned(serial));
}
