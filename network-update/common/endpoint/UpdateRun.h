// A firmware update run: the selected devices, in pool order, each through a
// transfer of its own (bxDeviceTransfer), one at a time or several at once.
// With one at a time it sends exactly what the one-device-at-a-time design
// sends, tells each failure in a box and ends at the first failure; with
// several, the next device starts while others are still being written, a
// failure stops only the starting of new devices, and one summary ends the
// run. Part of the update endpoint (bxUpdateSocket), which ticks it while an
// update runs and hands it the devices' replies.
#pragma once

#include "common/endpoint/DeviceTransfer.h"
#include "common/endpoint/EndpointContext.h"
#include "common/firmware/FirmwareImage.h"
#include "common/protocol/ReceivedDatagram.h"
#include "common/support/UpdateRecord.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class bxDiscovery;
class bxObjectWithReference;
class bxUpdateDevice;
class bxUpdateJournal;

class bxUpdateRun : private bxDeviceTransfer::Host {
public:
    // How long a run waits for an updated device to report again before it
    // gives up: rebooting into new firmware can take a while.
    static constexpr int32_t SETTINGS_WAIT_LIMIT = 120000;  // milliseconds
    static constexpr int MAX_PARALLEL_TRANSFERS = 64;

    bxUpdateRun(bxEndpointContext& context, bxDiscovery& discovery);
    ~bxUpdateRun() override;

    // Starts updating the selected devices with `image` at the next tick.
    // Only when idle; false when no update started.
    bool Start(const bxFirmwareImage& image);
    // From the start of a run to its end.
    bool IsActive() const { return m_Active; }
    // One tick of every transfer; a free place starts the next device once
    // its countdown has run out. Begins a run over the selected devices when
    // the endpoint was put into an update's state without one.
    void Tick();
    // Ends a running update at once: the device being updated is left as it
    // is (interrupted), the devices after it are not tried. No message.
    void Abort();
    // Stops a running update gently: no further device starts, the devices
    // not yet erased are left as they are (not tried), and the devices past
    // their erase finish their update (stopping amid the write would leave
    // them without firmware). The run ends when they have.
    void Stop();
    // From Stop until the run's end.
    bool IsStopping() const { return m_Active && m_Stopping; }
    // "Name (address)" of each device whose update is under way.
    std::vector<wxString> DevicesInProgress() const;

    // The devices' replies, each to the transfer of its sender.
    void OnInfoReply(const bxReceivedDatagram& reply);
    void OnConnectAck(const bxReceivedDatagram& reply);
    void OnEraseAck(const bxReceivedDatagram& reply);
    void OnWriteAck(const bxReceivedDatagram& reply);
    void OnFinishAck(const bxReceivedDatagram& reply);

    // --- How the next run goes ---
    // After a failure the run goes on with the next selected device instead
    // of ending there. Off by default, as in the window.
    void SetKeepGoing(bool keepGoing) { m_KeepGoing = keepGoing; }
    // How many devices are updated at once (1 to 64). Takes effect with the
    // next run.
    void SetParallelTransfers(int count);
    int GetParallelTransfers() const { return m_Parallel; }
    // The firmware text the devices should report after their update (empty:
    // none). A device that already reports it is left as it is (current);
    // one that reports another after its update has failed (mismatch).
    void SetExpectedFirmware(const wxString& firmware) { m_ExpectedFirmware = firmware; }
    const wxString& GetExpectedFirmware() const { return m_ExpectedFirmware; }
    // Where every device's update record goes when its result is known (not
    // owned; null: nowhere).
    void SetJournal(bxUpdateJournal* journal) { m_Journal = journal; }
    // After a run of several devices at once, one box names the outcome of
    // every device; on by default, as in the window (nfu prints its own
    // table).
    void SetSummaryShown(bool shown) { m_SummaryShown = shown; }
    // Tests shorten the wait for an updated device.
    void SetSettingsWaitLimit(int32_t milliseconds) { m_SettingsWaitLimit = milliseconds; }

    // --- What it is doing ---
    // The state of the one transfer while one device at a time is updated;
    // the endpoint's state otherwise.
    bxEndpointState GetState() const;
    bool IsOneAtATime() const { return m_RunParallel <= 1; }
    const bxFirmwareImage& GetImage() const { return m_Image; }
    // What became of the devices of the current or last run, in pool order.
    std::vector<bxUpdateRecord> GetResults() const;
    // The device being updated (the first, when several are), or null.
    bxUpdateDevice* GetCurrentDevice() const;
    uint32_t GetCurrentDeviceAddress() const;
    // How many devices are being updated right now.
    int GetRunningTransfers() const;
    // How far the run is, for the status line.
    struct Progress {
        size_t done = 0;
        size_t running = 0;
        size_t left = 0;              // not started yet
        int percent = 0;              // of all the run's blocks acknowledged
        uint32_t writeOffset = 0;     // of the first transfer
    };
    Progress GetProgress() const;

