/*
 * Sends the commands that act on single devices outside an update (identify, IP settings, MAC
 * address and serial number, screenshot) and handles the answers to the last two. The IP settings
 * are checked as a whole before anything is sent, and no answer to them is awaited. A MAC
 * assignment occupies the shared endpoint machine while it waits, but its own record lives on
 * after the timeout so that a late answer can still be matched. AgeOpenRequests ends that record
 * and old screenshot requests.
 */
#include "common/endpoint/DeviceCommands.h"

#include "common/endpoint/Discovery.h"
#include "common/endpoint/EndpointListener.h"
#include "common/endpoint/PromptQueue.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/protocol/ScreenshotBitmap.h"

#include "Object/Pool.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

constexpr int IP_CONFIG_COPIES = 2;  // each destination gets the datagram twice

}  // namespace

bxDeviceCommands::bxDeviceCommands(bxEndpointContext& context, bxDiscovery& discovery)
    : m_Context(context), m_Discovery(discovery)
{
}

// Does nothing unless the machine is idle. The request names the device by serial and platform,
// since the broadcast reaches others too.
void bxDeviceCommands::Identify(uint16_t duration)
{
    if (m_Context.GetMachine().state != ST_IDLE)
        return;
    for (const bxUpdateDevice* device : m_Discovery.SelectedDevices()) {
        const bxProtocol::Datagram request = bxProtocol::MakeIdentify(device->GetSerial(), device->GetPlatform(), duration);
        m_Context.Send(request, "255.255.255.255");
        // No router passes that broadcast on: a device found behind one is
        // asked at its address too, with the same datagram.
        if (device->IsFoundThroughTarget())
            m_Context.Send(request, device->GetAddressText());
    }
}

// Everything is checked before the first datagram goes out, so a refused call leaves no device
// configured. True means that the settings were sent, not that the devices took them.
bool bxDeviceCommands::SetIPConfig(const std::vector<const bxUpdateDevice*>& devices, uint32_t address, uint32_t mask,
                                   uint32_t gateway)
{
    if (m_Context.GetMachine().state != ST_IDLE || !CheckIPConfig(devices, address, mask, gateway).empty())
        return false;
    uint32_t next = address;
    for (const bxUpdateDevice* device : devices) {
        // Broadcast, and named by serial and platform: a device outside the
        // local subnets is reached too.
        const uint32_t deviceAddress = address != 0 ? next++ : 0;
        const bxProtocol::Datagram request =
            bxProtocol::MakeSetIpConfig(device->GetSerial(), device->GetPlatform(), deviceAddress, mask, gateway);
        m_Context.SendToAllBroadcasts(request, IP_CONFIG_COPIES);
        if (device->IsFoundThroughTarget())  // behind a router: at its address too
            for (int copy = 0; copy < IP_CONFIG_COPIES; ++copy)
                m_Context.Send(request, device->GetAddressText());
    }
    return true;
}

bool bxDeviceCommands::SetIPConfig(uint32_t address, uint32_t mask, uint32_t gateway)
{
    const std::vector<bxUpdateDevice*> selected = m_Discovery.SelectedDevices();
    return SetIPConfig(std::vector<const bxUpdateDevice*>(selected.begin(), selected.end()), address, mask, gateway);
}

