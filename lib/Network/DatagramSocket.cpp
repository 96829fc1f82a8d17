/*
 * Picks the route anew on each call: with a tunnel set, both directions run on the tunnel's socket
 * instead of this one; otherwise the toolkit's base class does the work.
 */
#include "Network/DatagramSocket.h"

#include "Network/TunnelSocket.h"

bxDatagramSocket::bxDatagramSocket(const wxSockAddress& address, wxSocketFlags flags)
    : wxDatagramSocket(address, flags)
{
}

wxDatagramSocket& bxDatagramSocket::RecvFrom(wxSockAddress& address, void* buffer, wxUint32 length)
{
    if (m_Tunnel)
        return m_Tunnel->RecvFrom(address, buffer, length);
    return wxDatagramSocket::RecvFrom(address, buffer, length);
}

wxDatagramSocket& bxDatagramSocket::SendTo(const wxSockAddress& address, const void* buffer, wxUint32 length)
{
    // Both port fields of the tunnel header are 0 on this path.
    if (m_Tunnel)
        return m_Tunnel->SendTo(address, buffer, length, 0, 0);
    return wxDatagramSocket::SendTo(address, buffer, length);
}
