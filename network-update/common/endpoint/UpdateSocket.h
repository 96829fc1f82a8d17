// The program's one endpoint of the device update protocol: a UDP socket on
// port 6464 with broadcast and address reuse, a 100 ms timer that drives the
// one state machine, the usable local interfaces, and its parts:
//   - discovery (bxDiscovery): scans and the device records;
//   - the update run (bxUpdateRun) with one transfer per device;
//   - the one-shot device commands (bxDeviceCommands).
// The endpoint reads each datagram, checks it and hands it by opcode to the
// part that awaits it; each tick goes to the part whose activity runs.
//
// Seams: the timer only calls Tick(); the socket handler reads one datagram
// and hands it to OnDatagram(); Send() is the single way out and can be
// overridden. Tests call the three directly.
//
// The endpoint asks, the front end answers: neither Tick() nor OnDatagram()
// ever opens a box. What they have to tell or ask the user goes into the
// prompt queue, shown once they have returned through the user interface
// service that the front end installed (bxUserInterface); what the user
// should see of a run, a MAC/serial answer or a display picture goes to the
// endpoint's listener.
#pragma once

#include "common/endpoint/DeviceCommands.h"
#include "common/endpoint/Discovery.h"
#include "common/endpoint/EndpointContext.h"
#include "common/endpoint/EndpointListener.h"
#include "common/endpoint/InterfaceLists.h"
#include "common/endpoint/PromptQueue.h"
#include "common/endpoint/UpdateRun.h"
#include "common/protocol/ReceivedDatagram.h"

#include <wx/event.h>
#include <wx/socket.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <cstddef>
#include <cstdint>

class bxObjectWithReference;
class bxPool;
class wxDatagramSocket;
class wxIPV4address;
class wxSocketEvent;

class bxUpdateSocket : public wxEvtHandler, public bxEndpointContext {
public:
    enum { ID_SOCKET = 6000, ID_TIMER = 6001 };
    static constexpr int TIMER_INTERVAL = 100;  // milliseconds
    static constexpr int READS_PER_WAKE = 64;   // datagrams read in one round of the event loop, at most
    static constexpr int READ_BATCH_MS = 5;     // and for no longer than this
    static constexpr int32_t RECEIVE_BUFFER_SIZE = 2 * 1048576;

    // Binds port 6464 on all local addresses and starts the timer. When the
    // socket cannot be created, or another program holds the port already,
    // the user is told so, and the endpoint stays without timer: nothing
    // will ever be received.
    bxUpdateSocket();
    ~bxUpdateSocket() override;

    bxUpdateSocket(const bxUpdateSocket&) = delete;
    bxUpdateSocket& operator=(const bxUpdateSocket&) = delete;

    // Sends one datagram to `host` (a dotted address or "255.255.255.255")
    // at port 6464. True when the socket reports no error; a failure is
    // written to the debug log and not retried.
    bool Send(const void* data, size_t length, const wxString& host) override;
    using bxEndpointContext::Send;

    // Reads one datagram of at most `capacity` bytes; returns its length (0
    // when nothing could be read) and, if asked, its source address in host
    // order. A longer datagram is cut to `capacity` bytes.
    size_t Receive(void* buffer, size_t capacity, uint32_t* source);

    // Validates one received datagram and hands it to its part by opcode. A
    // datagram shorter than 8 bytes, with a wrong magic or a non-zero
    // reserved field, or with an opcode the program does not understand is
    // dropped.
    void OnDatagram(const uint8_t* data, size_t length, uint32_t source);

    // One step of the state machine, run by every timer tick: while the
    // countdown is above 0 it is only counted down, else the current
    // activity's action runs (a scan round, the run's transfers, the
    // MAC/serial wait).
    void Tick();

    // Starts updating the selected devices with `image` at the next tick
    // (see bxUpdateRun::Start). Only when idle; false when no update started.
    bool StartUpdate(const bxFirmwareImage& image);

    // --- The parts ---
    bxDiscovery& Discovery() { return m_Discovery; }
    const bxDiscovery& Discovery() const { return m_Discovery; }
    bxUpdateRun& Updates() { return m_Run; }
    const bxUpdateRun& Updates() const { return m_Run; }
    bxDeviceCommands& Commands() { return m_Commands; }
    const bxDeviceCommands& Commands() const { return m_Commands; }

    // The state; while one device at a time is updated, the state of its
    // transfer.
    bxEndpointState GetState() const { return m_Run.GetState(); }
    // True from the start of a firmware update run to its end: the device
    // list should not be emptied meanwhile (the device being updated would
    // go; the run then finishes that device and stops).
    bool IsUpdating() const { return m_Machine.IsUpdating(); }

