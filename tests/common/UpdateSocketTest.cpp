// The update endpoint: header validation and dispatch, reading fields of a
// received datagram, the interface lists, the socket's life with its
// failure messages, and sending and receiving on loopback in a namespace of
// the test's own.
#include "OwnNetworkNamespace.h"
#include "DispatchRecorder.h"
#include "PortHolder.h"
#include "RecordingEndpoint.h"

#include "Network/AdapterRecord.h"
#include "common/endpoint/InterfaceLists.h"
#include "common/protocol/UpdateProtocol.h"
#include "support/MessageBoxRecorder.h"
#include "support/ToolkitSession.h"

#include <gtest/gtest.h>
#include <wx/log.h>


namespace {

using namespace bxProtocol;
using Bytes = std::vector<uint8_t>;

// The buffer starts with at least 8 bytes because PutHeader writes a full header, and only then is
// it cut or kept at the wanted length. Datagram(op, 7) thus gives a header without its last byte,
// and Datagram(op, 100) gives a header followed by 92 zero bytes.
Bytes Datagram(uint16_t opcode, size_t length = 8)
{
    Bytes bytes(std::max<size_t>(length, 8), 0);
    PutHeader(bytes.data(), opcode);
    bytes.resize(length);
    return bytes;
}

using nfutest::DispatchRecorder;

// Collects the debug log lines written while it exists.
class DebugLogCapture : public wxLog {
public:
    // SetActiveTarget returns the target it replaces, which the destructor puts back. Raising the
    // level to wxLOG_Max keeps debug messages from being filtered out before they arrive here. A
    // capture declared ahead of an endpoint also sees what the endpoint logs while it is
    // constructed.
    DebugLogCapture() : m_previous(wxLog::SetActiveTarget(this)) { wxLog::SetLogLevel(wxLOG_Max); }
    ~DebugLogCapture() override { wxLog::SetActiveTarget(m_previous); }

    struct Line {
        wxString text;
        wxString file;
        wxString function;
    };
    std::vector<Line> lines;

protected:
    // This is the hook that still carries the source file and function along with the text.
    // Messages of other levels are swallowed: they are neither kept nor passed on to the previous
    // target.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (level == wxLOG_Debug)
            lines.push_back({msg, info.filename, info.func});
    }

private:
    wxLog* m_previous;
};

// A valid header is 0x1234, 0x5678, the opcode and a zero 16-bit field, all big-endian. Each
// broken case departs from a valid ConnectAck in one respect only, so a failure points to a single
// rule.
TEST(UpdateSocketDispatchTest, HeaderRulesDecideWhatIsDropped)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool dispatched;
    };
    // Each of these changes one byte: 0x1234 becomes 0x1235, 0x5678 becomes 0x5778, and the two
    // reserved bytes are set one at a time, so a check that looks at only half of a 16-bit field
    // is noticed.
    Bytes wrongMagic1 = Datagram(OP_CONNECT_ACK);
    wrongMagic1[1] = 0x35;
    Bytes wrongMagic2 = Datagram(OP_CONNECT_ACK);
    wrongMagic2[2] = 0x57;
    Bytes reservedHigh = Datagram(OP_CONNECT_ACK);
    reservedHigh[6] = 0x01;
    Bytes reservedLow = Datagram(OP_CONNECT_ACK);
    reservedLow[7] = 0x01;
    const Case cases[] = {
        {"exactly 8 bytes", Datagram(OP_CONNECT_ACK), true},
        {"longer than the header", Datagram(OP_CONNECT_ACK, 100), true},
        {"7 bytes", Datagram(OP_CONNECT_ACK, 7), false},
        {"empty", Bytes(), false},
        {"wrong first magic", wrongMagic1, false},
        {"wrong second magic", wrongMagic2, false},
        {"reserved high byte set", reservedHigh, false},
        {"reserved low byte set", reservedLow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh endpoint for each case keeps a datagram handled earlier from counting towards
        // this one.
        DispatchRecorder endpoint;
        endpoint.OnDatagram(c.bytes.data(), c.bytes.size(), 0x0A4D000A);
        EXPECT_EQ(endpoint.handled.size(), c.dispatched ? 1u : 0u);
    }
    DispatchRecorder endpoint;
    // The length alone would satisfy the 8-byte minimum, so this one has to be dropped because of
    // the null pointer.
    endpoint.OnDatagram(nullptr, 8, 1);
    EXPECT_TRUE(endpoint.handled.empty());
}

