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
    m_MacSerialAddress = device->GetAddress();
    SendDatagram(bxProtocol::MakeSetMacSerial(mac, serial, device->GetPlatform()), device->GetAddressText());
    return true;
}

bool bxUpdateSocket::AcceptMacSerialAnswer(const bxReceivedDatagram& datagram)
{
    // Only the device that was asked answers, once; never in the middle of
    // an update run.
    if (!m_MacSerialPending || datagram.GetSource() != m_MacSerialAddress || IsTransferRunning())
        return false;
    m_MacSerialPending = false;
    return true;
}

void bxUpdateSocket::HandleMacSerialSucceeded(const bxReceivedDatagram& datagram)
{
    if (!AcceptMacSerialAnswer(datagram))
        return;
    ++g_NextSerialNumber;
    m_State = ST_IDLE;
    if (bxPool* pool = GetPool())
        pool->Clear(true, true, true);
    StartScan();
    ShowMessage(_("MAC And Serial Succesfully set!"), _("Message"), wxOK | wxICON_INFORMATION);
}

void bxUpdateSocket::HandleMacSerialFailed(const bxReceivedDatagram& datagram)
{
    if (!AcceptMacSerialAnswer(datagram))
        return;
    m_State = ST_IDLE;
    ShowMessage(_("Failed Setting MAC And Serial"), _("Message"), wxOK | wxICON_INFORMATION);
}

void bxUpdateSocket::RequestScreenshot(uint32_t address)
{
    m_ScreenshotsPending.insert(address);
    SendDatagram(bxProtocol::MakeRequest(bxProtocol::OP_SCREENSHOT_REQUEST), bxProtocol::FormatAddress(address));
}

void bxUpdateSocket::SaveScreenshot(const bxReceivedDatagram& datagram)
{
    // Only an asked device's first answer is offered for saving.
    if (m_ScreenshotsPending.erase(datagram.GetSource()) == 0)
        return;
    const unsigned width = datagram.BigEndian16(bxScreenshotBitmap::WIDTH_OFFSET);
    const unsigned height = datagram.BigEndian16(bxScreenshotBitmap::HEIGHT_OFFSET);
    const std::vector<uint8_t> bitmap = bxScreenshotBitmap::FromReply(datagram);
    if (bitmap.empty()) {
        ShowMessage(wxString::Format(_("The display picture of the device cannot be saved: its size %u x %u is "
                                       "not supported."),
                                     width, height),
                    _("Message"), wxOK | wxICON_INFORMATION);
        return;
    }
    const wxString path = bxGetUserInterface().ChooseFileToSave(m_Owner, _("title"), wxEmptyString, "image.bmp",
                                                                BITMAP_WILDCARD, wxFD_SAVE, "filedlg");
    if (path.empty())
        return;
    wxFile file;
    if (!file.Create(path, true))
        return;  // the toolkit has logged why
    file.Write(bitmap.data(), bitmap.size());
}
