// The endpoint's socket input and output on Windows: the toolkit's socket
// events and writes; reads from the socket handle.
#include "common/endpoint/UpdateSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

class bxUpdateSocket::InputWatch {};

void bxUpdateSocket::StartInputNotification() { RouteToolkitSocketEvents(); }

void bxUpdateSocket::StopInputNotification() {}

wxSocketError bxUpdateSocket::SendBytes(const void* data, size_t length, const wxString& host)
{
    return SendThroughToolkit(data, length, host);
}

// A datagram longer than the buffer gives its first `capacity` bytes, as on
// Linux: Windows fills the buffer and reports WSAEMSGSIZE, which the toolkit
// would take for a failed read and drop the datagram.
size_t bxUpdateSocket::ReceiveBytes(void* buffer, size_t capacity, uint32_t* source)
{
    sockaddr_in from = {};
    int fromLength = sizeof from;
    const int length = recvfrom(m_Socket->GetSocket(), static_cast<char*>(buffer), static_cast<int>(capacity), 0,
                                reinterpret_cast<sockaddr*>(&from), &fromLength);
    const bool truncated = length == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE;
    if (length == SOCKET_ERROR && !truncated)
        return 0;
    if (source)
        *source = ntohl(from.sin_addr.s_addr);
    return truncated ? capacity : static_cast<size_t>(length);
}

bool bxUpdateSocket::IsPortHeld(const wxIPV4address& local)
{
    const SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (probe == INVALID_SOCKET)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(local.Service());
    if (inet_pton(AF_INET, local.IPAddress().utf8_str(), &address.sin_addr) != 1)
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool held = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR &&
                      WSAGetLastError() == WSAEADDRINUSE;
    closesocket(probe);
    return held;
}
