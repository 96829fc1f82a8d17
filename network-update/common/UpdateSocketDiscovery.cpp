// Scanning for devices and keeping their records: the info replies create
// and refresh the devices of the pool.
#include "common/Globals.h"
#include "common/InfoReply.h"
#include "common/Trace.h"
#include "common/UpdateDevice.h"
#include "common/UpdateSocket.h"

#include "Object/Pool.h"


namespace {

// Finds devices by broadcasting info requests and turns the replies into device records in the
// pool, looked up by source address. StartScan only arms the state; each RunScanRound call then
// sends one round, while the replies come in separately through HandleInfoReply. That method
// either updates the pool or, during an update run, hands the reply to the transfer waiting for
// it. A device can be destroyed while a run is going on, so OnDeviceDestroyed clears the pointers
// held in m_Devices, the slots and the run entries.
const char* const GLOBAL_BROADCAST = "255.255.255.255";

}  // namespace

// Starts from ST_IDLE only, so a scan cannot take the state from a run or a MAC command. m_Retries
// holds the rounds still to send: with rounds at 3, RunScanRound sends on three calls and returns
// to ST_IDLE on the fourth.
void bxUpdateSocket::StartScan(int rounds)
{
    if (m_State != ST_IDLE)
        return;
    m_State = ST_SCANNING;
    m_Retries = rounds;
    m_Countdown = 0;
    // Clearing the marks limits the conflict check of IsSecondDevice to MAC addresses heard in
    // this scan.
    if (bxPool* pool = GetPool())
        for (bxObjectWithProperties* object : pool->GetObjects())
            if (auto* device = dynamic_cast<bxUpdateDevice*>(object))
                device->SetMacHeardInScan(false);
}

void bxUpdateSocket::RunScanRound()
{
    if (m_Retries <= 0) {
        m_State = ST_IDLE;
        return;
    }
    --m_Retries;
    const bxProtocol::Datagram request = bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST);
    SendDatagram(request, GLOBAL_BROADCAST);
    for (uint32_t broadcast : m_Interfaces.broadcasts) {
        const wxString host = bxProtocol::FormatAddress(broadcast);
        bxTraceLine(host);
        SendDatagram(request, host);
    }
}

// Sends the copies to the global address first, then to each interface's broadcast address. With
// times at 2 and three interfaces that makes 2 + 3 * 2 = 8 datagrams, so a device may receive the
// same one repeatedly.
void bxUpdateSocket::SendToAllBroadcasts(const bxProtocol::Datagram& datagram, int times)
{
    for (int i = 0; i < times; ++i)
        SendDatagram(datagram, GLOBAL_BROADCAST);
    for (uint32_t broadcast : m_Interfaces.broadcasts) {
        const wxString host = bxProtocol::FormatAddress(broadcast);
        for (int i = 0; i < times; ++i)
            SendDatagram(datagram, host);
    }
}

bool bxUpdateSocket::SendDatagram(const bxProtocol::Datagram& datagram, const wxString& host)
{
    return Send(datagram.data(), datagram.size(), host);
}

void bxUpdateSocket::HandleInfoReply(const bxReceivedDatagram& datagram)
{
    // ST_IDLE is accepted too, so an answer that arrives after the last scan round still reaches
    // the pool.
    if (m_State == ST_IDLE || m_State == ST_SCANNING)
        return ApplyInfoReply(datagram.GetSource(), bxInfoReply::Parse(datagram));
    if (!m_RunActive)
        return;
    Slot* slot = SlotForInfoReply(datagram);
    if (!slot)
        return;
    slot->transfer->OnInfoReply(datagram);
    // The state tells why the transfer ended: only a reply that ends the wait for settings is
    // passed on, to refresh the firmware shown. After a platform check the device's record is left
    // alone.
    if (slot->transfer->HasEnded())
        FinishTransfer(*slot, slot->transfer->GetState() == ST_WAITING_FOR_SETTINGS ? &datagram : nullptr);
}

bxUpdateDevice* bxUpdateSocket::FindDevice(uint32_t address) const
{
    const bxPool* pool = GetPool();
    if (!pool)
        return nullptr;
    // Every reply of a scan is looked up in the whole pool, a thousand
    // devices a thousand times a round: the exact type is compared first,
    // as a cast to a derived class costs several times the address check.
    const std::type_info& deviceType = typeid(bxUpdateDevice);
    for (bxObjectWithProperties* object : pool->GetObjects()) {
        // typeid on a dereferenced null pointer throws std::bad_typeid, so empty entries must be
        // skipped first.
        if (!object)
            continue;
        auto* device = typeid(*object) == deviceType ? static_cast<bxUpdateDevice*>(object)
                                                     : dynamic_cast<bxUpdateDevice*>(object);
        if (device && device->GetAddress() == address)
            return device;
    }
    return nullptr;
}

