/*
 * Counts the sends of a request and finds out whether a failed one had no route. Send tallies each
 * result and notes the failed hosts; a caller clears the tally with ResetSends, issues its request
 * and then reads the counts. UnroutedHosts probes the noted hosts only when asked.
 */
#include "cli/NfuEndpoint.h"

#include "common/protocol/UpdateProtocol.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace {

#ifdef _WIN32
using Handle = SOCKET;
constexpr Handle NO_HANDLE = INVALID_SOCKET;
void CloseHandle(Handle handle) { closesocket(handle); }
bool IsUnreachable() { const int error = WSAGetLastError(); return error == WSAENETUNREACH || error == WSAEHOSTUNREACH; }
#else
using Handle = int;
constexpr Handle NO_HANDLE = -1;
void CloseHandle(Handle handle) { close(handle); }
bool IsUnreachable() { return errno == ENETUNREACH || errno == EHOSTUNREACH; }
#endif

}  // namespace

bool bxNfuEndpoint::Send(const void* data, size_t length, const wxString& host)
{
    const bool sent = bxUpdateSocket::Send(data, length, host);
    if (sent) {
        ++m_Sends.sent;
    } else {
        ++m_Sends.failed;
        // A set, so a host that fails repeatedly is probed once.
        m_FailedHosts.insert(host.ToStdString());
    }
    return sent;
}

void bxNfuEndpoint::ResetSends()
{
    m_Sends = Sends();
    m_FailedHosts.clear();
}

std::set<std::string> bxNfuEndpoint::UnroutedHosts() const
{
    std::set<std::string> unrouted;
    for (const std::string& host : m_FailedHosts)
        if (!bxHasRouteTo(host))
            unrouted.insert(host);
    return unrouted;
}

bool bxHasRouteTo(const std::string& host)
{
    sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(bxProtocol::PORT);
    // Takes numeric IPv4 addresses only; a host name counts as having no route.
    if (inet_pton(AF_INET, host.c_str(), &destination.sin_addr) != 1)
        return false;
    const Handle probe = socket(AF_INET, SOCK_DGRAM, 0);
    if (probe == NO_HANDLE)
        return true;  // nothing to say either way
    // Lets the probe connect to a broadcast address as well.
    const int enabled = 1;
    setsockopt(probe, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&enabled), sizeof enabled);
    // Connecting a datagram socket sends nothing: it only picks the route.
    const bool routed =
        connect(probe, reinterpret_cast<sockaddr*>(&destination), sizeof destination) == 0 || !IsUnreachable();
    // Closed only after IsUnreachable has read the error code, which closing could overwrite.
    CloseHandle(probe);
    return routed;
}