// Opcodes are written as numbers instead of the protocol constants, so a changed constant shows up
// here. Some replies share a handler: 0x0141 and 0x0142 both go to EraseAck, 0x0251 and 0x0252
// both to WriteAck.
TEST(UpdateSocketDispatchTest, EachReplyOpcodeReachesItsHandler)
{
    struct Case {
        uint16_t opcode;
        const char* handler;  // null: dropped
    };
    const Case cases[] = {
        {0x0011, "InfoReply"},       {0x0021, "ConnectAck"},         {0x0031, "FinishAck"},
        {0x0081, "MacSerialSucceeded"}, {0x0082, "MacSerialFailed"}, {0x0141, "EraseAck"},
        {0x0142, "EraseAck"},        {0x0251, "WriteAck"},           {0x0252, "WriteAck"},
        {0x0F11, "Screenshot"},
        // The program's own requests, heard back, and opcodes nobody sends.
        {0x0010, nullptr}, {0x0020, nullptr}, {0x0250, nullptr}, {0x0F10, nullptr}, {0x0000, nullptr},
        {0x0012, nullptr}, {0x0143, nullptr}, {0x0253, nullptr}, {0x1100, nullptr}, {0xFFFF, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.opcode);
        DispatchRecorder endpoint;
        const Bytes bytes = Datagram(c.opcode, 20);
        endpoint.OnDatagram(bytes.data(), bytes.size(), 0x0A4D000A);
        if (!c.handler) {
            EXPECT_TRUE(endpoint.handled.empty());
            continue;
        }
        ASSERT_EQ(endpoint.handled.size(), 1u);
        EXPECT_EQ(endpoint.handled[0].handler, c.handler);
        EXPECT_EQ(endpoint.handled[0].source, 0x0A4D000Au);
        // The handler is given the whole datagram, header included, not just the 12 bytes behind
        // it.
        EXPECT_EQ(endpoint.handled[0].bytes, bytes);
    }
}

TEST(ReceivedDatagramTest, FieldsBeyondTheEndReadAsZero)
{
    // Thirteen bytes, so the last valid offset is 12. The text part begins at 8: A, B, a NUL at
    // 10, C at 11 and 0xFF at 12.
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x00, 0x11, 0x00, 0x00, 'A', 'B', 0, 'C', 0xFF};
    const bxReceivedDatagram datagram(bytes, sizeof bytes, 7);
    EXPECT_EQ(datagram.GetOpcode(), 0x0011);
    EXPECT_EQ(datagram.BigEndian16(0), 0x1234);
    EXPECT_EQ(datagram.BigEndian32(0), 0x12345678u);
    EXPECT_EQ(datagram.BigEndian16(12), 0xFF00);      // half inside, half beyond
    // Offsets 11 and 12 give 0x43 and 0xFF, and the two missing bytes count as zero in the low
    // half.
    EXPECT_EQ(datagram.BigEndian32(11), 0x43FF0000u);
    EXPECT_EQ(datagram.BigEndian32(13), 0u);
    // Adding 2 to this offset wraps to 0. A reader that checked only the wrapped sum would pick up
    // 0x12 and 0x34 from the start and return 0x1234.
    EXPECT_EQ(datagram.BigEndian32(size_t(-2)), 0u);  // no wrap-around past the end
    EXPECT_EQ(datagram.Byte(13), 0);

    EXPECT_EQ(datagram.Text(8, 18), "AB");        // ends at the NUL byte
    EXPECT_EQ(datagram.Text(8, 1), "A");          // ends at the field's width
    EXPECT_EQ(datagram.Text(11, 18), "C\xFF");    // ends at the end of the datagram
    EXPECT_EQ(datagram.Text(56, 200), "");        // begins beyond the end
}

