// The endpoint on a private network with the device simulator: datagrams
// from devices reach the dispatch under the header rules, and the interface
// lists follow the real interfaces of the lab.
#include "DispatchRecorder.h"

#include "common/protocol/UpdateProtocol.h"
#include "devsim/Simulator.h"
#include "lab/Lab.h"
#include "lab/LabAvailability.h"
#include "lab/NetnsScope.h"
#include "support/MessageBoxRecorder.h"
#include "support/ToolkitSession.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;
using nfutest::DispatchRecorder;

constexpr uint32_t HOST = 0x0A4D0001;    // 10.77.0.1
constexpr uint32_t DEVICE = 0x0A4D000A;  // 10.77.0.10

Bytes Header(uint16_t opcode, size_t length = 8)
{
    Bytes bytes(std::max<size_t>(length, 8), 0);
    bxProtocol::PutHeader(bytes.data(), opcode);
    bytes.resize(length);
    return bytes;
}

// A plain UDP socket in the device namespace: a misbehaving peer.
class RawPeer {
public:
    explicit RawPeer(const std::string& netns)
    {
        nfulab::NetnsScope inside(netns);
        EXPECT_TRUE(inside.Ok()) << inside.Error();
        if (inside.Ok())  // never a socket outside the lab
            m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    }
    ~RawPeer() { close(m_fd); }
    void SendToHost(const Bytes& bytes)
    {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(bxProtocol::PORT);
        to.sin_addr.s_addr = htonl(HOST);
        sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int m_fd = -1;
};

class UpdateSocketLabTest : public testing::Test {
protected:
    void SetUp() override
    {
        NFU_REQUIRE_LAB();
        lab = std::make_unique<nfulab::Lab>();
        ASSERT_TRUE(lab->Ok()) << lab->Error();
    }

    // Runs a command with `ip -n <host namespace>` in front.
    bool InHost(const std::string& ipArguments)
    {
        return std::system(("ip -n " + lab->HostNamespace() + " " + ipArguments).c_str()) == 0;
    }

