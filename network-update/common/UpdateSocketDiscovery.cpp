// Scanning for devices and keeping their records: the info replies create
// and refresh the devices of the pool.
#include "common/Globals.h"
#include "common/InfoReply.h"
#include "common/UpdateDevice.h"
#include "common/UpdateSocket.h"

#include "Object/Pool.h"

#include <cstdio>

namespace {

constexpr int SCAN_ROUNDS = 10;
const char* const GLOBAL_BROADCAST = "255.255.255.255";

void TraceLine(const wxString& line)
{
    const wxString withEnd = line + "\n";
    const wxScopedCharBuffer text = withEnd.utf8_str();
    std::fwrite(text.data(), 1, text.length(), stdout);
    std::fflush(stdout);
}

}  // namespace

void bxUpdateSocket::StartScan()
{
    if (m_State != ST_IDLE)
        return;
    m_State = ST_SCANNING;
    m_Retries = SCAN_ROUNDS;
    m_Countdown = 0;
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
        TraceLine(host);
        SendDatagram(request, host);
    }
}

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
    switch (m_State) {
    case ST_IDLE:
    case ST_SCANNING:
        ApplyInfoReply(datagram.GetSource(), bxInfoReply::Parse(datagram));
        break;
    case ST_CHECK_PLATFORM:
        if (IsFromCurrentDevice(datagram))
            CheckPlatform(datagram);
        break;
    case ST_WAITING_FOR_SETTINGS:
        // A device may come back from an update on another address, so any
        // reply ends the wait.
        ApplyInfoReply(datagram.GetSource(), bxInfoReply::Parse(datagram));
        m_State = ST_NEXT_DEVICE;
        DeselectCurrentDevice();
        break;
    default:
        break;
    }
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
    bxPool* pool = GetPool();
    if (!pool)
        return;
    bxUpdateDevice* device = FindDevice(source);
    const bool isNew = device == nullptr;
    if (isNew)
        device = new bxUpdateDevice(nullptr);

    device->SetFirmware(reply.FirmwareText());
    // A device coming back from an update only shows its new firmware.
    if (m_State != ST_WAITING_FOR_SETTINGS) {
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
    }

    if (isNew) {
        device->AddEventHandler(this);
        m_Devices.insert(device);
        if (!pool->Add(device, true)) {  // the pool is full
            delete device;
            return;
        }
    }
    device->SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
}

void bxUpdateSocket::OnDeviceDestroyed(wxCommandEvent& event)
{
    // Only the base part of the device is left at this point.
    auto* object = static_cast<bxObjectWithReference*>(event.GetEventObject());
    m_Devices.erase(object);
    if (m_CurrentDevice && m_CurrentDevice == object)
        m_CurrentDevice = nullptr;  // its transfer goes on by address
}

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