TEST(InterfaceListsTest, UsableAdaptersGiveAddressMaskAndBroadcast)
{
    auto encode = [](uint32_t host) { return bxAdapterAddressToHostOrder(host); };  // the swap is its own inverse
    const uint32_t addresses[] = {encode(0xC0A8010A), encode(0x7F000001), encode(0xE0000005), encode(0xFFFFFFFF),
                                  encode(0),          encode(0xDFFFFFFE), encode(0xA9FE0304), encode(0x7E000001)};
    const uint32_t masks[] = {encode(0xFFFFFF00), encode(0xFF000000), encode(0xFFFFFF00), encode(0),
                              encode(0),          encode(0xFFFFFF00), encode(0xFFFF0000), encode(0xFF000000)};
    const bxInterfaceLists lists = bxInterfaceLists::FromAdapters(addresses, masks, 8);
    // 127.x, 224.x and above, and an adapter without address are left out.
    EXPECT_EQ(lists.addresses, (std::vector<uint32_t>{0xC0A8010A, 0xDFFFFFFE, 0xA9FE0304, 0x7E000001}));
    EXPECT_EQ(lists.masks, (std::vector<uint32_t>{0xFFFFFF00, 0xFFFFFF00, 0xFFFF0000, 0xFF000000}));
    // A broadcast is the address with all host bits set: 0xC0A8010A with mask 0xFFFFFF00 gives
    // 0xC0A801FF. The three lists stay parallel and keep the adapter order, with no gaps for
    // skipped entries.
    EXPECT_EQ(lists.broadcasts, (std::vector<uint32_t>{0xC0A801FF, 0xDFFFFFFF, 0xA9FEFFFF, 0x7EFFFFFF}));

    // Two lists built separately compare equal by content. With a count of 1 only the first
    // adapter is read, so that list differs from the one made from all eight.
    EXPECT_EQ(bxInterfaceLists::FromAdapters(addresses, masks, 1), bxInterfaceLists::FromAdapters(addresses, masks, 1));
    EXPECT_NE(bxInterfaceLists::FromAdapters(addresses, masks, 1), bxInterfaceLists::FromAdapters(addresses, masks, 8));
}

TEST(UpdateProtocolTest, AddressesFormatAndParseMostSignificantFirst)
{
    EXPECT_EQ(FormatAddress(0xC0A8010A), "192.168.1.10");
    EXPECT_EQ(FormatAddress(0xFFFFFFFF), "255.255.255.255");
    EXPECT_EQ(ParseAddress("192.168.1.10"), 0xC0A8010Au);
    EXPECT_EQ(ParseAddress("10.77.0.1"), 0x0A4D0001u);

    uint8_t block[4];
    PutLittleEndian32(block, 2);
    EXPECT_EQ(Bytes(block, block + 4), (Bytes{2, 0, 0, 0}));
    PutBigEndian16(block, 256);
    EXPECT_EQ(Bytes(block, block + 2), (Bytes{1, 0}));
    // The array is left uninitialised on purpose of the check below: PutHeader has to write all 8
    // bytes itself, the two reserved zeros included.
    uint8_t header[8];
    PutHeader(header, OP_INFO_REQUEST);
    EXPECT_EQ(Bytes(header, header + 8), (Bytes{0x12, 0x34, 0x56, 0x78, 0x00, 0x10, 0, 0}));
}

TEST(UpdateSocketTest, StartsWithSocketTimerAndIdleStateAndASecondOneLeavesThePortAlone)
{
    NFU_ENTER_OWN_NETWORK_NAMESPACE(ns);
    // The recorder has to exist before an endpoint is constructed, since a failed start shows its
    // message from the constructor.
    nfutest::MessageBoxRecorder recorder;
    bxUpdateSocket endpoint;
    EXPECT_TRUE(endpoint.HasSocket());
    EXPECT_TRUE(endpoint.IsTimerRunning());
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_TRUE(endpoint.GetInterfaces().addresses.empty());  // loopback only
    // Nothing has been shown so far, so the single message counted further down belongs to the
    // second endpoint.
    EXPECT_TRUE(recorder.Messages().empty());
    // With address reuse a second endpoint could bind the same port and take
    // the first one's unicast replies: it finds the port held instead.
    bxUpdateSocket second;
    EXPECT_FALSE(second.HasSocket());
    EXPECT_FALSE(second.IsTimerRunning());
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_TRUE(recorder.Messages()[0].message.StartsWith("Error initializing the Firmware Update Socket."));
}

