// The endpoint's socket input and output on Windows: the toolkit's socket
// events and reads and writes.
#include "common/UpdateSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

// Empty, but it completes the nested type declared in the header; here the toolkit's socket events
// bring the input and no watch of our own is needed.
class bxUpdateSocket::InputWatch {};

void bxUpdateSocket::StartInputNotification() { RouteToolkitSocketEvents(); }

void bxUpdateSocket::StopInputNotification() {}

wxSocketError bxUpdateSocket::SendBytes(const void* data, size_t length, const wxString& host)
{
    return SendThroughToolkit(data, length, host);
}

size_t bxUpdateSocket::ReceiveBytes(void* buffer, size_t capacity, uint32_t* source)
{
    return ReceiveThroughToolkit(buffer, capacity, source);
}

// Tries a throwaway UDP bind at the same address and port. Only "address in use" counts as held; a
// failed socket() or another bind error returns false.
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
    // The error code is read before closesocket(), which could replace it.
    const bool held = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR &&
                      WSAGetLastError() == WSAEADDRINUSE;
    closesocket(probe);
    return held;
}
