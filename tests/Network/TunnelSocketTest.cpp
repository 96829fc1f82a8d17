// Datagram and tunnel sockets on the wire. Every test that sends runs in a
// network namespace it makes itself, with nothing but loopback in it.
#include "Network/DatagramSocket.h"
#include "Network/TunnelSocket.h"
#include "lab/NetnsScope.h"
#include "support/AssertCapture.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

wxIPV4address Address(const char* host, unsigned short port)
{
    wxIPV4address address;
    address.Hostname(host);
    address.Service(port);
    return address;
}

// A plain system socket on 127.0.0.1 that the sockets under test talk to.
class Peer {
public:
    // Port 0 in the zeroed address lets the system pick a free port, and getsockname then reads
    // back which one it was. This avoids clashes with ports already in use.
    Peer()
    {
        m_Fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        socklen_t length = sizeof local;
        getsockname(m_Fd, reinterpret_cast<sockaddr*>(&local), &length);
        m_Port = ntohs(local.sin_port);
        // A receive gives up after one second, so a lost datagram fails a test instead of hanging
        // it.
        timeval timeout{1, 0};
        setsockopt(m_Fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~Peer() { close(m_Fd); }

    unsigned short Port() const { return m_Port; }

    // One datagram, or nothing within a second.
    bool Receive(Bytes& datagram, unsigned short* fromPort = nullptr)
    {
        // The buffer is larger than the 1300-byte limit, so a datagram somewhat over the limit
        // would show its real length and not be cut to a size that looks right.
        datagram.assign(2048, 0);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = recvfrom(m_Fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        datagram.resize(got > 0 ? static_cast<size_t>(got) : 0);
        if (fromPort)
            *fromPort = ntohs(from.sin_port);
        // An empty datagram counts as received; only an error or the timeout, where recvfrom
        // returns -1, gives false. The vector is empty in both cases, so the return value is what
        // tells them apart.
        return got >= 0;
    }

    void SendTo(unsigned short port, const Bytes& datagram)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        sendto(m_Fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int m_Fd = -1;
    unsigned short m_Port = 0;
};

// The sockets under test are bound to port 0, so the port the system chose has to be asked for.
unsigned short LocalPort(wxSocketBase& socket)
{
    wxIPV4address local;
    socket.GetLocal(local);
    return local.Service();
}

// The pattern 3, 10, 17 and so on repeats only after 256 bytes, because 7 is odd. A payload that
// arrives shifted by a few bytes, for example by a wrong header length, therefore does not compare
// equal.
Bytes Payload(size_t size)
{
    Bytes payload(size);
    for (size_t i = 0; i < size; ++i)
        payload[i] = static_cast<uint8_t>(i * 7 + 3);
    return payload;
}

class TunnelSocketTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The namespace has to come first: a socket belongs to the namespace its thread is in when
        // it is created.
        network = std::make_unique<nfulab::NetnsScope>(nfulab::FreshNetns{});
        // Skipping here returns before the peer exists. The test body does not run, but TearDown
        // still does, and resetting empty pointers is harmless.
        if (!network->Ok())
            GTEST_SKIP() << "no private network namespace for the socket tests: " << network->Error();
        peer = std::make_unique<Peer>();
    }
    void TearDown() override
    {
        // Sockets are closed before the thread leaves the namespace, the reverse of the order in
        // which they were made.
        tunnel.reset();
        peer.reset();
        network.reset();
    }

    bxTunnelSocket& Tunnel()
    {
        // Each call replaces the previous tunnel socket, so a reference from an earlier call
        // dangles. The fixture keeps ownership.
        tunnel = std::make_unique<bxTunnelSocket>(Address("127.0.0.1", 0), wxSOCKET_BLOCK);
        tunnel->SetTimeout(1);
        return *tunnel;
    }

    std::unique_ptr<nfulab::NetnsScope> network;
    std::unique_ptr<Peer> peer;
    std::unique_ptr<bxTunnelSocket> tunnel;
};

TEST(TunnelHeaderTest, CarriesDestinationPortsAndTheNameInEightCharacters)
{
    struct Case {
        const char* name;
        const char* field;
    };
    // Short names are padded with blanks and long ones cut: "AB" gets six blanks, and "ABCDEFGHIJ"
    // loses its last two letters.
    const Case cases[] = {{"AB", "AB      "}, {"ABCDEFGHIJ", "ABCDEFGH"}, {"", "        "}, {"Tunnel01", "Tunnel01"}};
    for (const Case& c : cases) {
        bxTunnelSocket socket(Address("127.0.0.1", 0), wxSOCKET_BLOCK);
        EXPECT_EQ(socket.GetTunnelName(), "        ") << "eight blanks before any interface is set";
        // 10.99.0.1 is nowhere, so the interface is refused; the name is set all the same.
        nfutest::MessageBoxRecorder boxes;
        socket.SetTunnelInterface(0x0A630001, 7000, c.name);
        EXPECT_EQ(socket.GetTunnelName(), c.field);

        uint8_t header[bxTunnelSocket::kHeaderSize];
        socket.BuildHeader(header, 0xC0A80114 /* 192.168.1.20 */, 0x1234, 0xABCD);
        // The address is written lowest byte first, so 0xC0A80114 becomes 20, 1, 168, 192. The
        // ports are written high byte first, and the last argument comes before the one ahead of
        // it: 0xABCD, then 0x1234.
        const Bytes expected = {20, 1, 168, 192, 0xAB, 0xCD, 0x12, 0x34};
        EXPECT_EQ(Bytes(header, header + 8), expected) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 8, 8), c.field);
    }
}