TEST(UpdateSocketTest, PortHeldElsewhereIsReportedAndTheEndpointStaysQuiet)
{
    NFU_ENTER_OWN_NETWORK_NAMESPACE(ns);
    nfutest::PortHolder holder;
    ASSERT_TRUE(holder.Bound());
    nfutest::MessageBoxRecorder recorder;
    DebugLogCapture log;
    nfutest::RecordingEndpoint endpoint;
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].message,
              "Error initializing the Firmware Update Socket.\n"
              "There might be another Pellmora or Drossel application running.\n"
              "Another solution might be to switch of your Firewall and restart your computer.");
    EXPECT_EQ(recorder.Messages()[0].caption, "Message");
    EXPECT_FALSE(endpoint.HasSocket());
    EXPECT_FALSE(endpoint.IsTimerRunning());

    // Sending fails and says so in the debug log, from Send.
    endpoint.sendForReal = true;
    const Bytes request = Datagram(OP_INFO_REQUEST);
    EXPECT_FALSE(endpoint.Send(request.data(), request.size(), "127.0.0.1"));
    // The capture was in place before the endpoint was constructed, so a count of one also shows
    // that the failed start itself wrote no debug line.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].text.StartsWith("Write Datagram Socket Failed.<")) << log.lines[0].text;
    EXPECT_TRUE(log.lines[0].text.EndsWith(">"));
    // Only the end of the path is compared, because what comes before it depends on where the
    // sources were built.
    EXPECT_TRUE(log.lines[0].file.EndsWith("network-update/common/endpoint/UpdateSocket.cpp")) << log.lines[0].file;
    EXPECT_TRUE(log.lines[0].function.Contains("Send")) << log.lines[0].function;

    // Binding one address of the held port fails as well.
    recorder.Clear();
    endpoint.Rebind(0x7F000001, 0x7FFFFFFF);
    endpoint.ShowQueuedPrompts();
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].message, "socket error");
    EXPECT_EQ(recorder.Messages()[0].caption, "Message");
    // The broadcast list takes the new address even though the bind failed.
    EXPECT_EQ(endpoint.GetInterfaces().broadcasts, (std::vector<uint32_t>{0x7FFFFFFF}));

    // Once the port is free, a rebind brings the endpoint to work.
    holder.Release();
    recorder.Clear();
    endpoint.Rebind(0x7F000001, 0x7FFFFFFF);
    // Queued prompts have to be run before the check, or an error still waiting in the queue would
    // pass for success.
    endpoint.ShowQueuedPrompts();
    EXPECT_TRUE(recorder.Messages().empty());
    EXPECT_TRUE(endpoint.HasSocket());
    // The timer was not running after the failed start, so the successful rebind must have started
    // it.
    EXPECT_TRUE(endpoint.IsTimerRunning());
}

TEST(UpdateSocketTest, SendsAndReceivesOverLoopback)
{
    NFU_ENTER_OWN_NETWORK_NAMESPACE(ns);
    DebugLogCapture log;
    DispatchRecorder endpoint;
    endpoint.sendForReal = true;
    ASSERT_TRUE(endpoint.HasSocket());

    const Bytes ack = Datagram(OP_CONNECT_ACK);
    const Bytes tooShort = Datagram(OP_CONNECT_ACK, 7);
    Bytes oversized = Datagram(OP_SCREENSHOT_REPLY, 2000);
    // The payload gets a counting pattern, so the comparison below checks content as well as
    // length. It starts at 8 to leave the header valid.
    for (size_t i = 8; i < oversized.size(); ++i)
        oversized[i] = static_cast<uint8_t>(i);
    EXPECT_TRUE(endpoint.Send(tooShort.data(), tooShort.size(), "127.0.0.1"));
    EXPECT_TRUE(endpoint.Send(ack.data(), ack.size(), "127.0.0.1"));
    EXPECT_TRUE(endpoint.Send(oversized.data(), oversized.size(), "127.0.0.1"));
    EXPECT_TRUE(log.lines.empty());

    // The short one was sent first: handled, it would come first.
    ASSERT_TRUE(nfutest::RunEventLoopUntil([&] { return endpoint.handled.size() >= 2; }, 3000));
    ASSERT_EQ(endpoint.handled.size(), 2u);
    EXPECT_EQ(endpoint.handled[0].handler, "ConnectAck");
    EXPECT_EQ(endpoint.handled[0].source, 0x7F000001u);
    EXPECT_EQ(endpoint.handled[0].bytes, ack);
    EXPECT_EQ(endpoint.handled[1].handler, "Screenshot");
    // No more than 1536 bytes are read.
    EXPECT_EQ(endpoint.handled[1].bytes, Bytes(oversized.begin(), oversized.begin() + MAX_DATAGRAM_SIZE));
}

