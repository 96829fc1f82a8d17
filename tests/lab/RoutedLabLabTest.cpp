// The routed lab: devices behind a router, reached from the host namespace by
// unicast and, when the router allows it, by a directed broadcast; never by
// 255.255.255.255. The simulator serves a device on the host's own segment
// and devices in two routed subnets.
#include "lab/LabAvailability.h"
#include "lab/NetnsScope.h"
#include "lab/SimulatedLab.h"

#include "devsim/Wire.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Reply {
    std::string from;
    // Stays -1 when the reply brought no TTL, so it can match neither 64 nor 63.
    int ttl = -1;
    devsim::Bytes data;
};

// The program's side: a socket in the host namespace on the protocol's port (devices answer
// there), which learns each reply's TTL: 64 straight from a device, 63 through the router.
class HostSocket {
public:
    explicit HostSocket(const std::string& netns)
    {
        // A socket keeps the network namespace it was created in, so the scope is needed only
        // here; sending and receiving later work from the test's own namespace.
        nfulab::NetnsScope inside(netns);
        if (!inside.Ok()) return;
        m_Fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int on = 1;
        // Without this option the kernel refuses to send to a broadcast address, and the broadcast
        // tests would see silence for the wrong reason.
        setsockopt(m_Fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // Makes recvmsg add the TTL of each datagram as a control message, which Replies() picks
        // out.
        setsockopt(m_Fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(devsim::kPort);
        // The address is left at zero, which is any local address, so broadcasts are received as
        // well as unicast. On failure the descriptor goes back to -1, so that Ok() reports it and
        // the destructor does not close it twice.
        if (bind(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(m_Fd);
            m_Fd = -1;
        }
    }
    ~HostSocket()
    {
        if (m_Fd >= 0) close(m_Fd);
    }
    bool Ok() const { return m_Fd >= 0; }

    void SendInfoRequest(const std::string& to)
    {
        devsim::Bytes request = devsim::MakeHeader(devsim::OP_INFO_REQUEST);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(devsim::kPort);
        inet_pton(AF_INET, to.c_str(), &a.sin_addr);
        sendto(m_Fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }

    // The info replies that arrive until none came for quietMs (the socket's own broadcasts
    // are passed over).
    std::vector<Reply> Replies(int quietMs = 400)
    {
        std::vector<Reply> replies;
        // The wait starts afresh after each datagram, so quietMs limits the silence and not the
        // whole call. With 400 ms, replies at 0, 300 and 600 ms are all collected and the call
        // returns at about 1000 ms.
        for (pollfd p{m_Fd, POLLIN, 0}; poll(&p, 1, quietMs) == 1;) {
            Reply r;
            r.data.resize(2048);
            sockaddr_in from{};
            char control[CMSG_SPACE(sizeof(int))];
            iovec io{r.data.data(), r.data.size()};
            // Built anew for each datagram, because recvmsg overwrites the name and control
            // lengths with what it used.
            msghdr m{};
            m.msg_name = &from;
            m.msg_namelen = sizeof from;
            m.msg_iov = &io;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            ssize_t n = recvmsg(m_Fd, &m, 0);
            if (n < 0) break;
            // Cut to the bytes received, since NameIn() judges by the size whether a reply is long
            // enough.
            r.data.resize(size_t(n));
            r.from = inet_ntoa(from.sin_addr);
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                    r.ttl = *reinterpret_cast<int*>(CMSG_DATA(c));
            if (devsim::OpcodeOf(r.data) == devsim::OP_INFO_REPLY) replies.push_back(r);
        }
        return replies;
    }

private:
    int m_Fd = -1;
};

// A set hides a device that answered twice, so a test that cares about duplicates must compare the
// number of replies too.
std::set<std::string> Senders(const std::vector<Reply>& replies)
{
    std::set<std::string> senders;
    for (const Reply& r : replies) senders.insert(r.from);
    return senders;
}

// The device name an info reply carries (18 bytes from offset 8, padded with zeros).
std::string NameIn(const devsim::Bytes& reply)
{
    // 26 is the offset 8 plus the 18 bytes of the name; a shorter reply gives an empty name, which
    // no test case expects.
    if (reply.size() < 26) return "";
    std::string name(reply.begin() + 8, reply.begin() + 26);
    // A name that fills all 18 bytes has no zero; find() then gives npos and substr() keeps the
    // whole of it.
    return name.substr(0, name.find('\0'));
}

// Datagrams the namespace's IP layer has forwarded (ForwDatagrams), or -1.
long Forwarded(const std::string& netns)
{
    nfulab::NetnsScope inside(netns);
    // A thread can be in another network namespace than the rest of its process, so the counters
    // are read through thread-self; /proc/self would show those of the main thread.
    std::ifstream snmp("/proc/thread-self/net/snmp");
    std::string header, values;
    // The file comes in pairs of lines, the column names and then their values, both starting with
    // the protocol. Reading names and numbers in step keeps each value with its name; the leading
    // "Ip:" of both lines is simply the first pair.
    while (std::getline(snmp, header) && std::getline(snmp, values)) {
        if (header.rfind("Ip:", 0) != 0) continue;
        std::istringstream names(header), numbers(values);
        for (std::string name, number; names >> name && numbers >> number;)
            if (name == "ForwDatagrams") return std::stol(number);
    }
    return -1;
}

bool NamespaceExists(const std::string& name) { return access(nfulab::NetnsPath(name).c_str(), F_OK) == 0; }

constexpr int kSubnets = 2;
constexpr int kPerSubnet = 3;
const char* const kDirect = "10.77.0.10";  // on the host's own segment

class RoutedLab : public nfulab::LabFixture {
protected:
    void SetUp() override
    {
        LabFixture::SetUp();
        // A skip in the base's SetUp returns only from that function, and no lab object has been
        // made then, so Sim() must not be reached.
        if (IsSkipped()) return;
        std::vector<devsim::DeviceConfig> devices{Sim().StandardDevice(0, kDirect)};
        // The direct device is number 0, so routed device i of subnet k gets number 1 + 3k + i.
        // Device 2 of subnet 1 is number 6 and is therefore named "Device 7", as the unicast test
        // expects.
        for (int k = 0; k < kSubnets; ++k)
            for (int i = 0; i < kPerSubnet; ++i)
                devices.push_back(Sim().StandardDevice(int(devices.size()), nfulab::Lab::RoutedDeviceAddress(i, k)));
        nfulab::LabOptions options;
        options.routedSubnets = kSubnets;
        ASSERT_NO_FATAL_FAILURE(StartLab(devices, options));
        // Opened only after StartLab(), as the host namespace does not exist before.
        m_Host = std::make_unique<HostSocket>(Lab().HostNamespace());
        ASSERT_TRUE(m_Host->Ok());
    }

    std::set<std::string> Subnet(int k) const
    {
        std::set<std::string> addresses;
        for (int i = 0; i < kPerSubnet; ++i) addresses.insert(nfulab::Lab::RoutedDeviceAddress(i, k));
        return addresses;
    }

    std::unique_ptr<HostSocket> m_Host;
};

TEST_F(RoutedLab, UnicastReachesEachRoutedDeviceThroughTheRouterAndItsReplyComesBackThroughItToo)
{
    const struct {
        std::string address;
        std::string name;
        int ttl;
        long forwarded;  // by the router: the request and the reply
    } cases[] = {
        {kDirect, "Device 1", 64, 0},
        {nfulab::Lab::RoutedDeviceAddress(0, 0), "Device 2", 63, 2},
        {nfulab::Lab::RoutedDeviceAddress(2, 0), "Device 4", 63, 2},
        {nfulab::Lab::RoutedDeviceAddress(0, 1), "Device 5", 63, 2},
        {nfulab::Lab::RoutedDeviceAddress(2, 1), "Device 7", 63, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // The counter runs on through the life of the namespace, so each case compares it before
        // and after. Replies() returns only after a quiet spell, by which time the reply has
        // passed the router and is counted.
        long before = Forwarded(Lab().RouterNamespace());
        m_Host->SendInfoRequest(c.address);
        std::vector<Reply> replies = m_Host->Replies();
        // Fatal, because the checks below read replies[0].
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].from, c.address);
        EXPECT_EQ(NameIn(replies[0].data), c.name);
        EXPECT_EQ(replies[0].ttl, c.ttl);
        EXPECT_EQ(Forwarded(Lab().RouterNamespace()) - before, c.forwarded);
    }
}

TEST_F(RoutedLab, LimitedBroadcastStaysOnTheHostsSegment)
{
    m_Host->SendInfoRequest("255.255.255.255");
    EXPECT_EQ(Senders(m_Host->Replies()), std::set<std::string>{kDirect});
    // The routed devices never saw it: the simulator received it once, on the host's segment.
    EXPECT_EQ(Simulator().Received(devsim::OP_INFO_REQUEST).size(), 1u);
}

TEST_F(RoutedLab, DirectedBroadcastReachesItsSubnetOnlyWhileTheRouterForwardsIt)
{
    // Each round leaves forwarding off again, so the next subnet also starts from that state.
    for (int k = 0; k < kSubnets; ++k) {
        SCOPED_TRACE(nfulab::Lab::RoutedBroadcast(k));
        m_Host->SendInfoRequest(nfulab::Lab::RoutedBroadcast(k));
        EXPECT_TRUE(m_Host->Replies().empty()) << "forwarded while off (the default)";

        ASSERT_TRUE(Lab().SetBroadcastForwarding(true));
        m_Host->SendInfoRequest(nfulab::Lab::RoutedBroadcast(k));
        std::vector<Reply> replies = m_Host->Replies();
        EXPECT_EQ(Senders(replies), Subnet(k));
        // Together with the set of senders this shows that each of the three devices answered
        // exactly once.
        EXPECT_EQ(replies.size(), size_t(kPerSubnet));

        ASSERT_TRUE(Lab().SetBroadcastForwarding(false));
        m_Host->SendInfoRequest(nfulab::Lab::RoutedBroadcast(k));
        EXPECT_TRUE(m_Host->Replies().empty()) << "still forwarded after it was turned off";
    }
}

// A plain TEST that owns its lab, since the lab has to be destroyed inside the body for the
// namespaces to be looked for afterwards.
TEST(RoutedLabHarness, TheRouterAndItsLinksGoWithTheLab)
{
    NFU_REQUIRE_LAB();
    std::string host, device, router;
    std::unique_ptr<nfulab::LabProcess> forgotten;  // outlives its lab
    {
        nfulab::LabOptions options;
        options.routedSubnets = 3;
        nfulab::Lab lab(options);
        ASSERT_TRUE(lab.Ok()) << lab.Error();
        host = lab.HostNamespace();
        device = lab.DeviceNamespace();
        router = lab.RouterNamespace();
        // RemoveStaleLabs() reads the process id from the name to tell whether the lab's owner
        // still runs.
        EXPECT_NE(router.find(std::to_string(getpid())), std::string::npos);
        // Linux allows 15 characters in an interface name, plus the terminating zero.
        EXPECT_LT(lab.RoutedInterface().size(), 16u);
        EXPECT_EQ(lab.RouterAddress(), "10.77.0.254");
        // Host number 254 is the last one usable, as 255 is the broadcast address, so device 253
        // has no address and gets an empty string.
        EXPECT_EQ(nfulab::Lab::RoutedDeviceAddress(252, 255), "10.100.255.254");
        EXPECT_EQ(nfulab::Lab::RoutedDeviceAddress(253, 0), "");
        // The third number is the subnet: with three subnets, 0 to 2 belong to the lab and 3 does
        // not.
        EXPECT_EQ(lab.RoutedSubnetOf("10.100.2.7"), 2);
        EXPECT_EQ(lab.RoutedSubnetOf("10.100.3.7"), -1);  // beyond the lab's subnets
        EXPECT_EQ(lab.RoutedSubnetOf("10.77.0.10"), -1);
        ASSERT_TRUE(NamespaceExists(router));
        // A program nobody stopped in the router does not keep it alive.
        forgotten = nfulab::LabProcess::Start(router, {"sleep", "60"});
        ASSERT_TRUE(forgotten);
    }
    for (const std::string& ns : {host, device, router}) EXPECT_FALSE(NamespaceExists(ns)) << ns;
}

}  // namespace