TEST_F(TunnelSocketTest, SendsHeaderAndPayloadToTheTunnelEndpointUpTo1300Bytes)
{
    bxTunnelSocket& socket = Tunnel();
    ASSERT_TRUE(socket.IsOk());
    ASSERT_TRUE(socket.SetTunnelInterface(INADDR_LOOPBACK, peer->Port(), "AB"));
    EXPECT_EQ(socket.GetTunnelAddress().IPAddress(), "127.0.0.1");

    // The destination travels in the header only; nothing is sent to it.
    const Bytes payload = Payload(1284);
    socket.SendTo(Address("192.0.2.20", 6464), payload.data(), payload.size(), 6464, 6465);
    EXPECT_FALSE(socket.LastSendRefused());
    Bytes datagram;
    ASSERT_TRUE(peer->Receive(datagram));
    ASSERT_EQ(datagram.size(), 1300u);
    const Bytes header = {20, 2, 0, 192, 0x19, 0x41, 0x19, 0x40, 'A', 'B', ' ', ' ', ' ', ' ', ' ', ' '};
    EXPECT_EQ(Bytes(datagram.begin(), datagram.begin() + 16), header);
    EXPECT_EQ(Bytes(datagram.begin() + 16, datagram.end()), payload);
}

TEST_F(TunnelSocketTest, RefusesAPayloadThatWouldMakeTheDatagramLongerThan1300Bytes)
{
    bxTunnelSocket& socket = Tunnel();
    ASSERT_TRUE(socket.SetTunnelInterface(INADDR_LOOPBACK, peer->Port(), "AB"));
    // One byte too many: 1285 + 16 = 1301.
    const Bytes payload = Payload(1285);
    {
        nfutest::AssertCapture assertions;
        socket.SendTo(Address("192.0.2.20", 6464), payload.data(), payload.size(), 1, 2);
        EXPECT_TRUE(assertions.Raised("nbytes + sizeof(tunnnelHeader) <= 1300", "bxTunnelSocket::SendTo"));
        // A length near the top of the range must not wrap round the limit.
        socket.SendTo(Address("192.0.2.20", 6464), payload.data(), 0xFFFFFFF8u, 1, 2);
        // In 32-bit arithmetic 0xFFFFFFF8 + 16 wraps to 8, which would pass the limit. The refusal
        // must also come before the payload is read, as the buffer holds only 1285 bytes.
        EXPECT_EQ(assertions.Records().size(), 2u);
    }
    EXPECT_TRUE(socket.LastSendRefused());
    Bytes datagram;
    // This waits out the peer's full second before it can tell that nothing came.
    EXPECT_FALSE(peer->Receive(datagram)) << "nothing may be sent";
}

