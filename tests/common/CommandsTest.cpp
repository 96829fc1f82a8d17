// The configuration commands: identify, IP configuration, MAC address and
// serial number with its answers, and the display picture saved as BMP.
#include "EndpointFixture.h"
#include "app/StatusText.h"

#include "common/endpoint/InterfaceLists.h"
#include "common/protocol/ScreenshotBitmap.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/image.h>

namespace {

using namespace nfutest;
using namespace bxProtocol;

constexpr uint32_t DEVICE = 0x0A4D000A;  // 10.77.0.10
constexpr uint32_t OTHER = 0x0A4D000B;

class CommandsTest : public EndpointTest {
protected:
    // Builds the reply of a device with this serial and platform and leaves the rest at its
    // defaults. `selected` decides whether the commands that work on the selection address the
    // device.
    bxUpdateDevice* AddDevice(uint32_t address, uint16_t serial, uint16_t platform, bool selected = true)
    {
        DeviceReply reply;
        reply.serial = serial;
        reply.platform = platform;
        return EndpointTest::AddDevice(address, selected, reply);
    }

    void TwoInterfaces()
    {
        bxInterfaceLists lists;
        lists.addresses = {0x0A4D0001, 0xC0A80001};
        lists.masks = {0xFFFFFF00, 0xFFFF0000};
        lists.broadcasts = {0x0A4D00FF, 0xC0A8FFFF};
        endpoint.SetInterfaces(lists);
    }
};

// Identify sends one broadcast datagram for each selected device, and the device recognises itself
// by serial and platform in it. The device in the middle is not selected and must not show up.
TEST_F(CommandsTest, IdentifyNamesEachSelectedDeviceBySerialAndPlatform)
{
    AddDevice(DEVICE, 1234, 0x0102);
    AddDevice(0x0A4D0020, 9, 0x0300, false);
    AddDevice(OTHER, 0xFFFF, 0x0A0B);
    endpoint.Commands().Identify(5000);
    ASSERT_EQ(endpoint.sent.size(), 2u);
    // After eight bytes of header come the serial (1234 is 04 D2), the platform and the duration
    // (5000 is 13 88). The second datagram shows that a device without a serial, FF FF, is
    // addressed as well.
    EXPECT_EQ(endpoint.sent[0].bytes, (Bytes{0x12, 0x34, 0x56, 0x78, 0x00, 0x40, 0, 0, 0x04, 0xD2, 0x01, 0x02, 0x13, 0x88}));
    EXPECT_EQ(endpoint.sent[1].bytes, (Bytes{0x12, 0x34, 0x56, 0x78, 0x00, 0x40, 0, 0, 0xFF, 0xFF, 0x0A, 0x0B, 0x13, 0x88}));
    for (const SentDatagram& sent : endpoint.sent)
        EXPECT_EQ(sent.host, "255.255.255.255");
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);

    // Outside the idle state the command is dropped without a datagram.
    endpoint.sent.clear();
    endpoint.SetState(ST_WRITING);
    endpoint.Commands().Identify(5000);
    EXPECT_TRUE(endpoint.sent.empty());
}

TEST_F(CommandsTest, IpConfigurationGoesTwiceToEveryBroadcastAddress)
{
    TwoInterfaces();
    AddDevice(DEVICE, 1234, 0x0102);
    EXPECT_TRUE(endpoint.Commands().SetIPConfig(0xC0A80114, 0xFFFFFF00, 0xC0A801FE));
    std::vector<wxString> hosts;
    for (const SentDatagram& sent : endpoint.sent)
        hosts.push_back(sent.host);
    // One device, three broadcast addresses, two datagrams each: the general one first, then that
    // of each interface in list order.
    EXPECT_EQ(hosts, (std::vector<wxString>{"255.255.255.255", "255.255.255.255", "10.77.0.255", "10.77.0.255",
                                            "192.168.255.255", "192.168.255.255"}));
    // From offset 8 on: serial, platform, two zero bytes, then address, mask and gateway in
    // network order. The other bytes have to stay as Header made them.
    Bytes expected = Header(OP_SET_IP_CONFIG, 282);
    const uint8_t fields[] = {0x04, 0xD2, 0x01, 0x02, 0, 0, 192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 254};
    std::copy(std::begin(fields), std::end(fields), expected.begin() + 8);
    for (const SentDatagram& sent : endpoint.sent)
        EXPECT_EQ(sent.bytes, expected);
    // The command waits for no answer, so the endpoint is idle again at once.
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
}

