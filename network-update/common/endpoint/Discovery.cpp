/*
 * Keeps the pool's device records in step with the info replies that scans provoke. A scan sends
 * broadcasts once per tick while a sweep asks the target addresses one by one. Both work in small
 * shares per tick, so nothing here blocks. Replies arrive separately through Apply, which finds or
 * creates the record for the source address and marks the address as answered, and that mark keeps
 * the sweep from asking it again. Lookups go through two maps that mirror each other, address to
 * device and device to address, and both must be told when a device goes away.
 */
#include "common/endpoint/Discovery.h"

#include "common/endpoint/EndpointListener.h"
#include "common/endpoint/InterfaceLists.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/protocol/InfoReply.h"
#include "common/support/Trace.h"

#include "Object/Pool.h"

#include <algorithm>
#include <typeinfo>

namespace {

// The limited broadcast address, which routers do not forward; devices behind a router are reached
// only by the sweep's unicasts.
const char* const GLOBAL_BROADCAST = "255.255.255.255";

}  // namespace

bxDiscovery::bxDiscovery(bxEndpointContext& context, wxEvtHandler& deviceListener)
    : m_Context(context), m_DeviceListener(deviceListener)
{
}

bxDiscovery::~bxDiscovery() { ForgetDevices(); }

void bxDiscovery::StartScan(int rounds)
{
    // A scan shares its state machine with the rest of the endpoint, so a request made while the
    // machine is in another state is dropped, not queued.
    bxEndpointMachine& machine = m_Context.GetMachine();
    if (machine.state != ST_IDLE)
        return;
    machine.state = ST_SCANNING;
    machine.retries = rounds;
    machine.countdown = 0;
    StartSweep();
    // Clearing the mark on every device starts conflict detection afresh: until a device has
    // answered in this scan, another MAC address from its address counts as a change and not as a
    // second device.
    if (bxPool* pool = m_Context.GetPool())
        for (bxObjectWithProperties* object : pool->GetObjects())
            if (auto* device = dynamic_cast<bxUpdateDevice*>(object))
                device->SetMacHeardInScan(false);
}

