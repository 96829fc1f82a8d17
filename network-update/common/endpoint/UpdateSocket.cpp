/*
 * Runs the network side of the firmware update endpoint: one UDP socket and one repeating timer
 * drive discovery, the update run and the single commands. Incoming datagrams pass a header check
 * and are then dispatched by opcode to the part that awaits them. The timer tick ages open
 * requests and then serves either the running update or the action of the current state. The state
 * in m_Machine, which the parts share, decides both what a tick does and who receives an info
 * reply. A socket has to exist before its options, its event routing and the timer are set up.
 */
#include "common/endpoint/UpdateSocket.h"

#include "Network/AdapterSource.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/endpoint/UserInterface.h"
#include "common/protocol/InfoReply.h"
#include "common/protocol/UpdateProtocol.h"

#include "Object/ObjectWithReference.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/socket.h>

#include <chrono>

#ifdef __WINDOWS__
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

// wxSOCKET_NOWAIT keeps reads and sends from blocking, which matters because they run inside event
// and timer handlers.
constexpr wxSocketFlags SOCKET_FLAGS = wxSOCKET_NOWAIT | wxSOCKET_REUSEADDR | wxSOCKET_BROADCAST;
constexpr int ADAPTER_CAPACITY = 10;
const char* const GLOBAL_BROADCAST = "255.255.255.255";

}  // namespace

// The ids tie the events to their sources: the timer is constructed with ID_TIMER, and
// RouteToolkitSocketEvents gives the socket ID_SOCKET.
wxBEGIN_EVENT_TABLE(bxUpdateSocket, wxEvtHandler)
    EVT_SOCKET(bxUpdateSocket::ID_SOCKET, bxUpdateSocket::OnSocketEvent)
    EVT_TIMER(bxUpdateSocket::ID_TIMER, bxUpdateSocket::OnTimer)
wxEND_EVENT_TABLE()

bxUpdateSocket::bxUpdateSocket()
    : m_Timer(this, ID_TIMER),
      m_Discovery(*this, *this),
      m_Run(*this, m_Discovery),
      m_Commands(*this, m_Discovery)
{
    Bind(bxEVT_OBJECT_DESTROYED, &bxUpdateSocket::OnDeviceDestroyed, this);
    RefreshInterfaces();

    wxIPV4address local;
    local.AnyAddress();
    local.Service(bxProtocol::PORT);
    // With the port already held no socket is created at all, so the HasSocket() test below covers
    // both a held port and a socket that failed to open.
    if (!IsPortHeld(local))
        CreateSocket(local);
    if (!HasSocket()) {
        ShowMessage(_("Error initializing the Firmware Update Socket.\n"
                      "There might be another Pellmora or Drossel application running.\n"
                      "Another solution might be to switch of your Firewall and restart your computer."));
        // The endpoint stays alive without socket or timer; a later successful Rebind brings both.
        return;
    }
    EnableSocketOption(SO_BROADCAST, _("ip broadcast failed"));
    EnableSocketOption(SO_REUSEADDR, _("ip reuse failed"));
    RouteSocketEvents();
    StartWorking();
}

bxUpdateSocket::~bxUpdateSocket()
{
    // The timer stops first, so that no tick can run while the socket is being taken down.
    m_Timer.Stop();
    DestroySocket();
    // The devices outlive the endpoint in the pool: they must not call it.
    ForgetDevices();
}

void bxUpdateSocket::ForgetDevices()
{
    m_Discovery.ForgetDevices();
    m_Run.ForgetDevices();
}

void bxUpdateSocket::OnDeviceDestroyed(wxCommandEvent& event)
{
    // Only the base part of the device is left at this point.
    auto* device = static_cast<bxObjectWithReference*>(event.GetEventObject());
    m_Discovery.ForgetDevice(device);
    m_Run.ForgetDevice(device);
}

bool bxUpdateSocket::HasSocket() const { return m_Socket && m_Socket->IsOk(); }