TEST_F(CommandsTest, SeveralDevicesGetConsecutiveAddresses)
{
    AddDevice(DEVICE, 1, 0x0102);
    AddDevice(OTHER, 2, 0x0102);
    AddDevice(0x0A4D000C, 3, 0x0102, false);
    AddDevice(0x0A4D000D, 4, 0x0102);
    struct Case {
        uint32_t address, mask, gateway;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {0x0A000032, 0xFF000000, 0x0A0000FE, {0x0A000032, 0x0A000033, 0x0A000034}},
        {0, 0, 0, {0, 0, 0}},
    };
    const uint16_t serials[] = {1, 2, 4};
    for (const Case& c : cases) {
        endpoint.sent.clear();
        EXPECT_TRUE(endpoint.Commands().SetIPConfig(c.address, c.mask, c.gateway));
        // Fatal, because the loop below reads datagrams up to index 5.
        ASSERT_EQ(endpoint.sent.size(), 6u);  // no interface: 255.255.255.255 twice per device
        for (size_t i = 0; i < 3; ++i) {
            // Each device's two datagrams follow one another: 2 * i is the first and 2 * i + 1 its
            // repeat.
            const Bytes& bytes = endpoint.sent[2 * i].bytes;
            EXPECT_EQ(endpoint.sent[2 * i + 1].bytes, bytes);
            EXPECT_EQ(GetBigEndian16(&bytes[8]), serials[i]);
            EXPECT_EQ(GetBigEndian32(&bytes[14]), c.expected[i]);
            EXPECT_EQ(GetBigEndian32(&bytes[18]), c.mask);
            EXPECT_EQ(GetBigEndian32(&bytes[22]), c.gateway);
        }
    }
    // A running scan refuses the command, and the caller learns it from the return value.
    endpoint.sent.clear();
    endpoint.SetState(ST_SCANNING);
    EXPECT_FALSE(endpoint.Commands().SetIPConfig(0x0A000032, 0xFF000000, 0));
    EXPECT_TRUE(endpoint.sent.empty());
}

