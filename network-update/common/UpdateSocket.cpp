/*
 * Owns the UDP socket and the timer, and turns datagrams and ticks into steps of the update
 * protocol. Input runs from the socket event through ReadOneDatagram and OnDatagram to Dispatch,
 * which picks a handler by opcode. Time runs from OnTimer to Tick, which drives either the running
 * transfers or the action of the current state. Changes to transfers are found by comparing a
 * snapshot taken before the step with the state after it. The constructor and Rebind share the
 * steps that create a socket and start work.
 */
#include "common/UpdateSocket.h"

#include "Network/AdapterSource.h"
#include "common/Globals.h"
#include "common/UpdateDevice.h"
#include "common/UpdateProtocol.h"
#include "common/UserInterface.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/socket.h>

#ifdef __WINDOWS__
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

constexpr wxSocketFlags SOCKET_FLAGS = wxSOCKET_NOWAIT | wxSOCKET_REUSEADDR | wxSOCKET_BROADCAST;
constexpr int ADAPTER_CAPACITY = 10;

}  // namespace

wxBEGIN_EVENT_TABLE(bxUpdateSocket, wxEvtHandler)
    EVT_SOCKET(bxUpdateSocket::ID_SOCKET, bxUpdateSocket::OnSocketEvent)
    EVT_TIMER(bxUpdateSocket::ID_TIMER, bxUpdateSocket::OnTimer)
wxEND_EVENT_TABLE()

bxUpdateSocket::bxUpdateSocket(wxWindow* owner, int32_t value)
    : m_Owner(owner), m_Value(value), m_Timer(this, ID_TIMER)
{
    Bind(bxEVT_OBJECT_DESTROYED, &bxUpdateSocket::OnDeviceDestroyed, this);
    RefreshInterfaces();

    wxIPV4address local;
    local.AnyAddress();
    local.Service(bxProtocol::PORT);
    // When the port is held, m_Socket stays null, so the HasSocket test below covers this case and
    // a failed creation alike.
    if (!IsPortHeld(local))
        CreateSocket(local);
    if (!HasSocket()) {
        ShowMessage(_("Error initializing the Firmware Update Socket.\n"
                      "There might be another Pellmora or Drossel application running.\n"
                      "Another solution might be to switch of your Firewall and restart your computer."),
                    _("Message"), wxOK | wxICON_INFORMATION);
        return;
    }
    EnableSocketOption(SO_BROADCAST, _("ip broadcast failed"));
    EnableSocketOption(SO_REUSEADDR, _("ip reuse failed"));
    RouteSocketEvents();
    StartWorking();
}

bxUpdateSocket::~bxUpdateSocket()
{
    // Ticks and socket input end first, so neither can start a step while the devices are being
    // let go.
    m_Timer.Stop();
    DestroySocket();
    // The devices outlive the endpoint in the pool: they must not call it.
    ForgetDevices();
}

void bxUpdateSocket::ForgetDevices()
{
    for (bxObjectWithReference* device : m_Devices)
        device->RemoveEventHandler(this);
    m_Devices.clear();
    for (Slot& slot : m_Slots)
        if (slot.transfer)
            slot.transfer->ForgetDevice();
    // The entries themselves stay, so the results of the run can still be read after the devices
    // are gone.
    for (RunEntry& entry : m_Run)
        entry.device = nullptr;
}

bool bxUpdateSocket::HasSocket() const { return m_Socket && m_Socket->IsOk(); }

bxPool* bxUpdateSocket::GetPool() const { return m_Pool ? m_Pool : g_Pool; }

bool bxUpdateSocket::Send(const void* data, size_t length, const wxString& host)
{
    // SendBytes is reached only with a working socket; otherwise the error is set here and takes
    // the same failure path.
    const wxSocketError error = HasSocket() ? SendBytes(data, length, host) : wxSOCKET_INVSOCK;
    if (error != wxSOCKET_NOERROR) {
        wxLogDebug("Write Datagram Socket Failed.<%d>", static_cast<int>(error));
        return false;
    }
    return true;
}

size_t bxUpdateSocket::Receive(void* buffer, size_t capacity, uint32_t* source)
{
    return HasSocket() ? ReceiveBytes(buffer, capacity, source) : 0;
}

wxSocketError bxUpdateSocket::SendThroughToolkit(const void* data, size_t length, const wxString& host)
{
    wxIPV4address destination;
    // A host that cannot be resolved is reported as an address error, and nothing is sent.
    if (!destination.Hostname(host) || !destination.Service(bxProtocol::PORT))
        return wxSOCKET_INVADDR;
    m_Socket->SendTo(destination, data, static_cast<wxUint32>(length));
    return m_Socket->LastError();
}

size_t bxUpdateSocket::ReceiveThroughToolkit(void* buffer, size_t capacity, uint32_t* source)
{
    wxIPV4address from;
    m_Socket->RecvFrom(from, buffer, static_cast<wxUint32>(capacity));
    // On an error the caller's source address is left untouched and the length is 0.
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
    // A failed read arrives here with length 0 and is dropped by the header check.
    OnDatagram(buffer, length, source);
}

void bxUpdateSocket::OnDatagram(const uint8_t* data, size_t length, uint32_t source)
{
    const bxModalFreeScope modalFree;
    const bxReceivedDatagram datagram(data, length, source);
    if (!datagram.HasValidHeader())
        return;
    // The snapshot must precede Dispatch, since the handlers change the transfers. Reporting comes
    // before EndRunIfDone so that the listener hears of the last change before the run is closed.
    const std::vector<Snapshot> before = TakeSnapshot();
    Dispatch(datagram);
    ReportChanges(before);
    EndRunIfDone();
}