void bxDiscovery::RunScanRound()
{
    bxEndpointMachine& machine = m_Context.GetMachine();
    // The sweep runs before the check for the end, so the tick in which it finishes can also set
    // the machine idle. With 10 rounds, ticks 1 to 10 broadcast and tick 11 is the first that may
    // end the scan; a longer sweep keeps it scanning without further broadcasts.
    if (m_Sweep.active)
        RunSweep();
    if (machine.retries <= 0) {
        if (!m_Sweep.active)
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

// A pace of zero would never earn credit, and a sweep with addresses left would never end.
void bxDiscovery::SetSweepPace(int datagramsPerSecond) { m_Pace = std::max(1, datagramsPerSecond); }

void bxDiscovery::StartSweep()
{
    // The reset puts the round back to 0, which makes NoteAnswer ignore replies when there are no
    // targets to sweep.
    m_Sweep = Sweep();
    m_UnsentTargets.clear();
    if (m_Targets.Empty())
        return;
    m_Sweep.active = true;
    m_Sweep.round = 1;
    m_Sweep.addresses = m_Targets.Addresses();
    m_Sweep.toAsk = m_Sweep.addresses;
    m_Sweep.lastMs = m_Context.SteadyMilliseconds();
}

void bxDiscovery::RunSweep()
{
    Sweep& sweep = m_Sweep;
    const double now = m_Context.SteadyMilliseconds();
    if (sweep.next >= sweep.toAsk.size()) {
        // The round is out: late answers get their time, then the addresses
        // that stayed silent are asked again.
        if (sweep.roundEndedMs < 0)
            sweep.roundEndedMs = now;
        if (now - sweep.roundEndedMs < SWEEP_GRACE_MS)
            return;
        std::vector<uint32_t> silent;
        for (uint32_t address : sweep.addresses)
            if (!sweep.answered.count(address))
                silent.push_back(address);
        // Example with 254 addresses: if 250 answer the first round, the second asks 4; if these
        // stay silent, the third asks the same 4 and the sweep then ends.
        if (silent.empty() || sweep.round >= SWEEP_ROUNDS) {
            sweep.active = false;
            if (bxEndpointListener* listener = m_Context.GetListener())
                listener->OnSweepEnded(m_UnsentTargets);
            return;
        }
        ++sweep.round;
        sweep.toAsk = std::move(silent);
        sweep.next = 0;
        sweep.roundEndedMs = -1;
    }
    // Credit is not topped up during the grace time, so a new round opens with the full cap of 200
    // ms worth.
    AddPacedCredit(sweep.credit, sweep.lastMs);
    const bxProtocol::Datagram request = bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST);
    while (sweep.credit >= 1 && sweep.next < sweep.toAsk.size()) {
        const uint32_t address = sweep.toAsk[sweep.next++];
        if (sweep.answered.count(address))
            continue;  // answered meanwhile: costs the link nothing
        // A failed send costs credit too, so unreachable targets cannot make the loop run through
        // the whole list in one tick.
        sweep.credit -= 1;
        if (!m_Context.Send(request, bxProtocol::FormatAddress(address)))
            for (const bxScanTarget& target : m_Targets.Targets())
                if (target.Contains(address) &&
                    std::find(m_UnsentTargets.begin(), m_UnsentTargets.end(), target.text) == m_UnsentTargets.end())
                    m_UnsentTargets.push_back(target.text);
    }
}

// Paced by the clock, not by the ticks, which come late under load; a late
// tick sends no more than 200 ms worth at once.
void bxDiscovery::AddPacedCredit(double& credit, double& lastMs) const
{
    const double now = m_Context.SteadyMilliseconds();
    // At a pace of 500, a tick 20 ms after the last adds 10 datagrams, and one 3 s late is cut to
    // 100. The floor of 1.0 matters below a pace of 5: at 2 the cap would be 0.4, and credit would
    // never reach the 1 that a send needs.
    credit = std::min(credit + (now - lastMs) * m_Pace / 1000.0, std::max(1.0, m_Pace * 0.2));
    lastMs = now;
}

// A new round starts only when the last list is used up and at least a second has passed since
// that round began. At a pace of 500, 3000 addresses take about 6 s, so the next round follows at
// once; 100 addresses are done early and wait out the second.
void bxDiscovery::RunReturnSweep(const std::unordered_set<uint32_t>& busy)
{
    if (m_Targets.Empty())
        return;
    ReturnSweep& sweep = m_Return;
    const double now = m_Context.SteadyMilliseconds();
    if (!sweep.active || sweep.next >= sweep.addresses.size()) {
        if (sweep.startedMs >= 0 && now - sweep.startedMs < 1000)
            return;
        // The targets are expanded once and the list is kept for later rounds, until
        // EndReturnSweep clears it.
        if (sweep.addresses.empty())
            sweep.addresses = m_Targets.Addresses();
        sweep.active = true;
        sweep.next = 0;
        sweep.startedMs = now;
        sweep.lastMs = now;
        // Credit starts at zero, so the round builds up from the next ticks instead of opening
        // with a burst.
        sweep.credit = 0;
    }
    AddPacedCredit(sweep.credit, sweep.lastMs);
    const bxProtocol::Datagram request = bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST);
    while (sweep.credit >= 1 && sweep.next < sweep.addresses.size()) {
        const uint32_t address = sweep.addresses[sweep.next++];
        if (busy.count(address))
            continue;  // writing: its transfer alone speaks to it
        sweep.credit -= 1;
        m_Context.Send(request, bxProtocol::FormatAddress(address));
    }
}

// The asked count includes addresses passed over because they answered meanwhile, so it reaches
// toAsk at the end of each round and starts again from 0 in the next.
bxDiscovery::SweepProgress bxDiscovery::GetSweepProgress() const
{
    SweepProgress progress;
    progress.active = m_Sweep.active;
    progress.round = m_Sweep.round;
    progress.asked = m_Sweep.next;
    progress.toAsk = m_Sweep.toAsk.size();
    progress.addresses = m_Sweep.addresses.size();
    progress.answered = m_Sweep.answered.size();
    return progress;
}

void bxDiscovery::NoteAnswer(uint32_t source)
{
    // The round number stays above 0 after the sweep has ended, so late replies still count as
    // answered until the next scan resets it.
    if (m_Sweep.round > 0 && m_Targets.Contains(source))
        m_Sweep.answered.insert(source);
}

bxUpdateDevice* bxDiscovery::FindDevice(uint32_t address) const
{
    const bxPool* pool = m_Context.GetPool();
    if (!pool)
        return nullptr;
    // An index entry counts only if the device still has that address and is still in the pool. A
    // stale entry leads to the walk through the pool, as the address may now belong to another
    // object there.
    auto indexed = m_ByAddress.find(address);
    if (indexed != m_ByAddress.end() && indexed->second->GetAddress() == address && pool->Contains(indexed->second))
        return indexed->second;
    // Objects it did not create (or lost track of) in the pool: those are
    // searched for, which a pool of its own devices never needs.
    if (pool->GetCount() > m_Devices.size() || indexed != m_ByAddress.end())
        return FindDeviceByWalking(address);
    // With no entry and no more objects in the pool than devices created here, an unknown address
    // is settled by one hash lookup.
    return nullptr;
}

