// The program's one endpoint of the device update protocol: a UDP socket on
// port 6464 with broadcast and address reuse, a 100 ms timer that drives the
// one state machine carrying scanning, the firmware transfer and the
// MAC/serial wait, the 1 MiB image buffer, and the lists of the usable local
// interfaces.
//
// Seams: the timer only calls Tick(); the socket handler reads one datagram
// and hands it to OnDatagram(), which validates and dispatches; Send() is the
// single way out and can be overridden. Tests call the three directly.
//
// Neither Tick() nor OnDatagram() ever opens a box: what they have to tell or
// ask the user goes into the prompt queue, which shows it once they have
// returned, so the exchange goes on while a person reads it.
//
// The class is spread over several files: UpdateSocket.cpp (socket, timer,
// dispatch, interfaces), UpdateSocketDiscovery.cpp (scanning and the device
// records), UpdateSocketImage.cpp (loading a firmware image),
// UpdateSocketTransfer.cpp (the state machine) and UpdateSocketCommands.cpp
// (identify, IP configuration, MAC/serial, screenshot).
#pragma once

#include "common/DeviceTransfer.h"
#include "common/InterfaceLists.h"
#include "common/PromptQueue.h"
#include "common/ProtocolRequests.h"
#include "common/ReceivedDatagram.h"
#include "common/TransferState.h"
#include "common/UpdateRun.h"

#include <wx/event.h>
#include <wx/socket.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

struct bxInfoReply;
class bxUpdateJournal;
class bxObjectWithReference;
class bxPool;
class bxUpdateDevice;
class wxDatagramSocket;
class wxIPV4address;
class wxSocketEvent;
class wxWindow;

class bxUpdateSocket : public wxEvtHandler, private bxDeviceTransfer::Host {
public:
    enum { ID_SOCKET = 6000, ID_TIMER = 6001 };
    static constexpr int TIMER_INTERVAL = 100;  // milliseconds
    static constexpr size_t IMAGE_BUFFER_SIZE = 1048576;
    static constexpr int32_t RECEIVE_BUFFER_SIZE = 2 * 1048576;
    // How long the endpoint waits for an updated device to report again
    // before it gives up: rebooting into new firmware can take a while.
    static constexpr int32_t SETTINGS_WAIT_LIMIT = 120000;  // milliseconds
    // Ticks allowed for the answer to a MAC/serial command.
    static constexpr int32_t MAC_SERIAL_TICKS = 50;
    // Ticks during which an answer to a MAC/serial command or a screenshot
    // request still counts, from any address: a device may answer late or
    // from an address it took meanwhile.
    static constexpr int32_t ANSWER_WINDOW_TICKS = 300;
    // Ticks after which an unanswered screenshot request is reported.
    static constexpr int32_t SCREENSHOT_NOTICE_TICKS = 30;
    // Rounds of a scan, one per tick.
    static constexpr int SCAN_ROUNDS = 10;

    // Binds port 6464 on all local addresses and starts the timer. When the
    // socket cannot be created, or another program holds the port already,
    // the user is told so, and the endpoint stays without timer and image
    // buffer: nothing will ever be received.
    // `value` is stored and not used.
    bxUpdateSocket(wxWindow* owner, int32_t value);
    ~bxUpdateSocket() override;

    bxUpdateSocket(const bxUpdateSocket&) = delete;
    bxUpdateSocket& operator=(const bxUpdateSocket&) = delete;

    // Sends one datagram to `host` (a dotted address or "255.255.255.255")
    // at port 6464. True when the socket reports no error; a failure is
    // written to the debug log and not retried.
    virtual bool Send(const void* data, size_t length, const wxString& host);

    // Reads one datagram of at most `capacity` bytes; returns its length (0
    // when nothing could be read) and, if asked, its source address in host
    // order. A longer datagram is cut to `capacity` bytes.
    size_t Receive(void* buffer, size_t capacity, uint32_t* source);

    // Validates one received datagram and dispatches it by opcode. A
    // datagram shorter than 8 bytes, with a wrong magic or a non-zero
    // reserved field, or with an opcode the program does not understand is
    // dropped.
    void OnDatagram(const uint8_t* data, size_t length, uint32_t source);

