// The program's one endpoint of the device update protocol: a UDP socket on
// port 6464 with broadcast and address reuse, a 100 ms timer that drives the
// one state machine carrying scanning, the firmware transfer and the
// MAC/serial wait, the 1 MiB image buffer, and the lists of the usable local
// interfaces.
//
// Seams: the timer only calls Tick(); the socket handler reads one datagram
// and hands it to OnDatagram(), which validates and dispatches; Send() is the
// single way out and can be overridden. Tests call the three directly.
#pragma once

#include "common/InterfaceLists.h"
#include "common/ReceivedDatagram.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class bxPool;
class bxUpdateDevice;
class wxDatagramSocket;
class wxIPV4address;
class wxSocketEvent;
class wxWindow;

// States of the endpoint's state machine. The value 11 is not used.
enum bxTransferState : int32_t {
    ST_IDLE = 0,
    ST_SCANNING = 1,
    ST_NEXT_DEVICE = 2,
    ST_CHECK_PLATFORM = 3,
    ST_CONNECTING = 4,
    ST_CONNECTED = 5,
    ST_ERASING = 6,
    ST_WRITING = 7,
    ST_FINISHED = 8,
    ST_WAITING_FOR_SETTINGS = 9,
    ST_DISCONNECTING = 10,
    ST_SETTING_MAC = 12,
};

class bxUpdateSocket : public wxEvtHandler {
public:
    enum { ID_SOCKET = 6000, ID_TIMER = 6001 };
    static constexpr int TIMER_INTERVAL = 100;  // milliseconds
    static constexpr size_t IMAGE_BUFFER_SIZE = 1048576;

    // Binds port 6464 on all local addresses and starts the timer. When the
    // socket cannot be created the user is told so, and the endpoint stays
    // without timer and image buffer: nothing will ever be received.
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
    // order.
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

    bxTransferState GetState() const { return m_State; }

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

    // The pool that holds the devices: the application pool unless another
    // one was given.
    bxPool* GetPool() const;
    void SetPool(bxPool* pool) { m_Pool = pool; }

protected:
    void SetState(bxTransferState state) { m_State = state; }

    // A message box without parent, through the installed user interface.
    int ShowMessage(const wxString& message, const wxString& caption, long style) const;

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

private:
    void OnSocketEvent(wxSocketEvent& event);
    void OnTimer(wxTimerEvent& event);

    // The action of the current state once the countdown has run out.
    void RunStateAction();

    // A new socket on `local` with no-wait, address reuse and broadcast;
    // its events come here.
    void CreateSocket(const wxIPV4address& local);
    void DestroySocket();
    void RouteSocketEvents();
    // Sets a SOL_SOCKET option to 1; tells the user `failureMessage` if
    // the socket refuses it.
    void EnableSocketOption(int option, const wxString& failureMessage);
    // Starts the timer and allocates the image buffer: the endpoint is at
    // work from then on.
    void StartWorking();

    wxWindow* m_Owner;        // parent of the endpoint's file dialogs
    int32_t m_Value;          // given at construction, not used
    wxTimer m_Timer;
    wxDatagramSocket* m_Socket = nullptr;
    bxTransferState m_State = ST_IDLE;
    int32_t m_Countdown = 0;  // ticks to wait before the state acts again
    int32_t m_Elapsed = 0;    // milliseconds counted in the settings wait
    int32_t m_Retries = 0;    // attempts left in the current state
    wxString m_FirmwarePath;  // the image file chosen last
    std::unique_ptr<uint8_t[]> m_ImageBuffer;
    uint32_t m_ImageSize = 0;
    uint32_t m_WriteOffset = 0;
    uint8_t m_EraseWord[4] = {};
    uint32_t m_CurrentDeviceAddress = 0;  // host order
    bool m_NotSuitableShown = false;
    bxUpdateDevice* m_CurrentDevice = nullptr;  // not owned
    bxInterfaceLists m_Interfaces;
    bxPool* m_Pool = nullptr;  // null: the application pool

    wxDECLARE_EVENT_TABLE();
};