// The rules for static addresses: what would clash with a listed device or
// leave the subnet is refused before anything is sent.
TEST_F(CommandsTest, StaticAddressesThatWouldClashOrLeaveTheSubnetAreRefused)
{
    bxUpdateDevice* a = AddDevice(DEVICE, 1, 0x0102);  // 10.77.0.10
    bxUpdateDevice* b = AddDevice(OTHER, 2, 0x0102);   // 10.77.0.11
    AddDevice(0x0A4D000C, 3, 0x0102, false);           // 10.77.0.12, not a target
    // In this order `a` gets the address of the case and `b` the one after it.
    const std::vector<const bxUpdateDevice*> both = {a, b};
    const struct {
        uint32_t address, mask, gateway;
        const char* refusal;  // empty: sent
    } cases[] = {
        {0x0A4D0032, 0xFFFFFF00, 0x0A4D00FE, ""},
        {0x0A4D000A, 0xFFFFFF00, 0, ""},                     // the targets' own addresses, swapped round
        {0, 0, 0, ""},                                       // dynamic
        {0x0A4D000B, 0xFFFFFF00, 0, "from which"},           // b gets .12, a listed device's
        {0x0A4D00FE, 0xFFFFFF00, 0, "the broadcast address of the subnet 10.77.0.0/24"},
        {0x0A4D0000, 0xFFFFFF00, 0, "the network address of the subnet 10.77.0.0/24"},
        {0xFFFFFFFF, 0xFFFFFFFF, 0, "past the end"},         // + 1 would be 0.0.0.0
        {0x0A4D0032, 0xFFFFFFFF, 0, "past the end of the subnet 10.77.0.50/32"},
        {0x0A4D0032, 0xFFFFFFFE, 0, ""},                     // a /31 has no broadcast address
        {0x0A4D0032, 0xFFFFFF00, 0x0A4E0001, "The gateway 10.78.0.1 lies outside the subnet 10.77.0.0/24"},
        {0x0A4D0032, 0xFF00FF00, 0, "is not a network mask"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(bxProtocol::FormatAddress(c.address) + "/" + bxProtocol::FormatAddress(c.mask));
        endpoint.sent.clear();
        const wxString refusal = endpoint.Commands().CheckIPConfig(both, c.address, c.mask, c.gateway);
        // An empty `refusal` in the table means that the case is accepted; Contains holds for an
        // empty text too, so the next line needs no exception.
        EXPECT_EQ(refusal.empty(), *c.refusal == 0) << refusal;
        EXPECT_TRUE(refusal.Contains(c.refusal)) << refusal;
        // SetIPConfig must decide as CheckIPConfig did on the same arguments, and a refused case
        // must send nothing.
        EXPECT_EQ(endpoint.Commands().SetIPConfig(both, c.address, c.mask, c.gateway), refusal.empty());
        EXPECT_EQ(endpoint.sent.empty(), !refusal.empty());
    }
}

// Unlike the IP configuration, this command goes straight to the device's address and keeps the
// endpoint in a state of its own until the answer or the time-out.
TEST_F(CommandsTest, MacAndSerialGoToTheDeviceAndWaitForItsAnswer)
{
    bxUpdateDevice* device = AddDevice(DEVICE, 1234, 0x0102);
    const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0xAA, 0xBB, 0xCC};
    EXPECT_TRUE(endpoint.Commands().SetMacAndSerial(device, mac, 0x0105));
    EXPECT_EQ(endpoint.GetState(), ST_SETTING_MAC);
    EXPECT_EQ(bxStatusText(endpoint), "");
    ASSERT_EQ(endpoint.sent.size(), 1u);
    EXPECT_EQ(endpoint.sent[0].host, "10.77.0.10");
    // The fields start at offset 72: six bytes of MAC address, the new serial 0x0105, then the
    // platform. The device's present serial, 1234, is not among them.
    Bytes expected = Header(OP_SET_MAC_SERIAL, 136);
    const uint8_t fields[] = {0x00, 0x50, 0xC2, 0xAA, 0xBB, 0xCC, 0x01, 0x05, 0x01, 0x02};
    std::copy(std::begin(fields), std::end(fields), expected.begin() + 72);
    EXPECT_EQ(endpoint.sent[0].bytes, expected);

    // Five seconds, then the wait gives up, without sending again.
    endpoint.Ticks(50);
    EXPECT_EQ(endpoint.GetState(), ST_SETTING_MAC);
    // A tick is a tenth of a second. At 50 ticks the wait still holds; the 51st ends it.
    endpoint.Ticks(1);
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{"unable to set macaddress"});
    EXPECT_EQ(ui.messages[0].caption, "Message");
    EXPECT_EQ(endpoint.sent.size(), 1u);
}