TEST(UpdateSocketTest, FailedSendIsLoggedAndReportedFalse)
{
    NFU_ENTER_OWN_NETWORK_NAMESPACE(ns);  // loopback only: no route for a broadcast
    DebugLogCapture log;
    nfutest::RecordingEndpoint endpoint;
    endpoint.sendForReal = true;
    const Bytes request = Datagram(OP_INFO_REQUEST);
    // The port is free here, so the failure comes from the send itself and not from a missing
    // socket. Both kinds are logged with the same opening words.
    EXPECT_FALSE(endpoint.Send(request.data(), request.size(), "255.255.255.255"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].text.StartsWith("Write Datagram Socket Failed.<"));
}

TEST(UpdateSocketTest, RefreshInterfacesFollowsTheAdapters)
{
    NFU_ENTER_OWN_NETWORK_NAMESPACE(ns);
    nfutest::RecordingEndpoint endpoint;
    EXPECT_TRUE(endpoint.GetInterfaces().addresses.empty());
    // The return value tells whether the lists changed, and an unchanged empty list gives false.
    EXPECT_FALSE(endpoint.RefreshInterfaces());

    // The commands are chained with &&, so any failing step fails the assertion. The peer nfe1 has
    // only a 127.x address and must not show up in the lists.
    ASSERT_TRUE(ns.Run("ip link add nfe0 type veth peer name nfe1 && ip link set nfe0 up && "
                       "ip addr add 10.77.0.1/24 dev nfe0 && ip addr add 127.0.0.9/8 dev nfe1"));
    EXPECT_TRUE(endpoint.RefreshInterfaces());
    EXPECT_EQ(endpoint.GetInterfaces().addresses, (std::vector<uint32_t>{0x0A4D0001}));
    EXPECT_EQ(endpoint.GetInterfaces().masks, (std::vector<uint32_t>{0xFFFFFF00}));
    EXPECT_EQ(endpoint.GetInterfaces().broadcasts, (std::vector<uint32_t>{0x0A4D00FF}));
    EXPECT_FALSE(endpoint.RefreshInterfaces());

    // A rebind narrows the broadcast list until the next refresh restores it.
    endpoint.Rebind(0x0A4D0001, 0x0A4D00FF);
    endpoint.Rebind(0, 0x0A4DFFFF);
    EXPECT_EQ(endpoint.GetInterfaces().broadcasts, (std::vector<uint32_t>{0x0A4DFFFF}));
    // No adapter has changed, yet this returns true: the comparison is with the current lists,
    // which the rebind altered.
    EXPECT_TRUE(endpoint.RefreshInterfaces());
    EXPECT_EQ(endpoint.GetInterfaces().broadcasts, (std::vector<uint32_t>{0x0A4D00FF}));

    // The old entry is deleted first, since Linux would otherwise hold the same address twice with
    // different prefixes. With /16 the mask becomes 0xFFFF0000 while the address stays the same,
    // so comparing addresses alone would miss the change.
    ASSERT_TRUE(ns.Run("ip addr del 10.77.0.1/24 dev nfe0 && ip addr add 10.77.0.1/16 dev nfe0"));
    EXPECT_TRUE(endpoint.RefreshInterfaces());  // only the mask (and broadcast) changed
    EXPECT_EQ(endpoint.GetInterfaces().masks, (std::vector<uint32_t>{0xFFFF0000}));
}

}  // namespace