    // A device that the run may name is going away: its transfer goes on by
    // address.
    void ForgetDevice(const bxObjectWithReference* device);
    void ForgetDevices();

private:
    struct RunEntry {
        bxObjectWithReference* device = nullptr;  // null once it is gone
        bool tried = false;    // picked (started, or skipped without an address)
        bool started = false;  // its update began
        bool ended = false;
        bxUpdateRecord result;
        double steadyStartMs = 0;  // SteadyMilliseconds()
        uint32_t blocksAcknowledged = 0;
    };
    // A place for one transfer; its countdown delays the next device's start.
    struct Slot {
        std::unique_ptr<bxDeviceTransfer> transfer;
        int entry = -1;
        int32_t countdown = 0;
    };
    struct Snapshot {
        const bxDeviceTransfer* transfer;
        bxEndpointState state;
        uint32_t offset;
    };

    // bxDeviceTransfer::Host
    bool SendTo(const void* data, size_t length, const wxString& host) override;
    const uint8_t* GetImageData() const override { return m_Image.Data(); }
    uint32_t GetImageSize() const override { return m_Image.Size(); }
    double SteadyMilliseconds() const override { return m_Context.SteadyMilliseconds(); }

    void Begin();
    void StartNextDevice(Slot& slot);
    // The selected device that the run takes next (pool order, not tried in
    // this run yet), or null; devices without address are passed over.
    bxUpdateDevice* NextDeviceToUpdate();
    // The entry of the run for this device, made when missing.
    RunEntry& EntryFor(bxUpdateDevice* device);
    // A device ends without a transfer (its address is shared) or its
    // transfer ended; `reply` is the info reply that ended the wait after
    // the finish, if that was the end.
    void EndDevice(int entry, bxUpdateOutcome outcome, const wxString& message, bxUpdateDevice* device);
    void FinishTransfer(Slot& slot, const bxReceivedDatagram* reply);
    // The device's record is complete: its times, the journal, the listener.
    void RecordEnded(RunEntry& entry);
    // The run is over when nothing runs and nothing may start: idle, the
    // messages, the listener.
    void EndIfDone();
    void End();
    // Ends the run at a failure of one device at a time (its box is queued).
    void Fail();
    // Closes the run's record and tells the listener.
    void Finish();
    Slot* SlotFor(uint32_t address);
    // A device found through a scan target may come back from its update on
    // another address, which its own address no longer reaches: while one is
    // polled for, the scan targets are asked as well.
    void AskForReturningDevices();
    // The transfer an info reply belongs to: by address while it checks the
    // platform, or the one awaiting the report of the device that sent it
    // (by MAC address, see bxDeviceTransfer::IsFromDevice).
    Slot* SlotForInfoReply(const bxReceivedDatagram& reply);
    // A reply for the transfer of its sender, and what it changed told.
    template <typename Handler>
    void Route(const bxReceivedDatagram& reply, Handler handler);
    std::vector<Snapshot> TakeSnapshot() const;
    void ReportChanges(const std::vector<Snapshot>& before);
    // One box naming every device whose finish was never acknowledged but
    // which reported afterwards, that already ran the expected firmware, or
    // that reports another firmware after its update.
    void ReportRunNotes();
    // One box with the outcome of every device, after a run of several at once.
    void ReportRunSummary();

    bxEndpointContext& m_Context;
    bxDiscovery& m_Discovery;
    bxFirmwareImage m_Image;
    std::vector<RunEntry> m_Run;
    std::vector<Slot> m_Slots;
    bool m_Active = false;
    bool m_StartsStopped = false;  // a failure ended the starting of new devices
    bool m_Stopping = false;       // the user stopped the run; its transfers finish
    int m_Parallel = 1;            // as set; a run keeps the value it began with
    int m_RunParallel = 1;
    bool m_KeepGoing = false;
    bool m_SummaryShown = true;
    bool m_NotSuitableShown = false;
    bool m_UnknownAddressShown = false;  // a device without address was skipped in this run
    std::vector<wxString> m_RunNotes;
    wxString m_ExpectedFirmware;
    bxUpdateJournal* m_Journal = nullptr;
    int32_t m_SettingsWaitLimit = SETTINGS_WAIT_LIMIT;
};
