// Scanning for devices and keeping their records: ten rounds of info
// requests to every broadcast address, a paced sweep of the scan targets by
// unicast (devices behind a router), and the info replies that create and
// refresh the devices of the pool. Part of the update endpoint
// (bxUpdateSocket), which hands it the replies and ticks it while it scans.
#pragma once

#include "common/endpoint/EndpointContext.h"
#include "common/endpoint/ScanTarget.h"

#include <wx/string.h>

#include <cstdint>
#include <unordered_map>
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

    // Rounds of a sweep: the first asks every target address, the others
    // only those that have not answered.
    static constexpr int SWEEP_ROUNDS = 3;
    // How long a sweep waits for late answers after each round.
    static constexpr double SWEEP_GRACE_MS = 1000;

    // `rounds` rounds of info requests, one per tick, to 255.255.255.255 and
    // to every broadcast address, and the sweep of the scan targets. Only
    // when idle.
    void StartScan(int rounds = SCAN_ROUNDS);
    // One round (the endpoint's tick while it scans) and the sweep's share
    // of the tick; idle after the last round once the sweep has ended.
    void RunScanRound();

    // Where every scan asks besides the broadcasts; empty by default.
    void SetScanTargets(const bxScanTargets& targets) { m_Targets = targets; }
    const bxScanTargets& GetScanTargets() const { return m_Targets; }
    // Datagrams a second of a sweep (at least 1).
    void SetSweepPace(int datagramsPerSecond);
    int GetSweepPace() const { return m_Pace; }

    struct SweepProgress {
        bool active = false;
        int round = 0;         // from 1
        size_t asked = 0;      // in this round
        size_t toAsk = 0;      // in this round
        size_t addresses = 0;  // of the targets
        size_t answered = 0;   // target addresses that answered in this scan
    };
    SweepProgress GetSweepProgress() const;
    // The targets that could not be sent to during the last sweep (no
    // route, for one), each named once.
    const std::vector<wxString>& GetUnsentTargets() const { return m_UnsentTargets; }

    // While a device found through a target comes back from its update (the
    // endpoint's tick during a run): a round of info requests to the target
    // addresses at most once a second, paced like a sweep, so that a device
    // that came back on another address answers and is known by its MAC
    // address. `busy`: addresses of devices in the middle of their update,
    // which are not asked.
    void RunReturnSweep(const std::unordered_set<uint32_t>& busy);
    // No device is awaited any more.
    void EndReturnSweep() { m_Return = ReturnSweep(); }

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

    void StartSweep();
    void RunSweep();
    // Adds what the time since the last call allows to `credit`, at most
    // 200 ms worth (ticks come late under load).
    void AddPacedCredit(double& credit, double& lastMs) const;
    void NoteAnswer(uint32_t source);
    bxUpdateDevice* FindDeviceByWalking(uint32_t address) const;
    void IndexAddress(bxUpdateDevice* device, uint32_t address);

    bxEndpointContext& m_Context;
    wxEvtHandler& m_DeviceListener;
    // The devices it created and listens to, until they go.
    std::unordered_set<bxObjectWithReference*> m_Devices;
    // Its devices by address, and each device's address there: a scan of
    // thousands must not search the pool for every reply.
    std::unordered_map<uint32_t, bxUpdateDevice*> m_ByAddress;
    std::unordered_map<const bxObjectWithReference*, uint32_t> m_AddressOf;

    bxScanTargets m_Targets;
    int m_Pace = bxScanTargets::DEFAULT_PACE;
    struct Sweep {
        bool active = false;
        int round = 0;
        std::vector<uint32_t> addresses;  // of the targets
        std::vector<uint32_t> toAsk;      // in this round
        size_t next = 0;
        double lastMs = 0;    // when the sweep last sent
        double credit = 0;    // datagrams it may send now
        double roundEndedMs = -1;
        std::unordered_set<uint32_t> answered;
    } m_Sweep;
    std::vector<wxString> m_UnsentTargets;
    struct ReturnSweep {
        bool active = false;
        std::vector<uint32_t> addresses;
        size_t next = 0;
        double startedMs = -1;
        double lastMs = 0;
        double credit = 0;
    } m_Return;
};
