// The endpoint's socket input and output where the event loop can watch a
// socket handle: one watch for the socket's whole life, and the datagrams
// read and sent through the handle. The toolkit's socket events would cost
// a round of the event loop and a new watch for every datagram, twice what
// the transfer's stop-and-wait exchange of a block costs on the wire.
#include "common/endpoint/UpdateSocket.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/log.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

class bxUpdateSocket::InputWatch : public wxEventLoopSourceHandler {
public:
    explicit InputWatch(bxUpdateSocket& endpoint) : m_Endpoint(endpoint) {}
    ~InputWatch() override
    {
        delete m_Source;
        if (m_Duplicate >= 0)
            close(m_Duplicate);
    }

    // A console program's socket manager watches the socket already, and its
    // event loop (epoll) refuses a second watch of the same descriptor; a
    // duplicate of it is a watch of its own on the same socket. Without one
    // the toolkit's socket events would serve, at a cost per datagram.
    bool Start(int handle)
    {
        {
            wxLogNull expectedInConsolePrograms;
            m_Source = wxEventLoopBase::AddSourceForFD(handle, this, wxEVENT_SOURCE_INPUT);
        }
        if (m_Source)
            return true;
        m_Duplicate = fcntl(handle, F_DUPFD_CLOEXEC, 0);
        if (m_Duplicate < 0)
            return false;
        m_Source = wxEventLoopBase::AddSourceForFD(m_Duplicate, this, wxEVENT_SOURCE_INPUT);
        return m_Source != nullptr;
    }

    // Level-triggered: while datagrams wait, each round of the event loop
    // reads a batch.
    void OnReadWaiting() override { m_Endpoint.ReadWaitingDatagrams(); }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    bxUpdateSocket& m_Endpoint;
    wxEventLoopSource* m_Source = nullptr;
    int m_Duplicate = -1;
};

void bxUpdateSocket::StartInputNotification()
{
    StopInputNotification();
    m_InputWatch = new InputWatch(*this);
    if (m_InputWatch->Start(m_Socket->GetSocket()))
        return;
    delete m_InputWatch;
    m_InputWatch = nullptr;
    RouteToolkitSocketEvents();
}

void bxUpdateSocket::StopInputNotification()
{
    delete m_InputWatch;
    m_InputWatch = nullptr;
}

wxSocketError bxUpdateSocket::SendBytes(const void* data, size_t length, const wxString& host)
{
    if (!m_InputWatch)
        return SendThroughToolkit(data, length, host);
    sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(bxProtocol::PORT);
    if (inet_pton(AF_INET, host.utf8_str(), &destination.sin_addr) != 1)
        return wxSOCKET_INVADDR;
    const ssize_t sent = sendto(m_Socket->GetSocket(), data, length, 0, reinterpret_cast<sockaddr*>(&destination),
                                sizeof destination);
    if (sent >= 0)
        return wxSOCKET_NOERROR;
    return errno == EAGAIN || errno == EWOULDBLOCK ? wxSOCKET_WOULDBLOCK : wxSOCKET_IOERR;
}

size_t bxUpdateSocket::ReceiveBytes(void* buffer, size_t capacity, uint32_t* source)
{
    if (!m_InputWatch)
        return ReceiveThroughToolkit(buffer, capacity, source);
    sockaddr_in from = {};
    socklen_t fromLength = sizeof from;
    const ssize_t length =
        recvfrom(m_Socket->GetSocket(), buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (length < 0)
        return 0;
    if (source)
        *source = ntohl(from.sin_addr.s_addr);
    return size_t(length);
}

bool bxUpdateSocket::IsPortHeld(const wxIPV4address& local)
{
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(local.Service());
    if (inet_pton(AF_INET, local.IPAddress().utf8_str(), &address.sin_addr) != 1)
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool held = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
    close(probe);
    return held;
}
