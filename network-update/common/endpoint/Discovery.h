// Scanning for devices and keeping their records: ten rounds of info
// requests to every broadcast address, and the info replies that create and
// refresh the devices of the pool. Part of the update endpoint
// (bxUpdateSocket), which hands it the replies and ticks it while it scans.
#pragma once

#include "common/endpoint/EndpointContext.h"

#include <wx/string.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

struct bxInfoReply;
class bxObjectWithReference;
class bxUpdateDevice;
class wxEvtHandler;

class bxDiscovery {
public:
    // Rounds of a scan, one per tick.
    static constexpr int SCAN_ROUNDS = 10;

    // `deviceListener`: registered with every device this creates, so that
    // the endpoint hears of the device's end.
    bxDiscovery(bxEndpointContext& context, wxEvtHandler& deviceListener);
    ~bxDiscovery();

    // `rounds` rounds of info requests, one per tick, to 255.255.255.255 and
    // to every broadcast address. Only when idle.
    void StartScan(int rounds = SCAN_ROUNDS);
    // One round (the endpoint's tick while it scans); idle after the last.
    void RunScanRound();

    // The first device in the pool with this address, or null.
    bxUpdateDevice* FindDevice(uint32_t address) const;
    // Creates or refreshes the device that sent an info reply and lets the
    // device list redraw it. While an updated device is awaited only its
    // firmware text is refreshed.
    void ApplyInfoReply(uint32_t source, const bxInfoReply& reply);
    // As ApplyInfoReply, but only the firmware text, as for a device that
    // comes back from its update.
    void ApplyReportedFirmware(uint32_t source, const bxInfoReply& reply);
    void ShowReportedFirmware(bxUpdateDevice& device, const bxInfoReply& reply);

    // The selected devices of the pool, in pool order.
    std::vector<bxUpdateDevice*> SelectedDevices() const;
    // Every device of the pool, in pool order.
    std::vector<const bxUpdateDevice*> ListedDevices() const;

    // Stops listening to every device it created and forgets them.
    void ForgetDevices();
    // A device it created is going away.
    void ForgetDevice(bxObjectWithReference* device);

private:
    void Apply(uint32_t source, const bxInfoReply& reply, bool firmwareOnly);
    // True for a reply with another MAC address than the listed device's
    // when that device answered in the same scan: a second device answers
    // from its address. The user is told once; the row stays the first one's.
    bool IsSecondDevice(bxUpdateDevice& device, const wxString& mac);

    bxEndpointContext& m_Context;
    wxEvtHandler& m_DeviceListener;
    // The devices it created and listens to, until they go.
    std::unordered_set<bxObjectWithReference*> m_Devices;
};