TEST_F(CommandsTest, SuccessCountsTheSerialOnEmptiesTheListAndScans)
{
    bxUpdateDevice* device = AddDevice(DEVICE, 1234, 0x0102);
    AddDevice(OTHER, 1235, 0x0102);
    const uint8_t mac[6] = {};
    // Asks for the platform's counter before setting it; SetNextSerial takes no platform, and the
    // new value then shows under 0x0102.
    ASSERT_EQ(endpoint.Commands().NextSerialFor(0x0102), 1u);
    endpoint.Commands().SetNextSerial(41);
    ASSERT_TRUE(endpoint.Commands().SetMacAndSerial(device, mac, 41));
    // Two seconds, well inside the wait of five.
    endpoint.Ticks(20);
    ui.messages.clear();

    // From any address: the device may answer from the one it took with
    // its new MAC address.
    Reply(OP_SET_MAC_SERIAL_OK, 0x0A4D0077);
    // The serial is used up, so the counter goes from 41 to 42. The old list may hold an address
    // the device has given up, hence the empty list and the new scan.
    EXPECT_EQ(endpoint.Commands().NextSerialFor(0x0102), 42u);
    EXPECT_TRUE(pool.IsEmpty());
    EXPECT_EQ(endpoint.GetState(), ST_SCANNING);
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{"MAC And Serial Succesfully set!"});
    EXPECT_EQ(ui.messages[0].caption, "Message");

    // The first answer closed the assignment, so neither a repeat nor a contrary answer counts a
    // serial or shows a message.
    Reply(OP_SET_MAC_SERIAL_OK, DEVICE);  // answered already
    Reply(OP_SET_MAC_SERIAL_FAILED, DEVICE);
    EXPECT_EQ(endpoint.Commands().NextSerialFor(0x0102), 42u);
    EXPECT_EQ(ui.messages.size(), 1u);
    // Another platform starts at 1.
    EXPECT_EQ(endpoint.Commands().NextSerialFor(0x0103), 1u);
}

// One assignment at a time: after A's time-out was reported, B waits until
// A has answered or 30 seconds have passed, and A's late answer is A's.
TEST_F(CommandsTest, ALateAnswerIsCreditedToItsDeviceAndNoSecondAssignmentTakesIt)
{
    bxUpdateDevice* a = AddDevice(DEVICE, 1234, 0x0102);
    bxUpdateDevice* b = AddDevice(OTHER, 1235, 0x0102);
    const uint8_t mac[6] = {};
    endpoint.Commands().NextSerialFor(0x0102);
    endpoint.Commands().SetNextSerial(7);
    ASSERT_TRUE(endpoint.Commands().SetMacAndSerial(a, mac, 7));
    // One tick past the five seconds: the user is told and the state is idle, but the assignment
    // stays open in the background.
    endpoint.Ticks(51);
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{"unable to set macaddress"});
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);

    endpoint.sent.clear();
    // An answer is accepted from any address, so with two assignments open nobody could tell whose
    // it was. `b` is therefore refused, though the endpoint is idle.
    EXPECT_FALSE(endpoint.Commands().SetMacAndSerial(b, mac, 8));
    EXPECT_TRUE(endpoint.sent.empty());
    EXPECT_TRUE(endpoint.Commands().DescribeAwaitedAssignment().Contains("(10.77.0.10)"))
        << endpoint.Commands().DescribeAwaitedAssignment();

    // A answers late, from the address it took: credited to A, the list afresh.
    ui.messages.clear();
    // The same effects as an answer in time: serial counted, list emptied, scan started. Only the
    // message differs, and it names the device by its old address.
    Reply(OP_SET_MAC_SERIAL_OK, 0x0A4D0077);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_TRUE(ui.Texts()[0].Contains("(10.77.0.10) answered late: its MAC address and serial number are set"))
        << ui.Texts()[0];
    EXPECT_EQ(endpoint.Commands().NextSerialFor(0x0102), 8u);
    EXPECT_TRUE(pool.IsEmpty());
    EXPECT_EQ(endpoint.GetState(), ST_SCANNING);
    // The answer closes the assignment, so nothing is awaited any more.
    EXPECT_TRUE(endpoint.Commands().DescribeAwaitedAssignment().empty());
}

