/*
 * Wraps each outgoing payload in a header that names its final destination and sends the result to
 * the tunnel endpoint instead. The constructor or SetTunnelInterface fixes the endpoint and the
 * name; SendTo checks size and address family, and BuildHeader encodes the name together with the
 * destination and ports of that call. Addresses pass between these methods in host order and are
 * swapped where they meet the socket structures.
 */
#include "Network/TunnelSocket.h"

#include "Network/UsableInterfaces.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/strconv.h>

#include <cstring>

#ifdef __WINDOWS__
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#endif

namespace {

// The IPv4 form of a toolkit address object, or null for another family.
const sockaddr_in* AsIPv4(const wxSockAddress& address)
{
    const sockaddr* data = address.GetAddressData();
    if (!data || data->sa_family != AF_INET)
        return nullptr;
    return reinterpret_cast<const sockaddr_in*>(data);
}

// One character in the local 8-bit character set; '?' when it has no
// single-byte form there, so the name field always stays 8 bytes wide.
char ToLocalByte(wxUniChar character)
{
    const wchar_t wide = static_cast<wchar_t>(character.GetValue());
    char converted[8];
    // The explicit length of 1 converts no terminator, so a count of 1 means exactly one byte. A
    // multi-byte result and wxCONV_FAILED both differ from 1 and end as '?'.
    const size_t written = wxConvLocal.FromWChar(converted, sizeof converted, &wide, 1);
    return written == 1 ? converted[0] : '?';
}

}  // namespace

bxTunnelSocket::bxTunnelSocket(const wxSockAddress& localAddress, wxSocketFlags flags)
    : wxDatagramSocket(localAddress, flags), m_TunnelName(' ', kNameLength)
{
    if (const sockaddr_in* local = AsIPv4(localAddress)) {
        m_TunnelAddress.Hostname(bxUsableInterfaces::FormatAddress(ntohl(local->sin_addr.s_addr)));
        m_TunnelAddress.Service(ntohs(local->sin_port));
    }
}

bool bxTunnelSocket::SetTunnelInterface(uint32_t interfaceAddress, unsigned short port, const wxString& name)
{
    m_TunnelAddress.Hostname(bxUsableInterfaces::FormatAddress(interfaceAddress));
    m_TunnelAddress.Service(port);
    m_TunnelName = name.Left(kNameLength);
    // A name of 5 characters gets 3 blanks; one of 8 or more gets none.
    m_TunnelName.Pad(kNameLength - m_TunnelName.length());

    in_addr outgoing;
    outgoing.s_addr = htonl(interfaceAddress);
    if (SetOption(IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing))
        return true;
    wxMessageBox(_("Set Tunnel Interface Failed!"), _("Message"), wxOK | wxICON_INFORMATION | wxCENTRE);
    return false;
}

void bxTunnelSocket::BuildHeader(uint8_t* header, uint32_t destination, unsigned short firstPort,
                                 unsigned short secondPort) const
{
    header[0] = static_cast<uint8_t>(destination);
    header[1] = static_cast<uint8_t>(destination >> 8);
    header[2] = static_cast<uint8_t>(destination >> 16);
    header[3] = static_cast<uint8_t>(destination >> 24);
    // The second port precedes the first in the header; port 4660 (0x1234) is written as 0x12,
    // 0x34.
    header[4] = static_cast<uint8_t>(secondPort >> 8);
    header[5] = static_cast<uint8_t>(secondPort);
    header[6] = static_cast<uint8_t>(firstPort >> 8);
    header[7] = static_cast<uint8_t>(firstPort);
    for (size_t i = 0; i < kNameLength; ++i)
        header[8 + i] = static_cast<uint8_t>(i < m_TunnelName.length() ? ToLocalByte(m_TunnelName[i]) : ' ');
}

wxDatagramSocket& bxTunnelSocket::SendTo(const wxSockAddress& destination, const void* buffer, wxUint32 length,
                                         unsigned short firstPort, unsigned short secondPort)
{
    // The flag covers refusals made in this method only. A send that the system rejects leaves it
    // false and shows in the base socket's error state.
    m_LastSendRefused = false;
    auto refuse = [this]() -> wxDatagramSocket& {
        m_LastSendRefused = true;
        return *this;
    };
    // 64 bits, so that no length can wrap around the limit.
    const uint64_t nbytes = length;
    uint8_t tunnnelHeader[kHeaderSize];
    // The largest payload is 1300 - 16 = 1284 bytes. The check has to precede the copy below,
    // because datagram has no room beyond the limit; wxCHECK_MSG also returns in builds with
    // assertions turned off.
    wxCHECK_MSG(nbytes + sizeof(tunnnelHeader) <= 1300, refuse(), "tunnelled datagram longer than 1300 bytes");
    const sockaddr_in* target = AsIPv4(destination);
    wxCHECK_MSG(target, refuse(), "the tunnel carries IPv4 destinations only");

    BuildHeader(tunnnelHeader, ntohl(target->sin_addr.s_addr), firstPort, secondPort);
    uint8_t datagram[kMaxDatagramSize];
    std::memcpy(datagram, tunnnelHeader, kHeaderSize);
    // With length 0 the buffer is not touched and may be null; the datagram is then the bare
    // 16-byte header.
    if (length > 0)
        std::memcpy(datagram + kHeaderSize, buffer, length);
    return wxDatagramSocket::SendTo(m_TunnelAddress, datagram, length + kHeaderSize);
}