bool bxUpdateSocket::Send(const void* data, size_t length, const wxString& host)
{
    // A missing socket is turned into an error code, so it takes the same path as a failed send: a
    // debug log line and false.
    const wxSocketError error = HasSocket() ? SendBytes(data, length, host) : wxSOCKET_INVSOCK;
    if (error != wxSOCKET_NOERROR) {
        wxLogDebug("Write Datagram Socket Failed.<%d>", static_cast<int>(error));
        return false;
    }
    return true;
}

void bxUpdateSocket::SendToAllBroadcasts(const bxProtocol::Datagram& datagram, int times)
{
    // The global broadcast goes out first, then each interface's own. With times = 2 and three
    // interface broadcasts that makes 2 + 3 * 2 = 8 datagrams. A failed send does not stop the
    // others.
    for (int i = 0; i < times; ++i)
        Send(datagram, GLOBAL_BROADCAST);
    for (uint32_t broadcast : m_Interfaces.broadcasts) {
        const wxString host = bxProtocol::FormatAddress(broadcast);
        for (int i = 0; i < times; ++i)
            Send(datagram, host);
    }
}

size_t bxUpdateSocket::Receive(void* buffer, size_t capacity, uint32_t* source)
{
    return HasSocket() ? ReceiveBytes(buffer, capacity, source) : 0;
}

wxSocketError bxUpdateSocket::SendThroughToolkit(const void* data, size_t length, const wxString& host)
{
    wxIPV4address destination;
    // A host that cannot be turned into an address ends here, before anything is sent.
    if (!destination.Hostname(host) || !destination.Service(bxProtocol::PORT))
        return wxSOCKET_INVADDR;
    m_Socket->SendTo(destination, data, static_cast<wxUint32>(length));
    return m_Socket->LastError();
}

size_t bxUpdateSocket::ReceiveThroughToolkit(void* buffer, size_t capacity, uint32_t* source)
{
    wxIPV4address from;
    m_Socket->RecvFrom(from, buffer, static_cast<wxUint32>(capacity));
    // On an error `source` is left untouched, so callers set it beforehand.
    if (m_Socket->Error())
        return 0;
    if (source)
        *source = bxProtocol::ParseAddress(from.IPAddress());
    return m_Socket->LastCount();
}

void bxUpdateSocket::OnSocketEvent(wxSocketEvent& event)
{
    if (event.GetSocketEvent() == wxSOCKET_INPUT)
        ReadOneDatagram();
}

void bxUpdateSocket::ReadOneDatagram()
{
    uint8_t buffer[bxProtocol::MAX_DATAGRAM_SIZE];
    uint32_t source = 0;
    const size_t length = Receive(buffer, sizeof buffer, &source);
    OnDatagram(buffer, length, source);
}

void bxUpdateSocket::ReadWaitingDatagrams()
{
    // Bounded in time as well: where each datagram costs much (a long list
    // to update, a slow machine) the tick must not wait for a whole batch.
    using namespace std::chrono;
    const steady_clock::time_point until = steady_clock::now() + milliseconds(READ_BATCH_MS);
    uint8_t buffer[bxProtocol::MAX_DATAGRAM_SIZE];
    // The read == 0 test lets the first read happen even when the time is already up, so each call
    // makes progress. HasSocket() is asked again on every round because handling a datagram may
    // have changed the socket.
    for (int read = 0; read < READS_PER_WAKE && HasSocket() && (read == 0 || steady_clock::now() < until); ++read) {
        uint32_t source = 0;
        const size_t length = Receive(buffer, sizeof buffer, &source);
        if (length == 0)
            break;  // nothing more (an empty datagram carries nothing either)
        OnDatagram(buffer, length, source);
    }
}

// --- Dispatch ---