TEST_F(CommandsTest, AnAnswerCountsForThirtySecondsAfterTheCommand)
{
    bxUpdateDevice* device = AddDevice(DEVICE, 1234, 0x0102);
    const uint8_t mac[6] = {};
    endpoint.Commands().NextSerialFor(0x0102);
    // 300 ticks are 30 seconds, the last moment at which an answer counts. Each pass also shows
    // that the answer before it freed the way for a new assignment.
    for (int ticks : {299, 300}) {
        SCOPED_TRACE(ticks);
        ui.messages.clear();
        ASSERT_TRUE(endpoint.Commands().SetMacAndSerial(device, mac, 7));
        endpoint.Ticks(ticks);
        Reply(OP_SET_MAC_SERIAL_FAILED, DEVICE);
        // The time-out of five seconds has given the first message, the late refusal gives the
        // second.
        ASSERT_EQ(ui.Texts().size(), 2u);
        EXPECT_EQ(ui.Texts()[0], "unable to set macaddress");
        EXPECT_TRUE(ui.Texts()[1].Contains("answered late: it refused its MAC address and serial number"))
            << ui.Texts()[1];
    }
    // After 30 seconds the answer no longer counts, and a new assignment may go.
    ui.messages.clear();
    ASSERT_TRUE(endpoint.Commands().SetMacAndSerial(device, mac, 7));
    // One tick later the assignment is forgotten: the success that follows gives no message,
    // leaves the list alone and counts no serial.
    endpoint.Ticks(301);
    EXPECT_TRUE(endpoint.Commands().DescribeAwaitedAssignment().empty());
    Reply(OP_SET_MAC_SERIAL_OK, DEVICE);
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{"unable to set macaddress"});
    EXPECT_EQ(pool.GetCount(), 1u);
    EXPECT_EQ(endpoint.Commands().NextSerialFor(0x0102), 1u);
}

// A refusal ends the wait at once. As nothing changed on the device, its list entry stays and the
// serial is not used up.
TEST_F(CommandsTest, FailureAnswerIsReported)
{
    bxUpdateDevice* device = AddDevice(DEVICE, 1234, 0x0102);
    const uint8_t mac[6] = {};
    endpoint.Commands().NextSerialFor(0x0102);
    ASSERT_TRUE(endpoint.Commands().SetMacAndSerial(device, mac, 7));
    Reply(OP_SET_MAC_SERIAL_FAILED, DEVICE);
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{"Failed Setting MAC And Serial"});
    EXPECT_EQ(pool.GetCount(), 1u);
    EXPECT_EQ(endpoint.Commands().NextSerialFor(0x0102), 1u);
}

// Without an open assignment both answers are dropped, so a stray datagram can neither empty the
// list nor start a scan.
TEST_F(CommandsTest, AnswersNobodyAskedForAreIgnored)
{
    AddDevice(DEVICE, 1234, 0x0102);
    Reply(OP_SET_MAC_SERIAL_OK, DEVICE);
    Reply(OP_SET_MAC_SERIAL_FAILED, DEVICE);
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_EQ(pool.GetCount(), 1u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CommandsTest, MacAndSerialWaitsWhileAnUpdateRuns)
{
    bxUpdateDevice* device = AddDevice(DEVICE, 1234, 0x0102);
    const uint8_t mac[6] = {};
    endpoint.Commands().NextSerialFor(0x0102);
    // In each of these states the call has to return false, send nothing and leave the state as it
    // was.
    for (bxEndpointState busy : {ST_NEXT_DEVICE, ST_ERASING, ST_WRITING, ST_WAITING_FOR_SETTINGS}) {
        endpoint.SetState(busy);
        EXPECT_FALSE(endpoint.Commands().SetMacAndSerial(device, mac, 7));
        EXPECT_EQ(endpoint.GetState(), busy);
    }
    EXPECT_TRUE(endpoint.sent.empty());
    // A late answer does not end a run that started meanwhile, nor take its
    // list; the serial is counted and the user told.
    endpoint.SetState(ST_IDLE);
    ASSERT_TRUE(endpoint.Commands().SetMacAndSerial(device, mac, 7));
    // Set by hand after the command went out, to stand for an update that starts while the answer
    // is still due.
    endpoint.SetState(ST_WRITING);
    Reply(OP_SET_MAC_SERIAL_OK, DEVICE);
    EXPECT_EQ(endpoint.GetState(), ST_WRITING);
    EXPECT_EQ(pool.GetCount(), 1u);
    // The counter moves on by one from its own value, 1 to 2; it does not follow the serial 7 that
    // was sent.
    EXPECT_EQ(endpoint.Commands().NextSerialFor(0x0102), 2u);
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{"MAC And Serial Succesfully set!"});
}