void bxUpdateSocket::ApplyInfoReply(uint32_t source, const bxInfoReply& reply)
{
    ApplyInfoReply(source, reply, GetState() == ST_WAITING_FOR_SETTINGS);
}

void bxUpdateSocket::ApplyReportedFirmware(uint32_t source, const bxInfoReply& reply)
{
    ApplyInfoReply(source, reply, true);
}

void bxUpdateSocket::ShowReportedFirmware(bxUpdateDevice& device, const bxInfoReply& reply)
{
    device.SetFirmware(reply.FirmwareText());
    device.SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
}

void bxUpdateSocket::ApplyInfoReply(uint32_t source, const bxInfoReply& reply, bool firmwareOnly)
{
    bxPool* pool = GetPool();
    if (!pool)
        return;
    bxUpdateDevice* device = FindDevice(source);
    const bool isNew = device == nullptr;
    // Checked before any field is written, so a reply from a second device at this address cannot
    // mix its data into the row.
    if (!isNew && !firmwareOnly && IsSecondDevice(*device, reply.MacText()))
        return;
    if (isNew)
        device = new bxUpdateDevice(nullptr);

    device->SetFirmware(reply.FirmwareText());
    // A device coming back from an update only shows its new firmware.
    if (!firmwareOnly) {
        device->SetName(reply.NameText());
        device->SetAddressText(bxProtocol::FormatAddress(source));
        device->SetMask(reply.mask);
        device->SetStaticAddress(reply.staticAddress);
        device->SetGateway(reply.gateway);
        device->SetSerial(reply.serial);
        device->SetPlatform(reply.platform);
        device->SetAddress(source);
        device->SetMacText(reply.MacText());
        device->SetSerialText(reply.SerialText());
        device->SetMacHeardInScan(true);
    }

    if (isNew) {
        device->AddEventHandler(this);
        m_Devices.insert(device);
        // A refused device was not taken over by the pool, so it is deleted here; the return keeps
        // the event below from using it.
        if (!pool->Add(device, true)) {  // the pool is full
            delete device;
            return;
        }
    }
    device->SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
}

// Tells whether a reply comes from another device at an address already listed. If MAC A was heard
// in this scan and MAC B then answers from the same address, B is stored as the conflicting MAC,
// the user is told once, and later replies from B are dropped silently. Replies from A still
// update the row.
bool bxUpdateSocket::IsSecondDevice(bxUpdateDevice& device, const wxString& mac)
{
    if (mac == device.GetMacText())
        return false;
    if (device.HasAddressConflict())
        return true;  // the row stays with the device first listed
    if (!device.WasMacHeardInScan())
        return false;  // the device's MAC address changed since the last scan
    device.SetConflictingMac(mac);
    Tell(device.DescribeAddressConflict());
    device.SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
    return true;
}

void bxUpdateSocket::OnDeviceDestroyed(wxCommandEvent& event)
{
    // Only the base part of the device is left at this point.
    auto* object = static_cast<bxObjectWithReference*>(event.GetEventObject());
    m_Devices.erase(object);
    for (Slot& slot : m_Slots)
        if (slot.transfer && slot.transfer->GetDevice() == object)
            slot.transfer->ForgetDevice();  // its transfer goes on by address
    // EntryFor matches by pointer: a new device allocated at the same place would otherwise be
    // taken for this one and count as already tried. The results in the entry are kept.
    for (RunEntry& entry : m_Run)
        if (entry.device == object)
            entry.device = nullptr;
}

std::vector<const bxUpdateDevice*> bxUpdateSocket::ListedDevices() const
{
    std::vector<const bxUpdateDevice*> devices;
    if (const bxPool* pool = GetPool())
        for (bxObjectWithProperties* object : pool->GetObjects())
            if (const auto* device = dynamic_cast<const bxUpdateDevice*>(object))
                devices.push_back(device);
    return devices;
}

// The selection is copied into a vector, so a caller such as NextDeviceToUpdate can deselect
// devices while looping over it.
std::vector<bxUpdateDevice*> bxUpdateSocket::SelectedDevices() const
{
    std::vector<bxUpdateDevice*> devices;
    bxPool* pool = GetPool();
    if (!pool)
        return devices;
    bxObjectWithPropertiesPool selected;
    pool->GetSelected(&selected);
    for (bxObjectWithProperties* object : selected)
        if (auto* device = dynamic_cast<bxUpdateDevice*>(object))
            devices.push_back(device);
    return devices;
}