wxString bxDeviceCommands::CheckIPConfig(const std::vector<const bxUpdateDevice*>& devices, uint32_t address,
                                         uint32_t mask, uint32_t gateway) const
{
    using bxProtocol::FormatAddress;
    if (address == 0 && mask == 0 && gateway == 0)
        return wxString();  // dynamic: the devices ask for their addresses
    // A network mask is ones, then zeros.
    if (mask == 0 || ((~mask + 1) & ~mask) != 0)
        return wxString::Format(_("%s is not a network mask."), FormatAddress(mask));
    const uint32_t subnet = address & mask;
    int prefix = 0;
    // The mask is known to be contiguous here, so the shifts until it is zero count its ones: 24
    // for 255.255.255.0.
    for (uint32_t bits = mask; bits != 0; bits <<= 1)
        ++prefix;
    const wxString subnetText = wxString::Format("%s/%d", FormatAddress(subnet), prefix);
    const std::vector<const bxUpdateDevice*> listed = m_Discovery.ListedDevices();
    for (size_t n = 0; n < devices.size(); ++n) {
        const uint64_t wanted = uint64_t(address) + n;
        const wxString device = devices[n]->DescribeForUser();
        if (wanted > 0xFFFFFFFFu || (uint32_t(wanted) & mask) != subnet)
            return wxString::Format(_("%s would get an address past the end of the subnet %s."), device, subnetText);
        const uint32_t next = uint32_t(wanted);
        // A /31 or /32 has no network and broadcast address of its own.
        if (prefix <= 30 && (next & ~mask) == 0)
            return wxString::Format(_("%s would get %s, the network address of the subnet %s."), device,
                                    FormatAddress(next), subnetText);
        if (prefix <= 30 && (next | mask) == 0xFFFFFFFFu)
            return wxString::Format(_("%s would get %s, the broadcast address of the subnet %s."), device,
                                    FormatAddress(next), subnetText);
        // Addresses held by devices of this same batch are no conflict, because those devices are
        // being given new ones.
        for (const bxUpdateDevice* other : listed)
            if (other->GetAddress() == next && std::find(devices.begin(), devices.end(), other) == devices.end())
                return wxString::Format(_("%s would get %s, from which %s answers already."), device,
                                        FormatAddress(next), other->DescribeForUser());
    }
    // A gateway of zero passes, with any valid mask.
    if (gateway != 0 && (gateway & mask) != subnet)
        return wxString::Format(_("The gateway %s lies outside the subnet %s."), FormatAddress(gateway), subnetText);
    return wxString();
}

// Must number the devices exactly as SetIPConfig does, or the warnings would name the wrong ones.
std::vector<wxString> bxDeviceCommands::DescribeLostReach(const std::vector<const bxUpdateDevice*>& devices,
                                                         uint32_t address, uint32_t mask) const
{
    std::vector<wxString> lost;
    uint32_t next = address;
    for (const bxUpdateDevice* device : devices) {
        const uint32_t deviceAddress = address != 0 ? next++ : 0;
        if (!device->IsFoundThroughTarget())
            continue;  // on a local subnet: the broadcast finds it wherever it goes
        if (deviceAddress == 0 || (deviceAddress & mask) != (device->GetAddress() & mask))
            lost.push_back(wxString::Format(_("%s will probably not be reachable from this computer afterwards."),
                                            device->DescribeForUser()));
    }
    return lost;
}

// Commands name their target by serial and platform, so two devices sharing both would each take a
// command meant for one. Returns the first such pair, or the empty text.
wxString bxDeviceCommands::DescribeSharedIdentity() const
{
    const std::vector<const bxUpdateDevice*> listed = m_Discovery.ListedDevices();
    for (const bxUpdateDevice* selected : m_Discovery.SelectedDevices())
        for (const bxUpdateDevice* other : listed)
            if (other != selected && other->GetSerial() == selected->GetSerial() &&
                other->GetPlatform() == selected->GetPlatform())
                return wxString::Format(_("%s and %s have the same serial number and platform: give them serial "
                                          "numbers first."),
                                        selected->DescribeForUser(), other->DescribeForUser());
    return wxString();
}