// A display picture that shows when it is flipped or shifted.
bool Pixel(unsigned x, unsigned y) { return x == 0 || y == 0 || (x * 3 + y * 5) % 7 == 0 || (x < 5 && y < 3); }

// Builds the answer of a device: width and height at offsets 8 and 10, the picture from 16, the
// colours at 1040. One byte holds eight pixels one below the other, the lowest bit on top. With a
// width of 128, pixel (3, 10) lies in the second band, at 16 + 128 + 3 = 147, bit 2.
Bytes ScreenshotReply(unsigned width, unsigned height)
{
    Bytes reply = Header(OP_SCREENSHOT_REPLY, 1048);
    PutBigEndian16(&reply[8], uint16_t(width));
    PutBigEndian16(&reply[10], uint16_t(height));
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const size_t at = 16 + size_t(width) * (y / 8) + x;
            // The picture has room for 1024 bytes; the limit keeps a larger one from running into
            // the colours.
            if (Pixel(x, y) && at < 1040)
                reply[at] |= uint8_t(1 << (y % 8));
        }
    // Two colours of four bytes each, in the order blue, green, red, zero: first that of clear
    // pixels, then that of set ones.
    const uint8_t colours[8] = {0x10, 0x20, 0x30, 0, 0xF0, 0xE0, 0xD0, 0};
    std::copy(colours, colours + 8, reply.begin() + 1040);
    return reply;
}

// Put together byte by byte, so the result depends neither on the machine's byte order nor on
// alignment.
uint32_t LittleEndian32(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

TEST_F(CommandsTest, ScreenshotIsSavedAsAnUprightBitmap)
{
    struct Case {
        unsigned width, height;
        size_t fileSize;
    };
    // A file has 64 bytes before its rows, and each row takes one bit per pixel, filled up to a
    // multiple of four bytes. A width of 20 needs three bytes and gets four; a width of 100 needs
    // 13 and gets 16. The sizes 128 x 64, 1024 x 8 and 8 x 1024 fill the 1024 bytes of the reply
    // exactly.
    const Case cases[] = {
        {128, 64, 1088},        // rows of 16 bytes
        {20, 10, 64 + 10 * 4},  // rows padded to 4 bytes, exactly 10 of them
        {100, 30, 64 + 30 * 16},
        {1024, 8, 64 + 8 * 128},
        {8, 1024, 64 + 4 * 1024},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ui.asked.clear();
        endpoint.sent.clear();
        endpoint.Commands().RequestScreenshot(DEVICE);
        ASSERT_EQ(endpoint.sent.size(), 1u);
        EXPECT_EQ(endpoint.sent[0].bytes, Header(OP_SCREENSHOT_REQUEST));
        EXPECT_EQ(endpoint.sent[0].host, "10.77.0.10");

        const wxString path = PathOf("shot" + std::to_string(++n) + ".bmp");
        // The path the simulated user picks when the file dialog opens.
        ui.files.push_back(path);
        Deliver(ScreenshotReply(c.width, c.height), DEVICE);
        ASSERT_EQ(ui.asked.size(), 1u);
        EXPECT_TRUE(ui.asked[0].save);
        EXPECT_EQ(ui.asked[0].message, "Save Screenshot");
        // The device is not listed: no name; then the date and the time.
        const wxString proposal = ui.asked[0].defaultFile;
        // Only the form is checked, since date and time depend on the clock: "screenshot-" has 11
        // characters, eight digits of date follow, a hyphen at 19 and four digits of time.
        EXPECT_TRUE(proposal.StartsWith("screenshot-") && proposal.EndsWith(".bmp") &&
                    proposal.length() == wxString("screenshot-20261217-2145.bmp").length() &&
                    proposal.Mid(11, 8).IsNumber() && proposal[19] == '-' && proposal.Mid(20, 4).IsNumber())
            << proposal;
        EXPECT_EQ(ui.asked[0].wildcard, "Bitmap (*bmp)|*bmp");
        EXPECT_EQ(ui.asked[0].name, "filedlg");
        EXPECT_TRUE(ui.asked[0].style & wxFD_OVERWRITE_PROMPT);

        const Bytes file = ReadFile(path);
        ASSERT_EQ(file.size(), c.fileSize);
        // Fields of the BMP headers: file size at 2, start of the pixels at 10, width at 18,
        // height at 22, size of the pixels at 34. The positive height means that the rows run from
        // the bottom up. The colours end at 62, and two more bytes bring the pixels to 64.
        EXPECT_EQ(LittleEndian32(file, 2), c.fileSize);
        EXPECT_EQ(LittleEndian32(file, 10), 64u);
        EXPECT_EQ(LittleEndian32(file, 18), c.width);
        EXPECT_EQ(LittleEndian32(file, 22), c.height);
        EXPECT_EQ(LittleEndian32(file, 34), c.fileSize - 64);
        EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62), (Bytes{0x10, 0x20, 0x30, 0, 0xF0, 0xE0, 0xD0, 0}));

        // wxImage reads the file on its own terms, so a picture that is upside down, shifted or
        // wrongly coloured shows as wrong pixels.
        wxImage image;
        ASSERT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_BMP));
        ASSERT_EQ(unsigned(image.GetWidth()), c.width);
        ASSERT_EQ(unsigned(image.GetHeight()), c.height);
        // Wrong pixels are counted and checked once, because a flipped picture would otherwise
        // report thousands of failures.
        int wrong = 0;
        for (unsigned y = 0; y < c.height; ++y)
            for (unsigned x = 0; x < c.width; ++x) {
                const bool set = image.GetRed(int(x), int(y)) == 0xD0 && image.GetGreen(int(x), int(y)) == 0xE0 &&
                                 image.GetBlue(int(x), int(y)) == 0xF0;
                wrong += set != Pixel(x, y);
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_TRUE(ui.messages.empty());
}