void bxUpdateSocket::Dispatch(const bxReceivedDatagram& datagram)
{
    using namespace bxProtocol;
    switch (datagram.GetOpcode()) {
    case OP_INFO_REPLY:
        HandleInfoReply(datagram);
        break;
    case OP_CONNECT_ACK:
        HandleConnectAck(datagram);
        break;
    case OP_FINISH_ACK:
        HandleFinishAck(datagram);
        break;
    case OP_SET_MAC_SERIAL_OK:
        HandleMacSerialSucceeded(datagram);
        break;
    case OP_SET_MAC_SERIAL_FAILED:
        HandleMacSerialFailed(datagram);
        break;
    case OP_ERASE_ACK:
    case OP_ERASE_ACK_2:
        HandleEraseAck(datagram);
        break;
    case OP_WRITE_ACK:
    case OP_WRITE_ACK_2:
        HandleWriteAck(datagram);
        break;
    case OP_SCREENSHOT_REPLY:
        SaveScreenshot(datagram);
        break;
    default:  // the program's own requests, heard back, and anything unknown
        break;
    }
}

void bxUpdateSocket::OnTimer(wxTimerEvent&) { Tick(); }

void bxUpdateSocket::Tick()
{
    const bxModalFreeScope modalFree;
    // Open requests age on every tick, whether a transfer runs or a countdown is pending.
    AgeOpenRequests();
    if (IsTransferRunning()) {
        const std::vector<Snapshot> before = TakeSnapshot();
        RunTick();
        ReportChanges(before);
        return;
    }
    // A countdown of 3 uses up three ticks and the action runs on the fourth, because the tick
    // that reaches 0 also returns.
    if (m_Countdown > 0) {
        --m_Countdown;
        return;
    }
    RunStateAction();
}

bool bxUpdateSocket::RefreshInterfaces()
{
    wxArrayString descriptions;
    uint32_t addresses[ADAPTER_CAPACITY];
    uint32_t masks[ADAPTER_CAPACITY];
    // The capacity limits both arrays; the number of descriptions tells how many of their entries
    // were filled.
    bxQueryAdapters(descriptions, addresses, ADAPTER_CAPACITY, masks);
    const int count = static_cast<int>(descriptions.GetCount());
    bxInterfaceLists fresh = bxInterfaceLists::FromAdapters(addresses, masks, count);
    // Compared before the move below, which replaces the old lists.
    const bool changed = fresh != m_Interfaces;
    m_Interfaces = std::move(fresh);
    return changed;
}

void bxUpdateSocket::Rebind(uint32_t localAddress, uint32_t broadcastAddress)
{
    // The old socket has to go first: IsPortHeld could otherwise find the port taken by the
    // endpoint itself.
    DestroySocket();
    wxIPV4address local;
    local.Hostname(bxProtocol::FormatAddress(localAddress));
    local.Service(bxProtocol::PORT);
    if (!IsPortHeld(local))
        CreateSocket(local);
    if (!HasSocket() || m_Socket->Error())
        Tell(_("socket error"));
    if (HasSocket()) {
        RouteSocketEvents();
        // After a failed start the endpoint had no timer and no buffer; a
        // working socket now brings them, or a scan would never end.
        StartWorking();
    }
    // Only the broadcast list is replaced. Addresses and masks, by which reachability is judged,
    // stay, so the lists may differ in length until the next refresh.
    m_Interfaces.broadcasts.assign(1, broadcastAddress);
}

int bxUpdateSocket::ShowMessage(const wxString& message, const wxString& caption, long style) const
{
    return bxGetUserInterface().ShowMessage(message, caption, style, nullptr);
}

void bxUpdateSocket::Tell(const wxString& message) { m_Prompts.Tell(message, _("Message"), wxOK | wxICON_INFORMATION); }

void bxUpdateSocket::CreateSocket(const wxIPV4address& local)
{
    // A socket that fails to bind is still kept in m_Socket, so a non-null pointer alone does not
    // mean it works; HasSocket tests both.
    m_Socket = new wxDatagramSocket(local, SOCKET_FLAGS);
    if (m_Socket->IsOk())
        EnlargeReceiveBuffer();
}

void bxUpdateSocket::DestroySocket()
{
    if (!m_Socket)
        return;
    // Notification is stopped while the socket still exists, before it is closed.
    StopInputNotification();
    // Destroy() closes the socket at once and deletes it when it is safe.
    m_Socket->Destroy();
    // Null makes a second call do nothing and lets HasSocket answer false.
    m_Socket = nullptr;
}

void bxUpdateSocket::RouteSocketEvents() { StartInputNotification(); }

void bxUpdateSocket::RouteToolkitSocketEvents()
{
    m_Socket->SetEventHandler(*this, ID_SOCKET);
    m_Socket->SetNotify(wxSOCKET_INPUT_FLAG);
    m_Socket->Notify(true);
}

// Needs an existing socket, as m_Socket is used unchecked; the constructor calls it only after
// HasSocket has succeeded. A refused option is reported, but the endpoint carries on.
void bxUpdateSocket::EnableSocketOption(int option, const wxString& failureMessage)
{
    const int32_t enabled = 1;
    if (!m_Socket->SetOption(SOL_SOCKET, option, &enabled, sizeof enabled))
        ShowMessage(failureMessage, _("Message"), wxOK | wxICON_INFORMATION);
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
    // Both steps are skipped when already done, so a call from Rebind neither restarts a running
    // timer nor discards a loaded image. A new buffer starts zeroed.
    if (!m_Timer.IsRunning())
        m_Timer.Start(TIMER_INTERVAL, wxTIMER_CONTINUOUS);
    if (!m_ImageBuffer)
        m_ImageBuffer.reset(new uint8_t[IMAGE_BUFFER_SIZE]());
}