    // --- Interfaces ---
    // Rebuilds the address, mask and broadcast lists from the adapters;
    // true when any of them changed.
    bool RefreshInterfaces();
    // Recreates the socket bound to `localAddress` (host order) and makes
    // `broadcastAddress` the only broadcast address until the next
    // RefreshInterfaces.
    void Rebind(uint32_t localAddress, uint32_t broadcastAddress);
    // The usable interfaces, in adapter order (host order).
    const bxInterfaceLists& GetInterfaces() const override { return m_Interfaces; }

    // --- Prompts and listener ---
    // Shows the boxes and dialogs that the exchanges raised, in order (the
    // event loop does so by itself once the socket handler or the tick has
    // returned; tests call it where the event loop would).
    void ShowQueuedPrompts() { m_Prompts.ShowPending(); }
    const bxPromptQueue& GetPromptQueue() const { return m_Prompts; }
    bxPromptQueue& GetPrompts() override { return m_Prompts; }
    // A message box with the caption "Message", shown once the current
    // exchange step has returned.
    void Tell(const wxString& message) override;
    // Follows the endpoint (not owned; null: none).
    void SetListener(bxEndpointListener* listener) { m_Listener = listener; }
    bxEndpointListener* GetListener() const override { return m_Listener; }

    // --- The devices ---
    // The pool that holds the devices (not owned; null: none).
    bxPool* GetPool() const override { return m_Pool; }
    void SetPool(bxPool* pool) { m_Pool = pool; }
    // Stops listening to every device it created and forgets them, the
    // device being updated included. An owner that is about to take the
    // devices' listeners away or delete the devices without notice calls
    // this first: the endpoint cannot hear of their end otherwise.
    void ForgetDevices();

    // True when the socket exists and was created without error.
    bool HasSocket() const;
    bool IsTimerRunning() const { return m_Timer.IsRunning(); }
    // The timer runs from construction to destruction; tests stop it to
    // drive the state machine themselves through Tick().
    void StopTimer() { m_Timer.Stop(); }

protected:
    void SetState(bxEndpointState state) { m_Machine.state = state; }
    // Tests give the endpoint interfaces without touching the adapters.
    void SetInterfaces(const bxInterfaceLists& interfaces) { m_Interfaces = interfaces; }
    // A clock that only moves forward (tests give the endpoint one that moves
    // with their ticks).
    double SteadyMilliseconds() const override;

    // What the received datagrams lead to, by opcode; tests replace them to
    // see the dispatch.
    virtual void HandleInfoReply(const bxReceivedDatagram& datagram);
    virtual void HandleConnectAck(const bxReceivedDatagram& datagram);
    virtual void HandleFinishAck(const bxReceivedDatagram& datagram);
    virtual void HandleMacSerialSucceeded(const bxReceivedDatagram& datagram);
    virtual void HandleMacSerialFailed(const bxReceivedDatagram& datagram);
    virtual void HandleEraseAck(const bxReceivedDatagram& datagram);
    virtual void HandleWriteAck(const bxReceivedDatagram& datagram);
    virtual void HandleScreenshot(const bxReceivedDatagram& datagram);

private:
    // The handler of each opcode that the program awaits.
    struct DispatchEntry {
        uint16_t opcode;
        void (bxUpdateSocket::*handler)(const bxReceivedDatagram&);
    };
    static const DispatchEntry* FindRoute(uint16_t opcode);

    // bxEndpointContext
    void SendToAllBroadcasts(const bxProtocol::Datagram& datagram, int times) override;
    bxEndpointMachine& GetMachine() override { return m_Machine; }

    void OnSocketEvent(wxSocketEvent& event);
    void OnTimer(wxTimerEvent& event);
    // A device that lists the endpoint as listener is going away.
    void OnDeviceDestroyed(wxCommandEvent& event);
    // The action of the current activity once the countdown has run out.
    void RunStateAction();
    // A box without parent, through the installed user interface, at once:
    // only where no exchange is being handled (construction, rebinding).
    void ShowMessage(const wxString& message) const;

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
    // What waits, up to a bounded number so that timers and the window get
    // their turn: one round of the event loop per datagram made a scan of
    // thousands queue up in the receive buffer until it overflowed.
    void ReadWaitingDatagrams();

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
    // Starts the timer: the endpoint is at work from then on.
    void StartWorking();

    wxTimer m_Timer;
    wxDatagramSocket* m_Socket = nullptr;
    InputWatch* m_InputWatch = nullptr;  // owned; null while the toolkit's socket events are used
    bxEndpointMachine m_Machine;
    bxInterfaceLists m_Interfaces;
    bxPool* m_Pool = nullptr;
    bxEndpointListener* m_Listener = nullptr;
    bxPromptQueue m_Prompts;
    bxDiscovery m_Discovery;
    bxUpdateRun m_Run;
    bxDeviceCommands m_Commands;

    wxDECLARE_EVENT_TABLE();
};