// False means that nothing was sent and no state changed. On success the machine waits in
// ST_SETTING_MAC, where WaitForMacSerialAnswer uses up `retries`.
bool bxDeviceCommands::SetMacAndSerial(bxUpdateDevice* device, const uint8_t mac[6], uint16_t serial)
{
    bxEndpointMachine& machine = m_Context.GetMachine();
    // Taking the state from a running update would leave its device
    // half written; a second assignment could take the first one's answer.
    if (!device || device->GetAddress() == 0 || machine.IsUpdating() || m_Awaited.active)
        return false;
    machine.state = ST_SETTING_MAC;
    machine.retries = MAC_SERIAL_TICKS;
    machine.countdown = 0;
    // Keeps the device's description, not its pointer: later messages must not depend on an object
    // that a rescan may have removed.
    m_Awaited = AwaitedAssignment{true, 0, false, device->DescribeForUser()};
    m_Context.Send(bxProtocol::MakeSetMacSerial(mac, serial, device->GetPlatform()), device->GetAddressText());
    return true;
}

wxString bxDeviceCommands::DescribeAwaitedAssignment() const
{
    if (!m_Awaited.active)
        return wxString();
    // Ten ticks make a second.
    return wxString::Format(_("The answer of %s to its MAC address and serial number is still awaited: a new "
                              "assignment can follow when it has answered, or %d seconds after it was sent."),
                            m_Awaited.device, int(ANSWER_WINDOW_TICKS / 10));
}

// Starts again at 1 whenever the platform differs from that of the last call, even on going back
// to an earlier one. The number advances only when a device confirms, so one that was refused or
// not answered is proposed again.
uint16_t bxDeviceCommands::NextSerialFor(uint16_t platform)
{
    if (platform != m_NextSerialPlatform) {
        m_NextSerialPlatform = platform;
        m_NextSerial = 1;
    }
    return uint16_t(m_NextSerial & 0xFFFF);
}

// With `retries` at 3, three calls count down and the fourth gives up. The awaited record stays
// active after that, so SetMacAndSerial refuses a new assignment until the answer comes or the
// record ages out.
void bxDeviceCommands::WaitForMacSerialAnswer()
{
    bxEndpointMachine& machine = m_Context.GetMachine();
    if (machine.retries <= 0) {
        m_Awaited.timedOut = true;  // its answer still counts, for this device alone
        Fail(_("unable to set macaddress"));
        if (bxEndpointListener* listener = m_Context.GetListener())
            listener->OnMacSerialEnded(bxMacSerialOutcome::NoAnswer);
        return;
    }
    --machine.retries;
}

// The state goes first, so whatever Tell leads to already finds the machine idle.
void bxDeviceCommands::Fail(const wxString& message)
{
    m_Context.GetMachine().state = ST_IDLE;
    m_Context.Tell(message);
}

// Sets `late` and `device` only when it returns true. Clearing the record makes a repeated answer
// find nothing, so the callers act once per assignment.
bool bxDeviceCommands::TakeMacSerialAnswer(bool& late, wxString& device)
{
    // From any address: a device may answer from the address it takes with
    // its new MAC. Only the first answer to the awaited assignment counts.
    if (!m_Awaited.active)
        return false;
    late = m_Awaited.timedOut;
    device = m_Awaited.device;
    m_Awaited = AwaitedAssignment();
    return true;
}

void bxDeviceCommands::RescanUnlessUpdating()
{
    bxEndpointMachine& machine = m_Context.GetMachine();
    // A late answer must not take the state or the list from an update run.
    if (machine.IsUpdating())
        return;
    machine.state = ST_IDLE;
    // The list is emptied before the scan starts, so that it fills only with what answers from now
    // on.
    if (bxPool* pool = m_Context.GetPool())
        pool->Clear(true, true, true);
    m_Discovery.StartScan();
}

void bxDeviceCommands::OnMacSerialSucceeded(const bxReceivedDatagram&)
{
    bool late = false;
    wxString device;
    if (!TakeMacSerialAnswer(late, device))
        return;
    // Advanced even for a late answer or during an update, because the device has the number now.
    ++m_NextSerial;
    RescanUnlessUpdating();
    m_Context.Tell(late ? wxString::Format(_("%s answered late: its MAC address and serial number are set."), device)
                        : _("MAC And Serial Succesfully set!"));
    if (bxEndpointListener* listener = m_Context.GetListener())
        listener->OnMacSerialEnded(bxMacSerialOutcome::Set);
}

