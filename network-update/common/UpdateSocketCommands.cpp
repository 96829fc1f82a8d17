// The one-shot commands: identify, IP configuration, MAC address and serial
// number, and the display picture saved as a BMP file.
#include "common/Globals.h"
#include "common/ScreenshotBitmap.h"
#include "common/UpdateDevice.h"
#include "common/UpdateSocket.h"
#include "common/UserInterface.h"

#include "Object/Pool.h"

#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/intl.h>

namespace {

constexpr int IP_CONFIG_COPIES = 2;  // each destination gets the datagram twice
const char* const BITMAP_WILDCARD = "Bitmap (*bmp)|*bmp";

}  // namespace

void bxUpdateSocket::Identify(uint16_t duration)
{
    if (m_State != ST_IDLE)
        return;
    for (const bxUpdateDevice* device : SelectedDevices())
        SendDatagram(bxProtocol::MakeIdentify(device->GetSerial(), device->GetPlatform(), duration),
                     "255.255.255.255");
}

bool bxUpdateSocket::SetIPConfig(uint32_t address, uint32_t mask, uint32_t gateway)
{
    if (m_State != ST_IDLE)
        return false;
    uint32_t next = address;
    for (const bxUpdateDevice* device : SelectedDevices()) {
        // Broadcast, and named by serial and platform: a device outside the
        // local subnets is reached too.
        const uint32_t deviceAddress = address != 0 ? next++ : 0;
        SendToAllBroadcasts(
            bxProtocol::MakeSetIpConfig(device->GetSerial(), device->GetPlatform(), deviceAddress, mask, gateway),
            IP_CONFIG_COPIES);
    }
    return true;
}

bool bxUpdateSocket::SetMacAndSerial(bxUpdateDevice* device, const uint8_t mac[6], uint16_t serial)
{
    // Taking the state from a running update would leave its device
    // half written.
    if (!device || device->GetAddress() == 0 || IsTransferRunning())
        return false;
    m_State = ST_SETTING_MAC;
    m_Retries = MAC_SERIAL_TICKS;
    m_Countdown = 0;
    m_MacSerialPending = true;
    m_MacSerialAge = 0;
    SendDatagram(bxProtocol::MakeSetMacSerial(mac, serial, device->GetPlatform()), device->GetAddressText());
    return true;
}

bool bxUpdateSocket::AcceptMacSerialAnswer(const bxReceivedDatagram&)
{
    // From any address: a device may answer from the address it takes with
    // its new MAC. Only the first answer to a command sent lately counts.
    if (!m_MacSerialPending)
        return false;
    m_MacSerialPending = false;
    return true;
}

void bxUpdateSocket::HandleMacSerialSucceeded(const bxReceivedDatagram& datagram)
{
    if (!AcceptMacSerialAnswer(datagram))
        return;
    ++g_NextSerialNumber;
    // A late answer must not take the state or the list from an update run.
    if (!IsTransferRunning()) {
        m_State = ST_IDLE;
        if (bxPool* pool = GetPool())
            pool->Clear(true, true, true);
        StartScan();
    }
    Tell(_("MAC And Serial Succesfully set!"));
    if (m_Listener)
        m_Listener->OnMacSerialEnded(bxMacSerialOutcome::Set);
}

void bxUpdateSocket::HandleMacSerialFailed(const bxReceivedDatagram& datagram)
{
    if (!AcceptMacSerialAnswer(datagram))
        return;
    if (m_State == ST_SETTING_MAC)
        m_State = ST_IDLE;
    Tell(_("Failed Setting MAC And Serial"));
    if (m_Listener)
        m_Listener->OnMacSerialEnded(bxMacSerialOutcome::Refused);
}

void bxUpdateSocket::RequestScreenshot(uint32_t address)
{
    m_ScreenshotRequests.push_back(ScreenshotRequest());
    SendDatagram(bxProtocol::MakeRequest(bxProtocol::OP_SCREENSHOT_REQUEST), bxProtocol::FormatAddress(address));
}

void bxUpdateSocket::AgeOpenRequests()
{
    if (m_MacSerialPending && ++m_MacSerialAge > ANSWER_WINDOW_TICKS)
        m_MacSerialPending = false;
    for (ScreenshotRequest& request : m_ScreenshotRequests) {
        ++request.age;
        if (request.age >= SCREENSHOT_NOTICE_TICKS && !request.reported) {
            request.reported = true;
            m_Prompts.Tell(_("The device did not send a screenshot."), _("Screenshot"), wxOK | wxICON_INFORMATION);
        }
    }
    while (!m_ScreenshotRequests.empty() && m_ScreenshotRequests.front().age > ANSWER_WINDOW_TICKS)
        m_ScreenshotRequests.pop_front();
}

void bxUpdateSocket::SaveScreenshot(const bxReceivedDatagram& datagram)
{
    // An answer from any address closes the oldest open request; an answer
    // that nobody asked for is dropped.
    if (m_ScreenshotRequests.empty())
        return;
    m_ScreenshotRequests.pop_front();
    const unsigned width = datagram.BigEndian16(bxScreenshotBitmap::WIDTH_OFFSET);
    const unsigned height = datagram.BigEndian16(bxScreenshotBitmap::HEIGHT_OFFSET);
    const std::vector<uint8_t> bitmap = bxScreenshotBitmap::FromReply(datagram);
    if (bitmap.empty()) {
        Tell(wxString::Format(_("The display picture of the device cannot be saved: its size %u x %u is not "
                                "supported."),
                              width, height));
        return;
    }
    wxWindow* owner = m_Owner;
    m_Prompts.Raise([owner, bitmap] {
        const wxString path = bxGetUserInterface().ChooseFileToSave(owner, _("title"), wxEmptyString, "image.bmp",
                                                                    BITMAP_WILDCARD, wxFD_SAVE, "filedlg");
        if (path.empty())
            return;
        wxFile file;
        if (!file.Create(path, true))
            return;  // the toolkit has logged why
        file.Write(bitmap.data(), bitmap.size());
    });
}

wxString bxUpdateSocket::DescribeSharedIdentity() const
{
    const std::vector<const bxUpdateDevice*> listed = ListedDevices();
    for (const bxUpdateDevice* selected : SelectedDevices())
        for (const bxUpdateDevice* other : listed)
            if (other != selected && other->GetSerial() == selected->GetSerial() &&
                other->GetPlatform() == selected->GetPlatform())
                return wxString::Format(_("%s and %s have the same serial number and platform: give them serial "
                                          "numbers first."),
                                        selected->DescribeForUser(), other->DescribeForUser());
    return wxString();
}
