/*
 * Holds one found device as a set of grid properties that also feed the cells of the device list.
 * The constructor sets up each property with a translated label and its English name and registers
 * it with the base class, which supplies the cell texts; GetListItem adds the images, choosing the
 * address cell's by IsReachable. The interface lists behind that test belong to someone else and
 * must outlive their use here.
 */
#include "common/endpoint/UpdateDevice.h"

#include "common/endpoint/InterfaceLists.h"

#include <wx/intl.h>
#include <wx/listbase.h>

#include <algorithm>

namespace {

constexpr uint32_t LIST_COLUMN_DISABLED = bxPROP_LIST_COLUMN | bxPROP_DISABLED;  // 0x41
constexpr uint32_t HIDDEN_DISABLED = bxPROP_HIDDEN | bxPROP_DISABLED;            // 0x03

// The display names as written here; the properties show them translated.
const char* const NAME = wxTRANSLATE("Name");
const char* const FIRMWARE = wxTRANSLATE("Firmware");
const char* const IP_ADDRESS = wxTRANSLATE("IP Address");
const char* const SERIAL_NR = wxTRANSLATE("Serial Nr");
const char* const PLATFORM = wxTRANSLATE("Platform");
const char* const MAC_ADDRESS = wxTRANSLATE("MAC Address");
// The column header; "Update" alone is the toolbar's command.
const char* const UPDATE_STATE = wxTRANSLATE_IN_CONTEXT("device list column", "Update");
// Must equal the context given in the macro above, since a translation is looked up by text and
// context together.
const char* const UPDATE_STATE_CONTEXT = "device list column";

}  // namespace

bxUpdateDevice::bxUpdateDevice(bxPropertyGrid* grid)
    : bxObjectWithProperties(grid),
      m_Generic(this, _("Generic")),
      m_Name(this, wxGetTranslation(NAME), wxPG_LABEL, LIST_COLUMN_DISABLED, _("-")),
      m_Firmware(this, wxGetTranslation(FIRMWARE), wxPG_LABEL, LIST_COLUMN_DISABLED, _("-")),
      m_IPAddress(this, wxGetTranslation(IP_ADDRESS), wxPG_LABEL, LIST_COLUMN_DISABLED, _("-")),
      m_SerialNr(this, wxGetTranslation(SERIAL_NR), wxPG_LABEL, LIST_COLUMN_DISABLED, _("-")),
      m_Platform(this, wxGetTranslation(PLATFORM), wxPG_LABEL, HIDDEN_DISABLED, 0),
      m_MacAddress(this, wxGetTranslation(MAC_ADDRESS), wxPG_LABEL, HIDDEN_DISABLED, _("-")),
      m_UpdateState(this, wxGetTranslation(UPDATE_STATE, wxString(), UPDATE_STATE_CONTEXT), wxPG_LABEL, LIST_COLUMN_DISABLED, wxString())
{
    // Filters written in English keep naming the columns.
    m_Name.SetUntranslatedName(NAME);
    // wxTRANSLATE only marks a text for the catalogue and yields the English literal, so these
    // calls pass the untranslated name.
    m_Firmware.SetUntranslatedName(FIRMWARE);
    m_IPAddress.SetUntranslatedName(IP_ADDRESS);
    m_SerialNr.SetUntranslatedName(SERIAL_NR);
    m_Platform.SetUntranslatedName(PLATFORM);
    m_MacAddress.SetUntranslatedName(MAC_ADDRESS);
    m_UpdateState.SetUntranslatedName(UPDATE_STATE);
    AddProperty(&m_Generic);
    AddProperty(&m_Name);
    AddProperty(&m_Firmware);
    AddProperty(&m_IPAddress);
    AddProperty(&m_SerialNr);
    AddProperty(&m_Platform);
    AddProperty(&m_MacAddress);
    AddProperty(&m_UpdateState);
}

// The new device shares the grid but starts with default values; nothing of this one is copied.
bxObjectWithProperties* bxUpdateDevice::CreateObject() { return new bxUpdateDevice(GetPropertyGrid()); }

// The number is held twice, as a plain field for GetPlatform and as the property's value, so both
// must change together.
void bxUpdateDevice::SetPlatform(uint16_t platform)
{
    m_PlatformValue = platform;
    m_Platform.SetValue(uint32_t(platform));
}

wxString bxUpdateDevice::DescribeForUser() const { return GetName() + " (" + GetAddressText() + ")"; }

// Makes sense only while HasAddressConflict is true; otherwise the second MAC address in the text
// is empty.
wxString bxUpdateDevice::DescribeAddressConflict() const
{
    return wxString::Format(
        _("Two devices answer from %s (MAC %s and %s): give them different addresses with Set IP before updating them."),
        GetAddressText(), GetMacText(), m_ConflictingMac);
}

void bxUpdateDevice::GetListItem(const wxString& label, wxListItem& item) const
{
    // Columns are recognised by their translated label, the same text the property was constructed
    // with.
    if (label == m_IPAddress.GetLabel()) {
        // The list control reads the image only if its mask bit is set; the bits already set are
        // kept.
        item.SetMask(item.GetMask() | wxLIST_MASK_IMAGE);
        item.SetImage(IsReachable() ? IMAGE_NONE : IMAGE_WARNING);
    } else if (label == m_Name.GetLabel()) {
        item.SetMask(item.GetMask() | wxLIST_MASK_IMAGE);
        item.SetImage(IMAGE_NONE);
    }
    bxObjectWithProperties::GetListItem(label, item);
}

bool bxUpdateDevice::IsReachable() const
{
    if (!m_Interfaces)
        return false;
    return IsReachable(m_Address, m_Interfaces->addresses, m_Interfaces->masks);
}

bool bxUpdateDevice::IsReachable(uint32_t address, const std::vector<uint32_t>& interfaceAddresses,
                                 const std::vector<uint32_t>& interfaceMasks)
{
    // The lists are parallel, so an entry without a partner in the other list is ignored.
    const size_t count = std::min(interfaceAddresses.size(), interfaceMasks.size());
    for (size_t i = 0; i < count; ++i)
        if ((address & interfaceMasks[i]) == (interfaceAddresses[i] & interfaceMasks[i]))
            return true;
    return false;
}