void bxDeviceCommands::OnMacSerialFailed(const bxReceivedDatagram&)
{
    bool late = false;
    wxString device;
    if (!TakeMacSerialAnswer(late, device))
        return;
    bxEndpointMachine& machine = m_Context.GetMachine();
    // A late refusal may arrive while the machine is doing something else, such as an update; only
    // a machine still waiting for this answer is set back to idle.
    if (machine.state == ST_SETTING_MAC)
        machine.state = ST_IDLE;
    m_Context.Tell(late ? wxString::Format(_("%s answered late: it refused its MAC address and serial number."), device)
                        : _("Failed Setting MAC And Serial"));
    if (bxEndpointListener* listener = m_Context.GetListener())
        listener->OnMacSerialEnded(bxMacSerialOutcome::Refused);
}

// Each call adds its own entry, so two requests to one device can take two answers.
void bxDeviceCommands::RequestScreenshot(uint32_t address)
{
    ScreenshotRequest request;
    request.address = address;
    m_ScreenshotRequests.push_back(request);
    m_Context.Send(bxProtocol::MakeRequest(bxProtocol::OP_SCREENSHOT_REQUEST), bxProtocol::FormatAddress(address));
}

void bxDeviceCommands::AgeOpenRequests()
{
    // Once the record is older than the window it is dropped: a later answer is ignored, and a new
    // assignment is allowed.
    if (m_Awaited.active && ++m_Awaited.age > ANSWER_WINDOW_TICKS)
        m_Awaited = AwaitedAssignment();
    for (ScreenshotRequest& request : m_ScreenshotRequests) {
        ++request.age;
        // The user is told once, but the request stays open until the window ends, so a slow
        // picture is still accepted after the notice.
        if (request.age >= SCREENSHOT_NOTICE_TICKS && !request.reported) {
            request.reported = true;
            m_Context.GetPrompts().Tell(_("The device did not send a screenshot."), _("Screenshot"),
                                        wxOK | wxICON_INFORMATION);
        }
    }
    m_ScreenshotRequests.erase(std::remove_if(m_ScreenshotRequests.begin(), m_ScreenshotRequests.end(),
                                              [](const ScreenshotRequest& r) { return r.age > ANSWER_WINDOW_TICKS; }),
                               m_ScreenshotRequests.end());
}

void bxDeviceCommands::OnScreenshot(const bxReceivedDatagram& reply)
{
    // An answer closes the oldest open request to the device that sent it;
    // an answer that nobody asked that device for is dropped (it must not
    // close, or be saved as, another device's).
    const auto request = std::find_if(m_ScreenshotRequests.begin(), m_ScreenshotRequests.end(),
                                      [&](const ScreenshotRequest& r) { return r.address == reply.GetSource(); });
    if (request == m_ScreenshotRequests.end())
        return;
    // Closed before the picture is looked at, so an answer with an unusable picture ends the
    // request too and brings no "did not send" notice later.
    m_ScreenshotRequests.erase(request);
    const unsigned width = reply.BigEndian16(bxScreenshotBitmap::WIDTH_OFFSET);
    const unsigned height = reply.BigEndian16(bxScreenshotBitmap::HEIGHT_OFFSET);
    bxScreenshot screenshot;
    screenshot.source = reply.GetSource();
    screenshot.bitmap = bxScreenshotBitmap::FromReply(reply);
    // An empty bitmap marks a picture that could not be converted; the listener is not called for
    // it.
    if (screenshot.bitmap.empty()) {
        m_Context.Tell(wxString::Format(_("The display picture of the device cannot be saved: its size %u x %u is "
                                          "not supported."),
                                        width, height));
        return;
    }
    if (bxEndpointListener* listener = m_Context.GetListener())
        listener->OnScreenshot(screenshot);
}
