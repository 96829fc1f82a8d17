#include "common/endpoint/Discovery.h"

#include "common/endpoint/InterfaceLists.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/protocol/InfoReply.h"
#include "common/support/Trace.h"

#include "Object/Pool.h"

#include <typeinfo>

namespace {

const char* const GLOBAL_BROADCAST = "255.255.255.255";

}  // namespace

bxDiscovery::bxDiscovery(bxEndpointContext& context, wxEvtHandler& deviceListener)
    : m_Context(context), m_DeviceListener(deviceListener)
{
}

bxDiscovery::~bxDiscovery() { ForgetDevices(); }

void bxDiscovery::StartScan(int rounds)
{
    bxEndpointMachine& machine = m_Context.GetMachine();
    if (machine.state != ST_IDLE)
        return;
    machine.state = ST_SCANNING;
    machine.retries = rounds;
    machine.countdown = 0;
    if (bxPool* pool = m_Context.GetPool())
        for (bxObjectWithProperties* object : pool->GetObjects())
            if (auto* device = dynamic_cast<bxUpdateDevice*>(object))
                device->SetMacHeardInScan(false);
}

void bxDiscovery::RunScanRound()
{
    bxEndpointMachine& machine = m_Context.GetMachine();
    if (machine.retries <= 0) {
        machine.state = ST_IDLE;
        return;
    }
    --machine.retries;
    const bxProtocol::Datagram request = bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST);
    m_Context.Send(request, GLOBAL_BROADCAST);
    for (uint32_t broadcast : m_Context.GetInterfaces().broadcasts) {
        const wxString host = bxProtocol::FormatAddress(broadcast);
        bxTraceLine(host);
        m_Context.Send(request, host);
    }
}

bxUpdateDevice* bxDiscovery::FindDevice(uint32_t address) const
{
    const bxPool* pool = m_Context.GetPool();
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

void bxDiscovery::ApplyInfoReply(uint32_t source, const bxInfoReply& reply)
{
    Apply(source, reply, false);
}

void bxDiscovery::ApplyReportedFirmware(uint32_t source, const bxInfoReply& reply) { Apply(source, reply, true); }

void bxDiscovery::ShowReportedFirmware(bxUpdateDevice& device, const bxInfoReply& reply)
{
    device.SetFirmware(reply.FirmwareText());
    device.SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
}

void bxDiscovery::Apply(uint32_t source, const bxInfoReply& reply, bool firmwareOnly)
{
    bxPool* pool = m_Context.GetPool();
    if (!pool)
        return;
    bxUpdateDevice* device = FindDevice(source);
    const bool isNew = device == nullptr;
    if (!isNew && !firmwareOnly && IsSecondDevice(*device, reply.MacText()))
        return;
    if (isNew) {
        device = new bxUpdateDevice(nullptr);
        device->SetInterfaces(&m_Context.GetInterfaces());
    }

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
        device->AddEventHandler(&m_DeviceListener);
        m_Devices.insert(device);
        if (!pool->Add(device, true)) {  // the pool is full
            delete device;
            return;
        }
    }
    device->SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
}

bool bxDiscovery::IsSecondDevice(bxUpdateDevice& device, const wxString& mac)
{
    if (mac == device.GetMacText())
        return false;
    if (device.HasAddressConflict())
        return true;  // the row stays with the device first listed
    if (!device.WasMacHeardInScan())
        return false;  // the device's MAC address changed since the last scan
    device.SetConflictingMac(mac);
    m_Context.Tell(device.DescribeAddressConflict());
    device.SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
    return true;
}

std::vector<bxUpdateDevice*> bxDiscovery::SelectedDevices() const
{
    std::vector<bxUpdateDevice*> devices;
    bxPool* pool = m_Context.GetPool();
    if (!pool)
        return devices;
    bxObjectWithPropertiesPool selected;
    pool->GetSelected(&selected);
    for (bxObjectWithProperties* object : selected)
        if (auto* device = dynamic_cast<bxUpdateDevice*>(object))
            devices.push_back(device);
    return devices;
}

std::vector<const bxUpdateDevice*> bxDiscovery::ListedDevices() const
{
    std::vector<const bxUpdateDevice*> devices;
    if (const bxPool* pool = m_Context.GetPool())
        for (bxObjectWithProperties* object : pool->GetObjects())
            if (const auto* device = dynamic_cast<const bxUpdateDevice*>(object))
                devices.push_back(device);
    return devices;
}

void bxDiscovery::ForgetDevices()
{
    for (bxObjectWithReference* device : m_Devices) {
        device->RemoveEventHandler(&m_DeviceListener);
        // The devices outlive the endpoint in the pool: they must not ask
        // its interfaces any more.
        if (auto* record = dynamic_cast<bxUpdateDevice*>(device))
            record->SetInterfaces(nullptr);
    }
    m_Devices.clear();
}

void bxDiscovery::ForgetDevice(bxObjectWithReference* device) { m_Devices.erase(device); }
