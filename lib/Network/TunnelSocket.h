// A UDP socket that wraps every datagram it sends in a 16-byte tunnel header
// and sends it to a fixed tunnel endpoint, through a chosen local interface.
//
// Tunnel header, in front of the payload:
//   0  4  final destination's IPv4 address, least significant byte first
//   4  2  second port argument of SendTo, big-endian
//   6  2  first port argument of SendTo, big-endian
//   8  8  tunnel name in the local 8-bit character set
// A tunnelled datagram is at most 1300 bytes, header included.
#pragma once

#include <wx/socket.h>

#include <cstdint>

class bxTunnelSocket : public wxDatagramSocket {
public:
    static const wxUint32 kHeaderSize = 16;
    static const wxUint32 kMaxDatagramSize = 1300;
    static const size_t kNameLength = 8;

    // The tunnel endpoint starts as the local address itself, the name as
    // eight blanks.
    bxTunnelSocket(const wxSockAddress& localAddress, wxSocketFlags flags = wxSOCKET_NONE);

    // Sends from now on to (interfaceAddress, port), host-order address, with
    // the name cut or blank-padded to eight characters, and makes outgoing
    // multicast datagrams leave through that interface. When the system
    // refuses the interface, says "Set Tunnel Interface Failed!" (the
    // endpoint and name are kept) and returns false.
    bool SetTunnelInterface(uint32_t interfaceAddress, unsigned short port, const wxString& name);

    // Sends header + payload as one datagram to the tunnel endpoint. A
    // payload that would make the datagram longer than 1300 bytes is refused
    // (assertion, nothing sent, LastSendRefused true).
    wxDatagramSocket& SendTo(const wxSockAddress& destination, const void* buffer, wxUint32 length,
                             unsigned short firstPort, unsigned short secondPort);
    // Whether the last SendTo was refused (too long, or not an IPv4 destination).
    bool LastSendRefused() const { return m_LastSendRefused; }
    // Received datagrams are delivered as they arrive, header and all.
    using wxDatagramSocket::RecvFrom;

    const wxIPV4address& GetTunnelAddress() const { return m_TunnelAddress; }
    const wxString& GetTunnelName() const { return m_TunnelName; }

    // Writes the 16-byte header for this destination (host-order address).
    void BuildHeader(uint8_t* header, uint32_t destination, unsigned short firstPort,
                     unsigned short secondPort) const;

private:
    wxIPV4address m_TunnelAddress;
    wxString m_TunnelName;
    bool m_LastSendRefused = false;

    wxDECLARE_NO_COPY_CLASS(bxTunnelSocket);
};