    // One step of the state machine, run by every timer tick: while the
    // countdown is above 0 it is only counted down, else the current
    // state's action runs.
    void Tick();

    // Rebuilds the address, mask and broadcast lists from the adapters;
    // true when any of them changed.
    bool RefreshInterfaces();

    // Recreates the socket bound to `localAddress` (host order) and makes
    // `broadcastAddress` the only broadcast address until the next
    // RefreshInterfaces.
    void Rebind(uint32_t localAddress, uint32_t broadcastAddress);

    // Shows the boxes and dialogs that the exchanges raised, in order (the
    // event loop does so by itself once the socket handler or the tick has
    // returned; tests call it where the event loop would).
    void ShowQueuedPrompts() { m_Prompts.ShowPending(); }
    const bxPromptQueue& GetPromptQueue() const { return m_Prompts; }

    // The state; while one device at a time is updated, the state of its
    // transfer.
    bxTransferState GetState() const;
    // The status line's text for the current state.
    wxString GetStatusText() const;
    // True from the start of a firmware update run to its end: the
    // device list should not be emptied meanwhile (the device being
    // updated would go; the run then finishes that device and stops).
    bool IsTransferRunning() const { return m_State >= ST_NEXT_DEVICE && m_State <= ST_DISCONNECTING; }

    // --- Discovery ---

    // Ten rounds of info requests, one per tick, to 255.255.255.255 and to
    // every broadcast address. Only when idle.
    void StartScan(int rounds = SCAN_ROUNDS);
    // The first device in the pool with this address, or null.
    bxUpdateDevice* FindDevice(uint32_t address) const;
    // Creates or refreshes the device that sent an info reply and lets the
    // device list redraw it. While an updated device is awaited only its
    // firmware text is refreshed.
    void ApplyInfoReply(uint32_t source, const bxInfoReply& reply);

    // --- Firmware update ---

    // Asks for an image file, loads and recognises it (plain or scrambled)
    // and starts updating the selected devices one after the other. Only
    // when idle; false when no update started.
    bool OpenFirmwareAndStart();
    // Loads the image file and starts updating the selected devices one after
    // the other, without asking for the file. Only when idle; false (having
    // told the user why) when no update started.
    bool StartUpdate(const wxString& path);
    // After a failure the run goes on with the next selected device instead
    // of ending there. Off by default, as in the window.
    void SetKeepGoing(bool keepGoing) { m_KeepGoing = keepGoing; }
    // How many devices are updated at once (1 to 64): with 1, one after the
    // other with a message for each failure, exactly as ever; with more,
    // the next device starts while others are still being written, a
    // failure stops only the starting of new devices, and one summary ends
    // the run. Takes effect with the next run.
    void SetParallelTransfers(int count);
    int GetParallelTransfers() const { return m_Parallel; }
    // Follows the update runs (not owned; null: none).
    void SetUpdateListener(bxUpdateListener* listener) { m_Listener = listener; }
    // The firmware text the devices should report after their update (empty:
    // none). A device that already reports it is left as it is (current);
    // one that reports another after its update has failed (mismatch).
    void SetExpectedFirmware(const wxString& firmware) { m_ExpectedFirmware = firmware; }
    const wxString& GetExpectedFirmware() const { return m_ExpectedFirmware; }
    // Where every device's update record goes when its result is known (not
    // owned; null: nowhere).
    void SetJournal(bxUpdateJournal* journal) { m_Journal = journal; }
    // The image loaded last: file name, size, CRC-32.
    const bxUpdateImage& GetImageInfo() const { return m_ImageInfo; }
    // "fw.dfu (1000 bytes, platform 0x0102, CRC-32 A34BB09F)"
    wxString DescribeImage() const;
    // How many devices an update would take now.
    size_t CountSelectedDevices() const { return SelectedDevices().size(); }
    // Ends a running update at once: the device being updated is left as it
    // is (interrupted), the devices after it are not tried. No message.
    void AbortUpdate();
    // What became of the devices of the current or last run, in pool order.
    std::vector<bxUpdateRecord> GetRunResults() const;
    const wxString& GetFirmwarePath() const { return m_FirmwarePath; }
    // The file the next firmware dialog proposes.
    void SetFirmwarePath(const wxString& path) { m_FirmwarePath = path; }
    // The image as loaded (plain), and its size.
    const uint8_t* GetImage() const { return m_ImageBuffer.get(); }
    uint32_t GetImageSize() const { return m_ImageSize; }
    // The device being updated (the first, when several are), or null.
    bxUpdateDevice* GetCurrentDevice() const;
    uint32_t GetCurrentDeviceAddress() const;
    // How many devices are being updated right now.
    int GetRunningTransfers() const;
    // Tests shorten the wait for an updated device.
    void SetSettingsWaitLimit(int32_t milliseconds) { m_SettingsWaitLimit = milliseconds; }