TEST_F(TunnelSocketTest, AnInterfaceTheSystemRefusesIsReportedAndTheEndpointKept)
{
    bxTunnelSocket& socket = Tunnel();
    EXPECT_EQ(socket.GetTunnelAddress().IPAddress(), "127.0.0.1") << "starts as the local address";
    EXPECT_EQ(socket.GetTunnelAddress().Service(), 0) << "the port it was given";

    nfutest::MessageBoxRecorder boxes;
    EXPECT_FALSE(socket.SetTunnelInterface(0x0A630001 /* 10.99.0.1, not on this host */, 7000, "Tunnel"));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].message, "Set Tunnel Interface Failed!");
    EXPECT_EQ(boxes.Messages()[0].caption, "Message");
    // The call returned false, yet address, port and name are the ones just asked for, not those
    // from before. A caller cannot take the failure to mean that the old endpoint is still in
    // force.
    EXPECT_EQ(socket.GetTunnelAddress().IPAddress(), "10.99.0.1");
    EXPECT_EQ(socket.GetTunnelAddress().Service(), 7000);
    EXPECT_EQ(socket.GetTunnelName(), "Tunnel  ");
}

TEST_F(TunnelSocketTest, DatagramSocketWithoutTunnelIsThePlainSocket)
{
    bxDatagramSocket socket(Address("127.0.0.1", 0), wxSOCKET_BLOCK);
    socket.SetTimeout(1);
    ASSERT_TRUE(socket.IsOk());
    const Bytes out = Payload(40);
    socket.SendTo(Address("127.0.0.1", peer->Port()), out.data(), out.size());
    EXPECT_EQ(socket.LastCount(), 40u);
    Bytes datagram;
    unsigned short from = 0;
    ASSERT_TRUE(peer->Receive(datagram, &from));
    EXPECT_EQ(datagram, out);
    // The sender's port shows that the datagram left through this very socket.
    EXPECT_EQ(from, LocalPort(socket));

    const Bytes back = Payload(12);
    peer->SendTo(LocalPort(socket), back);
    Bytes in(64);
    wxIPV4address source;
    socket.RecvFrom(source, in.data(), in.size());
    // LastCount gives the 12 bytes received, not the 64 offered, so the buffer is cut to that
    // before the comparison.
    ASSERT_EQ(socket.LastCount(), 12u);
    in.resize(12);
    EXPECT_EQ(in, back);
    EXPECT_EQ(source.Service(), peer->Port());
}

TEST_F(TunnelSocketTest, DatagramSocketWithTunnelSendsAndReceivesThroughIt)
{
    bxTunnelSocket& through = Tunnel();
    ASSERT_TRUE(through.SetTunnelInterface(INADDR_LOOPBACK, peer->Port(), "NFU"));
    // This socket is given a bare pointer to the tunnel, which the fixture owns until TearDown, so
    // the tunnel outlives the socket using it.
    bxDatagramSocket socket(Address("127.0.0.1", 0), wxSOCKET_BLOCK);
    socket.SetTunnel(&through);

    const Bytes out = Payload(8);
    socket.SendTo(Address("192.0.2.7", 6464), out.data(), out.size());
    Bytes datagram;
    unsigned short from = 0;
    ASSERT_TRUE(peer->Receive(datagram, &from));
    EXPECT_EQ(from, LocalPort(through)) << "sent by the tunnel socket";
    // No ports are passed to SendTo here, so the four port bytes are 0. The 8-byte payload and the
    // 16-byte header add up to 24.
    const Bytes header = {7, 2, 0, 192, 0, 0, 0, 0, 'N', 'F', 'U', ' ', ' ', ' ', ' ', ' '};
    ASSERT_EQ(datagram.size(), 24u);
    EXPECT_EQ(Bytes(datagram.begin(), datagram.begin() + 16), header);

    // Received datagrams come from the tunnel socket, as they arrived.
    peer->SendTo(LocalPort(through), datagram);
    Bytes in(64);
    wxIPV4address source;
    wxDatagramSocket& used = socket.RecvFrom(source, in.data(), in.size());
    EXPECT_EQ(&used, static_cast<wxDatagramSocket*>(&through));
    // The count is read from the returned reference, since the tunnel socket did the receiving.
    // All 24 bytes come back: the header is not stripped on the way in.
    ASSERT_EQ(used.LastCount(), 24u);
    in.resize(24);
    EXPECT_EQ(in, datagram);
}

}  // namespace
