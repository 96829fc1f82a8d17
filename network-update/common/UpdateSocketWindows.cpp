// The endpoint's socket input and output on Windows: the toolkit's socket
// events and reads and writes.
#include "common/UpdateSocket.h"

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