    // --- Configuration commands ---

    // Makes each selected device identify itself for `duration`
    // milliseconds. Only when idle.
    void Identify(uint16_t duration);
    // Gives the selected devices, in pool order, consecutive addresses from
    // `address` (all 0: dynamic addressing). Only when idle; true when sent.
    bool SetIPConfig(uint32_t address, uint32_t mask, uint32_t gateway);
    // Sends the device its new MAC address and serial number and waits for
    // its answer. Refused (false) while a firmware update runs.
    bool SetMacAndSerial(bxUpdateDevice* device, const uint8_t mac[6], uint16_t serial);
    // Asks the device at `address` for a picture of its display; the answer
    // is offered to be saved as a BMP file.
    void RequestScreenshot(uint32_t address);
    // Set IP and Identify name their targets by serial number and platform:
    // when a selected device shares both with another listed device, a
    // static configuration would reach both. Returns the text that refuses
    // Set IP then, else the empty text.
    wxString DescribeSharedIdentity() const;

    // The usable interfaces, parallel lists in adapter order (host order).
    const std::vector<uint32_t>& GetInterfaceAddresses() const { return m_Interfaces.addresses; }
    const std::vector<uint32_t>& GetInterfaceMasks() const { return m_Interfaces.masks; }
    const std::vector<uint32_t>& GetBroadcastAddresses() const { return m_Interfaces.broadcasts; }

    // True when the socket exists and was created without error.
    bool HasSocket() const;
    bool IsTimerRunning() const { return m_Timer.IsRunning(); }
    bool HasImageBuffer() const { return m_ImageBuffer != nullptr; }

    // The timer runs from construction to destruction; tests stop it to
    // drive the state machine themselves through Tick().
    void StopTimer() { m_Timer.Stop(); }

    // Stops listening to every device it created and forgets them, the
    // device being updated included. An owner that is about to take the
    // devices' listeners away or delete the devices without notice calls
    // this first: the endpoint cannot hear of their end otherwise.
    void ForgetDevices();

    // The pool that holds the devices: the application pool unless another
    // one was given.
    bxPool* GetPool() const;
    void SetPool(bxPool* pool) { m_Pool = pool; }

protected:
    void SetState(bxTransferState state) { m_State = state; }
    // Tests give the endpoint interfaces without touching the adapters.
    void SetInterfaces(const bxInterfaceLists& interfaces) { m_Interfaces = interfaces; }

    // A message box without parent, through the installed user interface,
    // at once: only where no exchange is being handled (construction, the
    // user's own commands).
    int ShowMessage(const wxString& message, const wxString& caption, long style) const;
    // A message box with the caption "Message", shown once the current
    // exchange step has returned (see bxPromptQueue).
    void Tell(const wxString& message);

    // What the received datagrams lead to; the device discovery, the
    // firmware transfer and the configuration commands act on them.
    virtual void HandleInfoReply(const bxReceivedDatagram& datagram);
    virtual void HandleConnectAck(const bxReceivedDatagram& datagram);
    virtual void HandleFinishAck(const bxReceivedDatagram& datagram);
    virtual void HandleMacSerialSucceeded(const bxReceivedDatagram& datagram);
    virtual void HandleMacSerialFailed(const bxReceivedDatagram& datagram);
    virtual void HandleEraseAck(const bxReceivedDatagram& datagram);
    virtual void HandleWriteAck(const bxReceivedDatagram& datagram);
    virtual void SaveScreenshot(const bxReceivedDatagram& datagram);