    std::unique_ptr<nfulab::Lab> lab;
    nfutest::MessageBoxRecorder recorder;
};

TEST_F(UpdateSocketLabTest, DeviceDatagramsReachTheDispatchUnderTheHeaderRules)
{
    devsim::DeviceConfig device;
    device.address = DEVICE;
    device.interfaceName = lab->DeviceInterface(0);
    devsim::SimulatorOptions options;
    options.devices = {device};
    options.networkNamespace = lab->DeviceNamespace();
    devsim::Simulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;

    std::unique_ptr<DispatchRecorder> endpoint;
    {
        nfulab::NetnsScope inside(lab->HostNamespace());
        ASSERT_TRUE(inside.Ok()) << inside.Error();
        endpoint = std::make_unique<DispatchRecorder>();
    }
    ASSERT_TRUE(endpoint->HasSocket());
    endpoint->sendForReal = true;

    // A connect is answered by the bare 8-byte acknowledgement.
    Bytes connect = Header(bxProtocol::OP_CONNECT, 12);
    bxProtocol::PutBigEndian32(connect.data() + 8, DEVICE);
    EXPECT_TRUE(endpoint->Send(connect.data(), connect.size(), "10.77.0.10"));
    ASSERT_TRUE(nfutest::RunEventLoopUntil([&] { return !endpoint->handled.empty(); }, 3000));
    EXPECT_EQ(endpoint->handled[0].handler, "ConnectAck");
    EXPECT_EQ(endpoint->handled[0].source, DEVICE);
    EXPECT_EQ(endpoint->handled[0].bytes, Header(bxProtocol::OP_CONNECT_ACK));

    // A broadcast reaches the device; the endpoint hears its own request
    // too, and drops it.
    endpoint->handled.clear();
    const Bytes request = Header(bxProtocol::OP_INFO_REQUEST);
    EXPECT_TRUE(endpoint->Send(request.data(), request.size(), "255.255.255.255"));
    // Its own copy is looped back before any device answers: handled, it would come first.
    ASSERT_TRUE(nfutest::RunEventLoopUntil([&] { return !endpoint->handled.empty(); }, 3000));
    ASSERT_EQ(endpoint->handled.size(), 1u);
    EXPECT_EQ(endpoint->handled[0].handler, "InfoReply");
    EXPECT_EQ(endpoint->handled[0].source, DEVICE);
    EXPECT_EQ(simulator.Received(bxProtocol::OP_INFO_REQUEST).size(), 1u);

    // Broken headers from the device's side are dropped; the valid marker
    // sent behind them proves they arrived first.
    endpoint->handled.clear();
    Bytes wrongMagic = Header(bxProtocol::OP_CONNECT_ACK);
    wrongMagic[3] = 0x79;
    Bytes reserved = Header(bxProtocol::OP_CONNECT_ACK);
    reserved[7] = 1;
    RawPeer peer(lab->DeviceNamespace());
    peer.SendToHost(Header(bxProtocol::OP_CONNECT_ACK, 7));
    peer.SendToHost(wrongMagic);
    peer.SendToHost(reserved);
    peer.SendToHost(Header(bxProtocol::OP_FINISH_ACK));
    ASSERT_TRUE(nfutest::RunEventLoopUntil([&] { return !endpoint->handled.empty(); }, 3000));
    ASSERT_EQ(endpoint->handled.size(), 1u);
    EXPECT_EQ(endpoint->handled[0].handler, "FinishAck");
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(UpdateSocketLabTest, InterfaceListsFollowTheLabInterfaces)
{
    nfulab::NetnsScope inside(lab->HostNamespace());
    ASSERT_TRUE(inside.Ok()) << inside.Error();
    nfutest::RecordingEndpoint endpoint;
    EXPECT_EQ(endpoint.GetInterfaces().addresses, (std::vector<uint32_t>{HOST}));
    EXPECT_EQ(endpoint.GetInterfaces().masks, (std::vector<uint32_t>{0xFFFFFF00}));
    EXPECT_EQ(endpoint.GetInterfaces().broadcasts, (std::vector<uint32_t>{0x0A4D00FF}));
    EXPECT_FALSE(endpoint.RefreshInterfaces());

    // Interfaces with a loopback or a multicast address are not usable.
    const int loopbackLink = lab->AddLink(false);
    const int multicastLink = lab->AddLink(false);
    ASSERT_GE(loopbackLink, 0);
    ASSERT_GE(multicastLink, 0);
    ASSERT_TRUE(InHost("addr add 127.0.0.9/8 dev " + lab->HostInterface(loopbackLink)));
    ASSERT_TRUE(InHost("addr add 224.0.0.9/24 dev " + lab->HostInterface(multicastLink)));
    EXPECT_FALSE(endpoint.RefreshInterfaces());
    EXPECT_EQ(endpoint.GetInterfaces().addresses, (std::vector<uint32_t>{HOST}));

    // A veth added, then taken away again.
    const int second = lab->AddLink();
    ASSERT_GE(second, 0);
    EXPECT_TRUE(endpoint.RefreshInterfaces());
    const uint32_t secondAddress = bxProtocol::ParseAddress(lab->Link(second).hostAddress);
    EXPECT_EQ(endpoint.GetInterfaces().addresses, (std::vector<uint32_t>{HOST, secondAddress}));
    EXPECT_EQ(endpoint.GetInterfaces().broadcasts, (std::vector<uint32_t>{0x0A4D00FF, secondAddress | 0xFF}));
    EXPECT_FALSE(endpoint.RefreshInterfaces());
    ASSERT_TRUE(lab->RemoveLink(second));
    EXPECT_TRUE(endpoint.RefreshInterfaces());
    EXPECT_EQ(endpoint.GetInterfaces().addresses, (std::vector<uint32_t>{HOST}));
}

}  // namespace