// A width or height of 0 is refused, and so is a picture too large for the reply: 129 x 64 needs
// 129 * 8 = 1032 bytes and 1025 x 8 needs 1025, where 1024 fit. 1 x 8192 would need just 1024 and
// is refused all the same, so the byte count is not the only limit.
TEST_F(CommandsTest, ScreenshotOfAnImpossibleSizeIsRefused)
{
    struct Case {
        unsigned width, height;
    };
    const Case cases[] = {{0, 64}, {128, 0}, {129, 64}, {1025, 8}, {1, 8192}, {65535, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ui.messages.clear();
        endpoint.Commands().RequestScreenshot(DEVICE);
        // A path lies ready although no dialog may open; if one did, the check after the loop
        // would find the file.
        ui.files.push_back(PathOf("refused.bmp"));
        // Built without a picture and given its size afterwards, so that the helper need not draw
        // one of these sizes.
        Bytes reply = ScreenshotReply(0, 0);
        PutBigEndian16(&reply[8], uint16_t(c.width));
        PutBigEndian16(&reply[10], uint16_t(c.height));
        Deliver(reply, DEVICE);
        EXPECT_TRUE(ui.asked.empty());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text,
                  wxString::Format("The display picture of the device cannot be saved: its size %u x %u is not "
                                   "supported.",
                                   c.width, c.height));
        // The path was not used; it is taken away so that it does not pile up for the next case.
        ui.files.clear();
    }
    EXPECT_TRUE(ReadFile(PathOf("refused.bmp")).empty());
}

