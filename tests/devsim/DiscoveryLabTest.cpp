// Info replies byte for byte, who answers which destination, and what the
// simulator drops, with real datagrams between the lab's namespaces.
#include "DevsimLab.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace devsimtest {
namespace {

// Sends info requests from a real socket in the lab's host namespace to simulated devices in the
// other one, and checks both what arrives and what the simulator logged. Each test configures its
// devices, calls Start, and then talks through m_Client. Start replaces simulator and client, so a
// loop that calls it again begins with an empty log and counts only its own round. Silence can be
// shown only by waiting, so the tests for missing replies use short time-outs. Datagrams are
// written as spaced hex and parsed by FromHex, which stops at the first token that is not hex.
Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    std::istringstream in(hex);
    for (unsigned value; in >> std::hex >> value;) bytes.push_back(uint8_t(value));
    return bytes;
}

// The set hides repeated replies, so callers compare the number of datagrams as well.
std::set<std::string> Senders(const std::vector<Datagram>& datagrams)
{
    std::set<std::string> senders;
    for (const Datagram& d : datagrams) senders.insert(d.from);
    return senders;
}

TEST_F(DevsimLab, InfoRepliesFollowTheWireTableByteForByte)
{
    devsim::DeviceConfig stage = Device("10.77.0.20", 1001);
    stage.name = "Stage Left";
    stage.mac = {{0x00, 0x50, 0xC2, 0x12, 0x34, 0x56}};
    stage.platform = 0x0102;
    stage.staticAddress = Address("10.77.0.20");
    stage.staticMask = Address("255.255.255.0");
    stage.gateway = Address("10.77.0.254");
    stage.firmware = "2.4.1";

    // The largest serial a 16-bit field can hold, to show that both of its bytes are sent.
    devsim::DeviceConfig longName = Device("10.77.0.21", 0xFFFF);
    longName.name = "ABCDEFGHIJKLMNOPQRS";  // one more than the field holds
    longName.platform = 7;
    longName.firmware = "1.0";
    // Without the prefix the version text starts directly at byte 56; with it, 55 AA comes first.
    longName.firmwarePrefix = false;

    devsim::DeviceConfig bare = Device("10.77.0.22", 5);
    bare.name = "Bare";
    bare.hasFirmware = false;
    const std::vector<devsim::DeviceConfig> devices{stage, longName, bare};
    ASSERT_NO_FATAL_FAILURE(Start(devices));

    // After the 8-byte header come the name (18 bytes), MAC at 26, serial at 32, static address at
    // 40, mask at 44, platform at 48 and firmware at 56. Numbers go highest byte first: serial
    // 1001 is 03 E9.
    Bytes withGateway = FromHex(
        "12 34 56 78 00 11 00 00  53 74 61 67 65 20 4C 65 66 74 00 00 00 00 00 00 00 00 "
        "00 50 C2 12 34 56  03 E9  00 00 00 00 00 00  0A 4D 00 14  FF FF FF 00  01 02  00 00 00 00 00 00 "
        "55 AA 32 2E 34 2E 31 00");
    // A gateway sits at byte 182, so its reply is filled with zeros up to there and has 186 bytes.
    // The replies without one end at the zero that closes the firmware text.
    withGateway.resize(182, 0);
    withGateway.insert(withGateway.end(), {0x0A, 0x4D, 0x00, 0xFE});
    const struct {
        const char* address;
        Bytes expected;
    } cases[] = {
        {"10.77.0.20", withGateway},
        {"10.77.0.21", FromHex("12 34 56 78 00 11 00 00  41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 "
                               "00 50 C2 00 00 01  FF FF  00 00 00 00 00 00  00 00 00 00  00 00 00 00  00 07 "
                               "00 00 00 00 00 00  31 2E 30 00")},
        {"10.77.0.22", FromHex("12 34 56 78 00 11 00 00  42 61 72 65 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                               "00 50 C2 00 00 01  00 05  00 00 00 00 00 00  00 00 00 00  00 00 00 00  00 01 "
                               "00 00 00 00 00 00  FF 00")},
    };
    for (const auto& c : cases) {
        Datagram reply = m_Client->Ask(Request(devsim::OP_INFO_REQUEST, 8), c.address);
        EXPECT_EQ(reply.from, c.address);
        // Compared as hex text, so a mismatch prints both datagrams in readable form.
        EXPECT_EQ(devsim::HexBytes(reply.data), devsim::HexBytes(c.expected)) << c.address;
    }
}