const bxUpdateSocket::DispatchEntry* bxUpdateSocket::FindRoute(uint16_t opcode)
{
    // The replies the program awaits; its own requests, heard back through
    // the broadcast, and anything unknown have no entry and are dropped.
    using namespace bxProtocol;
    // Erase and write acknowledgements each come under two opcodes that share one handler. The
    // table is static, so the entry returned stays valid after the call.
    static const DispatchEntry table[] = {
        {OP_INFO_REPLY, &bxUpdateSocket::HandleInfoReply},
        {OP_CONNECT_ACK, &bxUpdateSocket::HandleConnectAck},
        {OP_FINISH_ACK, &bxUpdateSocket::HandleFinishAck},
        {OP_SET_MAC_SERIAL_OK, &bxUpdateSocket::HandleMacSerialSucceeded},
        {OP_SET_MAC_SERIAL_FAILED, &bxUpdateSocket::HandleMacSerialFailed},
        {OP_ERASE_ACK, &bxUpdateSocket::HandleEraseAck},
        {OP_ERASE_ACK_2, &bxUpdateSocket::HandleEraseAck},
        {OP_WRITE_ACK, &bxUpdateSocket::HandleWriteAck},
        {OP_WRITE_ACK_2, &bxUpdateSocket::HandleWriteAck},
        {OP_SCREENSHOT_REPLY, &bxUpdateSocket::HandleScreenshot},
    };
    for (const DispatchEntry& entry : table)
        if (entry.opcode == opcode)
            return &entry;
    return nullptr;
}

void bxUpdateSocket::OnDatagram(const uint8_t* data, size_t length, uint32_t source)
{
    const bxModalFreeScope modalFree;
    const bxReceivedDatagram datagram(data, length, source);
    if (!datagram.HasValidHeader())
        return;
    if (const DispatchEntry* route = FindRoute(datagram.GetOpcode()))
        (this->*route->handler)(datagram);
}

void bxUpdateSocket::HandleInfoReply(const bxReceivedDatagram& datagram)
{
    // Only while idle or scanning do info replies feed the device list; in every other state they
    // go to the run, which matches them to its transfers.
    const bxEndpointState state = m_Machine.state;
    if (state == ST_IDLE || state == ST_SCANNING)
        m_Discovery.ApplyInfoReply(datagram.GetSource(), bxInfoReply::Parse(datagram));
    else
        m_Run.OnInfoReply(datagram);
}

void bxUpdateSocket::HandleConnectAck(const bxReceivedDatagram& datagram) { m_Run.OnConnectAck(datagram); }
void bxUpdateSocket::HandleFinishAck(const bxReceivedDatagram& datagram) { m_Run.OnFinishAck(datagram); }
void bxUpdateSocket::HandleEraseAck(const bxReceivedDatagram& datagram) { m_Run.OnEraseAck(datagram); }
void bxUpdateSocket::HandleWriteAck(const bxReceivedDatagram& datagram) { m_Run.OnWriteAck(datagram); }

void bxUpdateSocket::HandleMacSerialSucceeded(const bxReceivedDatagram& datagram)
{
    m_Commands.OnMacSerialSucceeded(datagram);
}

void bxUpdateSocket::HandleMacSerialFailed(const bxReceivedDatagram& datagram)
{
    m_Commands.OnMacSerialFailed(datagram);
}

void bxUpdateSocket::HandleScreenshot(const bxReceivedDatagram& datagram) { m_Commands.OnScreenshot(datagram); }

// --- The tick ---

void bxUpdateSocket::OnTimer(wxTimerEvent&) { Tick(); }

void bxUpdateSocket::Tick()
{
    const bxModalFreeScope modalFree;
    // Comes before both early returns, so open requests also age during an update and while a
    // countdown runs.
    m_Commands.AgeOpenRequests();
    // The run keeps a countdown for each of its slots, so the shared countdown below is passed
    // over during an update.
    if (m_Machine.IsUpdating()) {
        m_Run.Tick();
        return;
    }
    // A countdown of 3 uses up three ticks, and the state's action runs on the fourth.
    if (m_Machine.countdown > 0) {
        --m_Machine.countdown;
        return;
    }
    RunStateAction();
}

void bxUpdateSocket::RunStateAction()
{
    switch (m_Machine.state) {
    case ST_SCANNING:
        m_Discovery.RunScanRound();
        break;
    case ST_SETTING_MAC:
        m_Commands.WaitForMacSerialAnswer();
        break;
    default:
        break;
    }
}

double bxUpdateSocket::SteadyMilliseconds() const
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, but its values only mean
    // something as differences.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool bxUpdateSocket::StartUpdate(const bxFirmwareImage& image) { return m_Run.Start(image); }