// An answer closes the request to the device that sent it: A silent and B
// answering saves B's picture under B's name, and only A is reported missing.
TEST_F(CommandsTest, EachAnswerClosesTheRequestOfItsOwnDevice)
{
    AddDevice(DEVICE, 1234, 0x0102);
    bxUpdateDevice* b = AddDevice(OTHER, 1235, 0x0102);
    // Without a request a picture is dropped, and no dialog opens.
    Deliver(ScreenshotReply(128, 64), DEVICE);  // nobody asked
    EXPECT_TRUE(ui.asked.empty());

    endpoint.Commands().RequestScreenshot(DEVICE);
    endpoint.Commands().RequestScreenshot(OTHER);
    const wxString path = PathOf("b.bmp");
    // One path for two requests, because only `b` is going to answer in time.
    ui.files.push_back(path);
    Deliver(ScreenshotReply(128, 64), OTHER);
    ASSERT_EQ(ui.asked.size(), 1u);
    // For a listed device the proposed name starts with the device's name instead of "screenshot".
    EXPECT_TRUE(ui.asked[0].defaultFile.StartsWith(b->GetName() + "-")) << ui.asked[0].defaultFile;
    EXPECT_EQ(ReadFile(path).size(), 1088u);
    Deliver(ScreenshotReply(128, 64), OTHER);  // a repeat: B's request is closed
    EXPECT_EQ(ui.asked.size(), 1u);

    // Three seconds after the requests. Had the answer closed the wrong one, or none, the message
    // would be missing or appear twice.
    endpoint.Ticks(30);
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{"The device did not send a screenshot."}) << "A alone";
    // The time-out told the user but left the request open, so the dialog still opens for this
    // picture.
    Deliver(ScreenshotReply(128, 64), DEVICE);  // A late: still A's
    EXPECT_EQ(ui.asked.size(), 2u);
}

// A file that cannot be written is told, with the reason, and none is left.
TEST_F(CommandsTest, AScreenshotThatCannotBeWrittenSaysWhy)
{
    endpoint.Commands().RequestScreenshot(DEVICE);
    // The folder does not exist, so the file cannot be created; the message has to give the path
    // and, after the colon, a reason.
    const wxString path = PathOf("no-such-folder/shot.bmp");
    ui.files.push_back(path);
    Deliver(ScreenshotReply(128, 64), DEVICE);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.StartsWith("The screenshot could not be saved to " + path + ": "))
        << ui.messages[0].text;
    EXPECT_EQ(ui.messages[0].caption, "Save Screenshot");
    EXPECT_FALSE(wxFileExists(path));
}

TEST_F(CommandsTest, MissingPictureIsReportedAfterThreeSecondsAndALateOneIsStillSaved)
{
    endpoint.Commands().RequestScreenshot(DEVICE);
    // The message comes with the 30th tick, three seconds after the request, not before.
    endpoint.Ticks(29);
    EXPECT_TRUE(ui.messages.empty());
    endpoint.Ticks(1);
    ASSERT_EQ(ui.Texts(), std::vector<wxString>{"The device did not send a screenshot."});
    EXPECT_EQ(ui.messages[0].caption, "Screenshot");
    // 29 + 1 + 270 make 300 ticks, the last moment at which the picture is still accepted.
    endpoint.Ticks(270);  // 30 s after the request
    const wxString path = PathOf("late.bmp");
    ui.files.push_back(path);
    Deliver(ScreenshotReply(128, 64), DEVICE);
    EXPECT_EQ(ReadFile(path).size(), 1088u);

    // Later than that, the answer belongs to no request.
    endpoint.Commands().RequestScreenshot(DEVICE);
    // One tick more and the request is gone. The dialog count stays at one, from the picture saved
    // above, and the two messages are the three-second notices of the two requests.
    endpoint.Ticks(301);
    Deliver(ScreenshotReply(128, 64), DEVICE);
    EXPECT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST(ScreenshotBitmapTest, ShortReplyReadsMissingPixelsAsZero)
{
    Bytes reply = ScreenshotReply(128, 64);
    // Leaves 484 bytes of picture: three full bands of 128 and 100 columns of the fourth. The
    // converter has to fill in the rest instead of reading past the end, and the file keeps its
    // full size.
    reply.resize(500);
    const std::vector<uint8_t> file = bxScreenshotBitmap::FromReply(bxReceivedDatagram(reply.data(), reply.size(), 1));
    ASSERT_EQ(file.size(), 1088u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62), Bytes(8, 0));  // the colour table was cut off
    // The file starts with the lowest row of the picture, whose band would begin at 16 + 7 * 128 =
    // 912. In a whole reply this byte would not be 0, because Pixel sets the entire left edge.
    EXPECT_EQ(file[64], 0);  // bottom row: page 7 lies beyond the end of the reply
}

}  // namespace
