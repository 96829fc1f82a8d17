/*
 * Each call builds one rtnetlink request in a fixed-size struct, sends it to the kernel and blocks
 * until the acknowledgement with the same sequence number arrives. Adding and removing differ just
 * in message type and flags, and both report failure as strerror text. The socket and the sequence
 * counter are shared by successive calls without a lock, so calls on one object must not overlap.
 */
#include "devsim/AddressManager.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devsim {

namespace {

// An attribute takes 8 bytes, a 4-byte rtattr header and the address, so the three that Request
// can add use 24 of the 64.
struct AddressMessage {
    nlmsghdr header;
    ifaddrmsg body;
    char attributes[64];
};

void AddAttribute(AddressMessage& m, int type, uint32_t address)
{
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&m) + NLMSG_ALIGN(m.header.nlmsg_len));
    attribute->rta_type = uint16_t(type);
    attribute->rta_len = RTA_LENGTH(sizeof address);
    uint32_t network = htonl(address);
    std::memcpy(RTA_DATA(attribute), &network, sizeof network);
    m.header.nlmsg_len = NLMSG_ALIGN(m.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
}

}  // namespace

AddressManager::AddressManager()
{
    m_Socket = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
}

AddressManager::~AddressManager()
{
    if (m_Socket >= 0) close(m_Socket);
}

std::string AddressManager::Add(int interfaceIndex, uint32_t address, int prefix, bool* existed)
{
    std::string error = Request(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL, interfaceIndex, address, prefix);
    // Request returns text rather than a code, so an address already present is recognised by its
    // message.
    bool already = error == std::strerror(EEXIST);
    if (existed) *existed = already;
    return already ? std::string() : error;
}

std::string AddressManager::Remove(int interfaceIndex, uint32_t address, int prefix)
{
    return Request(RTM_DELADDR, 0, interfaceIndex, address, prefix);
}

std::string AddressManager::Request(int type, int flags, int interfaceIndex, uint32_t address, int prefix)
{
    if (m_Socket < 0) return "no netlink socket";
    AddressMessage m{};
    m.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    m.header.nlmsg_type = uint16_t(type);
    m.header.nlmsg_flags = uint16_t(NLM_F_REQUEST | NLM_F_ACK | flags);
    m.header.nlmsg_seq = ++m_Sequence;
    m.body.ifa_family = AF_INET;
    m.body.ifa_prefixlen = uint8_t(prefix);
    m.body.ifa_scope = RT_SCOPE_UNIVERSE;
    m.body.ifa_index = uint32_t(interfaceIndex);
    AddAttribute(m, IFA_LOCAL, address);
    AddAttribute(m, IFA_ADDRESS, address);
    if (prefix < 31) AddAttribute(m, IFA_BROADCAST, address | (prefix == 0 ? 0xFFFFFFFFu : 0xFFFFFFFFu >> prefix));

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(m_Socket, &m, m.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return std::strerror(errno);
    char answer[1024];
    for (;;) {
        ssize_t n = recv(m_Socket, answer, sizeof answer, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::strerror(errno);
        }
        for (auto* h = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(h, size_t(n)); h = NLMSG_NEXT(h, n)) {
            if (h->nlmsg_seq != m_Sequence || h->nlmsg_type != NLMSG_ERROR) continue;
            // The kernel reports a negated errno here; zero is the plain acknowledgement.
            int code = -static_cast<nlmsgerr*>(NLMSG_DATA(h))->error;
            return code == 0 ? std::string() : std::strerror(code);
        }
    }
}

}  // namespace devsim