bool bxUpdateSocket::RefreshInterfaces()
{
    wxArrayString descriptions;
    uint32_t addresses[ADAPTER_CAPACITY];
    uint32_t masks[ADAPTER_CAPACITY];
    bxQueryAdapters(descriptions, addresses, ADAPTER_CAPACITY, masks);
    const int count = static_cast<int>(descriptions.GetCount());
    bxInterfaceLists fresh = bxInterfaceLists::FromAdapters(addresses, masks, count);
    // The comparison has to come before the move, which empties `fresh`.
    const bool changed = fresh != m_Interfaces;
    m_Interfaces = std::move(fresh);
    return changed;
}

void bxUpdateSocket::Rebind(uint32_t localAddress, uint32_t broadcastAddress)
{
    // The old socket must go first: it occupies the same port that the new one is about to take.
    DestroySocket();
    wxIPV4address local;
    local.Hostname(bxProtocol::FormatAddress(localAddress));
    local.Service(bxProtocol::PORT);
    if (!IsPortHeld(local))
        CreateSocket(local);
    // HasSocket() is tested first, so m_Socket is not dereferenced when no socket was created.
    if (!HasSocket() || m_Socket->Error())
        Tell(_("socket error"));
    if (HasSocket()) {
        RouteSocketEvents();
        // After a failed start the endpoint had no timer and no buffer; a
        // working socket now brings them, or a scan would never end.
        StartWorking();
    }
    // Replaces the whole list, so broadcasts then go only to the global address and this one,
    // until RefreshInterfaces builds the list anew. This happens even when the socket failed.
    m_Interfaces.broadcasts.assign(1, broadcastAddress);
}

void bxUpdateSocket::ShowMessage(const wxString& message) const
{
    bxGetUserInterface().ShowMessage(message, _("Message"), wxOK | wxICON_INFORMATION, nullptr);
}

void bxUpdateSocket::Tell(const wxString& message) { m_Prompts.Tell(message, _("Message"), wxOK | wxICON_INFORMATION); }

void bxUpdateSocket::CreateSocket(const wxIPV4address& local)
{
    // A socket that fails to open still stays in m_Socket, which is why HasSocket() checks IsOk()
    // as well as the pointer. Any earlier socket must have been destroyed before, since the
    // pointer is overwritten.
    m_Socket = new wxDatagramSocket(local, SOCKET_FLAGS);
    if (m_Socket->IsOk())
        EnlargeReceiveBuffer();
}

void bxUpdateSocket::DestroySocket()
{
    if (!m_Socket)
        return;
    // Notification ends while the socket still exists; afterwards the pointer is cleared, which
    // makes a second call harmless.
    StopInputNotification();
    // Destroy() closes the socket at once and deletes it when it is safe.
    m_Socket->Destroy();
    m_Socket = nullptr;
}

void bxUpdateSocket::RouteSocketEvents() { StartInputNotification(); }

void bxUpdateSocket::RouteToolkitSocketEvents()
{
    // Handler and event mask are set before Notify(true) switches the events on, so the first one
    // already finds its receiver.
    m_Socket->SetEventHandler(*this, ID_SOCKET);
    m_Socket->SetNotify(wxSOCKET_INPUT_FLAG);
    m_Socket->Notify(true);
}

void bxUpdateSocket::EnableSocketOption(int option, const wxString& failureMessage)
{
    const int32_t enabled = 1;
    // A refused option is reported but does not stop the setup; the socket stays in use without
    // it.
    if (!m_Socket->SetOption(SOL_SOCKET, option, &enabled, sizeof enabled))
        ShowMessage(failureMessage);
}

void bxUpdateSocket::EnlargeReceiveBuffer()
{
    // Hundreds of devices answer a scan at the same moment; what the buffer
    // cannot hold is lost. The system may grant less; that is no error.
    const int32_t size = RECEIVE_BUFFER_SIZE;
    m_Socket->SetOption(SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

void bxUpdateSocket::StartWorking()
{
    // Rebind calls this on a working endpoint too; starting a running timer again would restart
    // its interval.
    if (!m_Timer.IsRunning())
        m_Timer.Start(TIMER_INTERVAL, wxTIMER_CONTINUOUS);
}
