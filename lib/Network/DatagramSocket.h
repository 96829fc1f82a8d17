// A UDP socket that can send and receive through a tunnel socket instead of
// directly; without a tunnel it is the toolkit's datagram socket.
#pragma once

#include <wx/socket.h>

class bxTunnelSocket;

class bxDatagramSocket : public wxDatagramSocket {
public:
    bxDatagramSocket(const wxSockAddress& address, wxSocketFlags flags = wxSOCKET_NONE);

    // Routes the traffic through this tunnel (not owned) from now on; null
    // goes back to direct sending and receiving.
    void SetTunnel(bxTunnelSocket* tunnel) { m_Tunnel = tunnel; }
    bxTunnelSocket* GetTunnel() const { return m_Tunnel; }

    // Through a tunnel, these return the tunnel socket, which then holds the
    // operation's LastCount and LastError.
    wxDatagramSocket& RecvFrom(wxSockAddress& address, void* buffer, wxUint32 length);
    wxDatagramSocket& SendTo(const wxSockAddress& address, const void* buffer, wxUint32 length);

private:
    bxTunnelSocket* m_Tunnel = nullptr;

    wxDECLARE_NO_COPY_CLASS(bxDatagramSocket);
};
