/*
 * Keeps what is known of one device as properties that a list can show, and judges whether the
 * device lies on a local subnet. The warning image in the list comes from that judgement:
 * GetListItem asks IsReachable, which compares the device's address with the interface lists of
 * the global endpoint. Nothing is cached, so the answer follows a change of interfaces the next
 * time an item is requested.
 */
#include "common/UpdateDevice.h"

#include "common/Globals.h"
#include "common/UpdateSocket.h"

#include <wx/intl.h>
#include <wx/listbase.h>

#include <algorithm>

namespace {

constexpr uint32_t LIST_COLUMN_DISABLED = bxPROP_LIST_COLUMN | bxPROP_DISABLED;  // 0x41
constexpr uint32_t HIDDEN_DISABLED = bxPROP_HIDDEN | bxPROP_DISABLED;            // 0x03

}  // namespace

bxUpdateDevice::bxUpdateDevice(bxPropertyGrid* grid)
    : bxObjectWithProperties(grid),
      m_Generic(this, _("Generic")),
      m_Name(this, _("Name"), wxPG_LABEL, LIST_COLUMN_DISABLED, _("-")),
      m_Firmware(this, _("Firmware"), wxPG_LABEL, LIST_COLUMN_DISABLED, _("-")),
      m_IPAddress(this, _("IP Address"), wxPG_LABEL, LIST_COLUMN_DISABLED, _("-")),
      m_SerialNr(this, _("Serial Nr"), wxPG_LABEL, LIST_COLUMN_DISABLED, _("-")),
      m_Platform(this, _("Platform"), wxPG_LABEL, HIDDEN_DISABLED, 0),
      m_MacAddress(this, _("MAC Address"), wxPG_LABEL, HIDDEN_DISABLED, _("-"))
{
    AddProperty(&m_Generic);
    AddProperty(&m_Name);
    AddProperty(&m_Firmware);
    AddProperty(&m_IPAddress);
    AddProperty(&m_SerialNr);
    AddProperty(&m_Platform);
    AddProperty(&m_MacAddress);
}

bxObjectWithProperties* bxUpdateDevice::CreateObject() { return new bxUpdateDevice(GetPropertyGrid()); }

void bxUpdateDevice::SetPlatform(uint16_t platform)
{
    // The number is held twice, as a plain value and as the hidden property; setting both here
    // keeps them equal.
    m_PlatformValue = platform;
    m_Platform.SetValue(uint32_t(platform));
}

wxString bxUpdateDevice::DescribeForUser() const { return GetName() + " (" + GetAddressText() + ")"; }

wxString bxUpdateDevice::DescribeAddressConflict() const
{
    return wxString::Format(
        _("Two devices answer from %s (MAC %s and %s): give them different addresses with Set IP before updating them."),
        GetAddressText(), GetMacText(), m_ConflictingMac);
}

void bxUpdateDevice::GetListItem(const wxString& label, wxListItem& item) const
{
    if (label == m_IPAddress.GetLabel()) {
        // The image flag is added to the mask the caller set, so the other requested fields stay
        // requested.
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
    // Without an endpoint there are no interfaces to compare with, so the device counts as
    // unreachable.
    if (!g_UpdateSocket)
        return false;
    return IsReachable(m_Address, g_UpdateSocket->GetInterfaceAddresses(), g_UpdateSocket->GetInterfaceMasks());
}

bool bxUpdateDevice::IsReachable(uint32_t address, const std::vector<uint32_t>& interfaceAddresses,
                                 const std::vector<uint32_t>& interfaceMasks)
{
    // Address and mask belong together by index, so the shorter list sets the limit.
    const size_t count = std::min(interfaceAddresses.size(), interfaceMasks.size());
    for (size_t i = 0; i < count; ++i)
        if ((address & interfaceMasks[i]) == (interfaceAddresses[i] & interfaceMasks[i]))
            return true;
    return false;
}