TEST_F(DevsimLab, EachDestinationReachesItsDevicesAndEachAnswersFromItsOwnAddress)
{
    devsim::DeviceConfig second = Device("10.78.0.10", 3);
    second.interfaceName = m_Lab->DeviceInterface(1);
    devsim::DeviceConfig foreign = Device("192.168.77.20", 4);  // outside every subnet of the host
    const std::vector<devsim::DeviceConfig> devices{Device("10.77.0.10", 1), Device("10.77.0.11", 2), second,
                                                    foreign};
    ASSERT_NO_FATAL_FAILURE(Start(devices));

    const struct {
        const char* destination;
        std::set<std::string> answering;
    } cases[] = {
        {"255.255.255.255", {"10.77.0.10", "10.77.0.11", "192.168.77.20"}},  // through the default route
        {"10.77.0.255", {"10.77.0.10", "10.77.0.11"}},
        {"10.78.0.255", {"10.78.0.10"}},
        {"10.77.0.11", {"10.77.0.11"}},
        {"192.168.77.20", {"192.168.77.20"}},
    };
    for (const auto& c : cases) {
        m_Client->Send(Request(devsim::OP_INFO_REQUEST, 8), c.destination);
        std::vector<Datagram> replies = m_Client->ReceiveAll();
        EXPECT_EQ(Senders(replies), c.answering) << c.destination;
        // Together with the set above, this proves exactly one reply from each device.
        EXPECT_EQ(replies.size(), c.answering.size()) << c.destination;
        for (const Datagram& d : replies) EXPECT_EQ(d.fromPort, devsim::kPort);
    }

    // The log has the bytes and the addresses of both directions.
    std::vector<devsim::LogEntry> received = m_Simulator->Received(devsim::OP_INFO_REQUEST);
    // One entry for each of the five datagrams sent, however many devices heard it. The replies
    // below add up to 3 + 2 + 1 + 1 + 1 = 8.
    ASSERT_EQ(received.size(), 5u);
    // The log keeps the destination the datagram was sent to, here the broadcast address, and not
    // the address of a device that heard it.
    EXPECT_EQ(devsim::Dotted(received[0].local), "255.255.255.255");
    EXPECT_EQ(devsim::Dotted(received[0].peer), nfulab::Lab::kHostAddress);
    EXPECT_EQ(devsim::HexBytes(received[0].data), "12 34 56 78 00 10 00 00");
    std::vector<devsim::LogEntry> sent = m_Simulator->Sent(devsim::OP_INFO_REPLY);
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(devsim::FormatLogEntry(sent.back()).find(" tx 192.168.77.20 > 10.77.0.1:"), 5u);
}

// Real devices answer to port 6464, whatever port a request came from; the
// lenient simulator answers to the sender's port.
TEST_F(DevsimLab, RepliesGoToPort6464UnlessLenient)
{
    for (bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "lenient");
        ASSERT_NO_FATAL_FAILURE(Start({Device("10.77.0.10")}, strict));
        HostClient elsewhere(m_Lab->HostNamespace(), 0);  // any free port
        ASSERT_TRUE(elsewhere.Ok()) << elsewhere.Error();
        for (const char* destination : {"10.77.0.10", "255.255.255.255"}) {
            SCOPED_TRACE(destination);
            elsewhere.Send(Request(devsim::OP_INFO_REQUEST, 8), destination);
            // Both sockets are open in either mode, so a reply to the wrong port would be caught
            // by the deaf one and not just go missing.
            HostClient& hearing = strict ? *m_Client : elsewhere;
            HostClient& deaf = strict ? elsewhere : *m_Client;
            Datagram reply = hearing.Receive();
            EXPECT_EQ(reply.from, "10.77.0.10");
            EXPECT_EQ(devsim::OpcodeOf(reply.data), devsim::OP_INFO_REPLY);
            EXPECT_TRUE(deaf.Receive(200).data.empty());
        }
        std::vector<devsim::LogEntry> sent = m_Simulator->Sent(devsim::OP_INFO_REPLY);
        ASSERT_EQ(sent.size(), 2u);
        // The second socket cannot have been given port 6464, as m_Client holds it, so the port
        // alone tells the modes apart.
        EXPECT_EQ(sent[0].peerPort == devsim::kPort, strict);
    }
}

TEST_F(DevsimLab, MalformedRequestsAreDroppedAndLogged)
{
    ASSERT_NO_FATAL_FAILURE(Start({Device("10.77.0.10")}));
    const char* malformed[] = {
        "12 34 56 79 00 10 00 00",     // wrong magic
        "12 34 56 78 00 10 00 01",     // reserved field not zero
        "12 34 56 78 00 10 00",        // shorter than the header
        "12 34 56 78 00 10 00 00 00",  // an info request has 8 bytes
        "12 34 56 78 00 20 00 00",     // a connect without its address
        "12 34 56 78 00 11 00 00",     // a reply, not a request
    };
    for (const char* hex : malformed) {
        m_Client->Send(FromHex(hex), "10.77.0.10");
        // The wait also gives the simulator time to log this drop before the next datagram goes
        // out and the events are counted.
        EXPECT_TRUE(m_Client->Receive(300).data.empty()) << hex;
    }
    std::vector<std::string> events = m_Simulator->Events();
    // One drop for each of the six malformed datagrams: a lower count means one was ignored
    // without a trace, a higher one that something was logged twice.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.find("dropped") != std::string::npos; }),
              6);
    // The device still answers a proper request.
    EXPECT_EQ(m_Client->Ask(Request(devsim::OP_INFO_REQUEST, 8), "10.77.0.10").from, "10.77.0.10");
}

TEST_F(DevsimLab, JitterSpreadsDiscoveryReplies)
{
    std::vector<devsim::DeviceConfig> devices;
    for (int i = 0; i < 40; ++i) {
        // Addresses and serials (100 to 139) differ, so these are 40 separate devices answering
        // one broadcast.
        devices.push_back(Device(m_Lab->DeviceAddress(i), uint16_t(100 + i)));
        devices.back().faults.jitterMs = 400;
    }
    ASSERT_NO_FATAL_FAILURE(Start(devices));
    m_Client->Send(Request(devsim::OP_INFO_REQUEST, 8), "255.255.255.255");
    // Waiting for all 40 to be sent keeps the count below from depending on the gaps between
    // replies; they queue in the client's socket until ReceiveAll reads them.
    ASSERT_TRUE(m_Simulator->WaitUntil([&] { return m_Simulator->Sent(devsim::OP_INFO_REPLY).size() == 40; }, 3000));
    EXPECT_EQ(m_Client->ReceiveAll(300).size(), 40u);
    std::vector<devsim::LogEntry> sent = m_Simulator->Sent(devsim::OP_INFO_REPLY);
    // Without jitter the replies would leave almost together. Forty draws from a range of 400 ms
    // should lie more than half of it apart from first to last.
    EXPECT_GT(sent.back().timeMs - sent.front().timeMs, 200.0);
}

}  // namespace
}  // namespace devsimtest