void bxDiscovery::IndexAddress(bxUpdateDevice* device, uint32_t address)
{
    auto previous = m_AddressOf.find(device);
    if (previous != m_AddressOf.end()) {
        if (previous->second == address)
            return;
        auto old = m_ByAddress.find(previous->second);
        // Another device may have been indexed under the old address since; its entry must survive
        // when this one moves away.
        if (old != m_ByAddress.end() && old->second == device)
            m_ByAddress.erase(old);
    }
    m_AddressOf[device] = address;
    m_ByAddress[address] = device;
}

bxUpdateDevice* bxDiscovery::FindDeviceByWalking(uint32_t address) const
{
    const bxPool* pool = m_Context.GetPool();
    // Every reply of a scan is looked up in the whole pool, a thousand
    // devices a thousand times a round: the exact type is compared first,
    // as a cast to a derived class costs several times the address check.
    const std::type_info& deviceType = typeid(bxUpdateDevice);
    for (bxObjectWithProperties* object : pool->GetObjects()) {
        // The check must precede typeid, which throws std::bad_typeid for a dereferenced null
        // pointer.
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

// The caller names the device, so no lookup by address takes place and the record's address stays
// as it was.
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
    // Noted before the conflict check, so an address that two devices share still counts as
    // answered and is not asked again.
    if (!firmwareOnly)
        NoteAnswer(source);
    bxUpdateDevice* device = FindDevice(source);
    const bool isNew = device == nullptr;
    // This must come before the setters: they would overwrite the MAC address that the reply is
    // compared with. A second device's reply changes nothing else in the record.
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
        device->SetFoundThroughTarget(!m_Targets.Empty() && m_Targets.Contains(source));
        device->SetMacText(reply.MacText());
        device->SetSerialText(reply.SerialText());
        // From here on, a different MAC address from this address in the same scan is taken as a
        // second device.
        device->SetMacHeardInScan(true);
    }

    if (isNew) {
        // The listener is registered before the device enters the pool, so no device is in the
        // pool without the endpoint hearing of its end.
        device->AddEventHandler(&m_DeviceListener);
        m_Devices.insert(device);
        if (!pool->Add(device, true)) {  // the pool is full
            // The refused device is still owned here. Returning at once keeps it out of the
            // address index and sends no change event for it.
            delete device;
            return;
        }
    }
    // A firmware-only reply leaves the record's address alone, so the index must not change
    // either.
    if (!firmwareOnly)
        IndexAddress(device, source);
    device->SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
}

// Example: a row holds MAC A and A has answered in this scan. When B answers from the same
// address, the conflict is recorded, the user is told and B's reply is dropped. B's replies in
// later rounds stop at HasAddressConflict, without another message. Had B answered before A, with
// no conflict recorded, the row would have taken B's MAC address.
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
    // Selected objects of other classes are passed over, so the result can be shorter than the
    // selection.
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
        // The listener may be gone before the devices are, and a handler left registered would
        // then receive events after its end.
        device->RemoveEventHandler(&m_DeviceListener);
        // The devices outlive the endpoint in the pool: they must not ask
        // its interfaces any more.
        if (auto* record = dynamic_cast<bxUpdateDevice*>(device))
            record->SetInterfaces(nullptr);
    }
    // The set and both maps hold plain pointers to the same devices, so they are cleared together.
    m_Devices.clear();
    m_ByAddress.clear();
    m_AddressOf.clear();
}

// The argument serves only as a key, and its address is read from m_AddressOf and not from the
// device, so this works while the device is being destroyed. A device that was never indexed only
// leaves the set.
void bxDiscovery::ForgetDevice(bxObjectWithReference* device)
{
    m_Devices.erase(device);
    auto indexed = m_AddressOf.find(device);
    if (indexed == m_AddressOf.end())
        return;
    auto entry = m_ByAddress.find(indexed->second);
    // The address may have passed to another device, whose entry must stay.
    if (entry != m_ByAddress.end() && static_cast<const bxObjectWithReference*>(entry->second) == device)
        m_ByAddress.erase(entry);
    m_AddressOf.erase(indexed);
}