    // bxDeviceTransfer::Host: a clock that only moves forward (tests give
    // the endpoint one that moves with their ticks).
    double SteadyMilliseconds() const override;

private:
    void OnSocketEvent(wxSocketEvent& event);
    void OnTimer(wxTimerEvent& event);
    // A device that lists the endpoint as listener is going away.
    void OnDeviceDestroyed(wxCommandEvent& event);

    // Hands a valid datagram to its handler by opcode.
    void Dispatch(const bxReceivedDatagram& datagram);
    // The action of the current state once the countdown has run out.
    void RunStateAction();
    void RunScanRound();
    void WaitForMacSerialAnswer();
    // True (once) for the answer of the device asked for a MAC/serial change.
    bool AcceptMacSerialAnswer(const bxReceivedDatagram& datagram);
    // Ends what runs (the MAC/serial wait, a run of one device at a time):
    // idle, then the message.
    void Fail(const wxString& message);
    // Counts the open MAC/serial and screenshot requests' ages up, and
    // reports a screenshot that did not come.
    void AgeOpenRequests();

    // --- The update run (UpdateSocketTransfer.cpp) ---
    struct RunEntry;
    struct Slot;
    // bxDeviceTransfer::Host
    bool SendTo(const void* data, size_t length, const wxString& host) override;
    // Begins the record of a run over the selected devices.
    void BeginRun();
    // One tick of every transfer; a free place starts the next device once
    // its countdown has run out.
    void RunTick();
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
    // The run is over when nothing runs and nothing may start: idle, the
    // messages, the listener.
    void EndRunIfDone();
    void EndRun();
    // Closes the run's record and tells the listener.
    void FinishRun();
    // The transfer a reply from this address belongs to, or null.
    Slot* SlotFor(uint32_t address);
    // The transfer an info reply belongs to: by address while it checks the
    // platform, or the one awaiting the report of the device that sent it
    // (by MAC address, see bxDeviceTransfer::IsFromDevice).
    Slot* SlotForInfoReply(const bxReceivedDatagram& reply);
    // Tells the listener what a tick or a datagram changed.
    struct Snapshot;
    std::vector<Snapshot> TakeSnapshot() const;
    void ReportChanges(const std::vector<Snapshot>& before);
    // The device's record is complete: its times, the journal, the listener.
    void RecordEnded(RunEntry& entry);
    // One box naming every device whose finish was never acknowledged but
    // which reported afterwards, that already ran the expected firmware, or
    // that reports another firmware after its update.
    void ReportRunNotes();
    // One box with the outcome of every device, after a run of several at once.
    void ReportRunSummary();
    bool IsOneAtATime() const { return m_RunParallel <= 1; }

    // Reads an image file into the buffer; false (having told the user
    // where the toolkit does not) when it cannot be used.
    bool LoadImage(const wxString& path);
    // Starts the run over the selected devices with the image loaded.
    void BeginLoadedRun();
    // The selected devices of the pool, in pool order.
    std::vector<bxUpdateDevice*> SelectedDevices() const;
    // Every device of the pool, in pool order.
    std::vector<const bxUpdateDevice*> ListedDevices() const;
    // ApplyInfoReply that takes only the firmware text, as for a device that
    // comes back from its update.
    void ApplyReportedFirmware(uint32_t source, const bxInfoReply& reply);
    void ShowReportedFirmware(bxUpdateDevice& device, const bxInfoReply& reply);
    void ApplyInfoReply(uint32_t source, const bxInfoReply& reply, bool firmwareOnly);
    // True for a reply with another MAC address than the listed device's
    // when that device answered in the same scan: a second device answers
    // from its address. The user is told once; the row stays the first one's.
    bool IsSecondDevice(bxUpdateDevice& device, const wxString& mac);
    // Sends to 255.255.255.255 and then to every broadcast address, each
    // `times` times.
    void SendToAllBroadcasts(const bxProtocol::Datagram& datagram, int times);
    bool SendDatagram(const bxProtocol::Datagram& datagram, const wxString& host);

    // A new socket on `local` with no-wait, address reuse and broadcast;
    // its events come here. Not when another socket holds the port on that
    // address already: with address reuse both would bind, and the unicast
    // replies of the devices would go to only one of them.
    void CreateSocket(const wxIPV4address& local);
    // True when binding `local` without address reuse fails because the
    // address is in use (per platform).
    static bool IsPortHeld(const wxIPV4address& local);
    void DestroySocket();
    // The socket's input notifications lead to ReadOneDatagram.
    void RouteSocketEvents();
    // Reads one datagram and hands it to OnDatagram.
    void ReadOneDatagram();

