/*
 * Copies one device's values into text properties, one for each key, when the object is built, and
 * never goes back to the device afterwards. The table, the CSV file and the filter read those
 * texts, while ToJson replaces three of them with typed values from the members kept beside them.
 */
#include "common/endpoint/DeviceFacts.h"

#include "Object/ObjectFilter.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/protocol/InfoReply.h"
#include "common/protocol/UpdateProtocol.h"

#include <wx/intl.h>

namespace {

// The values index both KEYS and m_Facts, so the three must keep the same order and KEY_COUNT must
// match. An entry inserted in one list alone would put values under the wrong keys.
enum Key { NAME, IP, MAC, SERIAL, PLATFORM, FIRMWARE, STATIC_IP, MASK, GATEWAY, REACHABLE };
constexpr uint16_t NO_SERIAL = 0xFFFF;

wxString AddressText(uint32_t address) { return bxProtocol::FormatAddress(address); }

}  // namespace

const std::array<const char*, bxDeviceFacts::KEY_COUNT> bxDeviceFacts::KEYS = {
    "name", "ip", "mac", "serial", "platform", "firmware", "static_ip", "mask", "gateway", "reachable"};

bxDeviceFacts::bxDeviceFacts(const bxUpdateDevice& device)
    : m_Address(device.GetAddress()),
      m_Serial(device.GetSerial()),
      m_Platform(device.GetPlatform()),
      m_Reachable(device.IsReachable()),
      m_Mac(device.GetMacText())
{
    for (size_t key = 0; key < KEY_COUNT; ++key) {
        m_Facts[key] = std::make_unique<bxStringProperty>(this, KEYS[key]);
        AddProperty(m_Facts[key].get());
    }
    m_Facts[NAME]->SetValue(device.GetName());
    m_Facts[IP]->SetValue(AddressText(m_Address));
    m_Facts[MAC]->SetValue(m_Mac);
    // Only 0xFFFF stands for a missing serial number; 0 is shown as the number 0.
    m_Facts[SERIAL]->SetValue(m_Serial == NO_SERIAL ? wxString("-") : wxString::Format("%u", unsigned(m_Serial)));
    // Padded to four hex digits: platform 18 reads 0x0012 here, but is the plain number 18 in
    // ToJson.
    m_Facts[PLATFORM]->SetValue(wxString::Format("0x%04X", unsigned(m_Platform)));
    m_Facts[FIRMWARE]->SetValue(bxFirmwareValue(device.GetFirmware()));
    m_Facts[STATIC_IP]->SetValue(AddressText(device.GetStaticAddress()));
    m_Facts[MASK]->SetValue(AddressText(device.GetMask()));
    m_Facts[GATEWAY]->SetValue(AddressText(device.GetGateway()));
    m_Facts[REACHABLE]->SetValue(m_Reachable ? "true" : "false");
}

wxString bxDeviceFacts::Title(size_t key)
{
    switch (key) {
    case NAME:
        return _("Name");
    case IP:
        return _("IP Address");
    case MAC:
        return _("MAC Address");
    case SERIAL:
        return _("Serial Nr");
    case PLATFORM:
        return _("Platform");
    case FIRMWARE:
        return _("Firmware");
    case STATIC_IP:
        return _("Static IP");
    case MASK:
        return _("Mask");
    case GATEWAY:
        return _("Gateway");
    case REACHABLE:
        return _("Reachable");
    }
    // Reached only with an index outside Key.
    return wxString();
}

nlohmann::ordered_json bxDeviceFacts::ToJson() const
{
    nlohmann::ordered_json facts = nlohmann::ordered_json::object();
    for (size_t key = 0; key < KEY_COUNT; ++key)
        facts[KEYS[key]] = bxUtf8(Text(key));
    // Assigning to a key that is already there replaces its value in place, so the object keeps
    // the order of KEYS.
    facts["serial"] = m_Serial == NO_SERIAL ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(m_Serial);
    facts["platform"] = m_Platform;
    facts["reachable"] = m_Reachable;
    return facts;
}

void bxDeviceFacts::RegisterColumns(bxObjectFilter& filter)
{
    for (const char* key : KEYS)
        filter.AddColumn(key, key);
}