    // --- The socket's input and output, per platform (UpdateSocketPosix.cpp,
    // UpdateSocketWindows.cpp). The toolkit's socket events cost a round of
    // the event loop and a new watch on the socket for every datagram; where
    // the event loop can watch the socket itself, it does so once, and the
    // bytes go through the socket's handle directly. ---
    class InputWatch;
    void StartInputNotification();
    void StopInputNotification();
    wxSocketError SendBytes(const void* data, size_t length, const wxString& host);
    size_t ReceiveBytes(void* buffer, size_t capacity, uint32_t* source);
    // The toolkit's own way, used where the platform has no other.
    void RouteToolkitSocketEvents();
    wxSocketError SendThroughToolkit(const void* data, size_t length, const wxString& host);
    size_t ReceiveThroughToolkit(void* buffer, size_t capacity, uint32_t* source);
    // Sets a SOL_SOCKET option to 1; tells the user `failureMessage` if
    // the socket refuses it.
    void EnableSocketOption(int option, const wxString& failureMessage);
    // Asks for a receive buffer that holds the answers of a thousand
    // devices to one scan round.
    void EnlargeReceiveBuffer();
    // Starts the timer and allocates the image buffer: the endpoint is at
    // work from then on.
    void StartWorking();

    wxWindow* m_Owner;        // parent of the endpoint's file dialogs
    int32_t m_Value;          // given at construction, not used
    wxTimer m_Timer;
    wxDatagramSocket* m_Socket = nullptr;
    InputWatch* m_InputWatch = nullptr;  // owned; null while the toolkit's socket events are used
    bxTransferState m_State = ST_IDLE;
    int32_t m_Countdown = 0;  // ticks to wait before the state acts again
    int32_t m_Retries = 0;    // attempts left in the current state
    wxString m_FirmwarePath;  // the image file chosen last
    std::unique_ptr<uint8_t[]> m_ImageBuffer;
    uint32_t m_ImageSize = 0;
    uint8_t m_EraseWord[4] = {};
    bool m_NotSuitableShown = false;
    bxInterfaceLists m_Interfaces;
    bxPool* m_Pool = nullptr;  // null: the application pool

    // What the end of a run of one device at a time names: unconfirmed
    // updates, devices already current, devices reporting another firmware.
    std::vector<wxString> m_RunNotes;
    wxString m_ExpectedFirmware;             // empty: none expected
    bxUpdateJournal* m_Journal = nullptr;    // not owned
    bxUpdateImage m_ImageInfo;               // the image loaded last
    bool m_UnknownAddressShown = false;  // a device without address was skipped in this run
    int32_t m_SettingsWaitLimit = SETTINGS_WAIT_LIMIT;
    // The devices the endpoint created and listens to, until they go.
    std::unordered_set<bxObjectWithReference*> m_Devices;
    // An outstanding MAC/serial command and the ticks since it was sent:
    // its first answer counts.
    bool m_MacSerialPending = false;
    int32_t m_MacSerialAge = 0;
    // Open screenshot requests, oldest first: an answer closes the oldest.
    struct ScreenshotRequest {
        int32_t age = 0;        // ticks since it was sent
        bool reported = false;  // told the user that it did not come
    };
    std::deque<ScreenshotRequest> m_ScreenshotRequests;
    // The update run: every device selected at its start (and any selected
    // during it), what became of each, and the transfers that run.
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
        bxTransferState state;
        uint32_t offset;
    };
    std::vector<RunEntry> m_Run;
    std::vector<Slot> m_Slots;
    bool m_RunActive = false;
    bool m_StartsStopped = false;  // a failure ended the starting of new devices
    int m_Parallel = 1;            // as set; a run keeps the value it began with
    int m_RunParallel = 1;
    bool m_KeepGoing = false;
    bxUpdateListener* m_Listener = nullptr;
    bxPromptQueue m_Prompts;

    wxDECLARE_EVENT_TABLE();
};
