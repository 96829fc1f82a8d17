// Identify, IP configuration, MAC address and serial, and the display
// picture, from the device's side.
#include "DevsimLab.h"

#include <thread>

namespace devsimtest {
namespace {

using namespace devsim;

// Plays the client towards simulated devices: it sends them command datagrams and checks both the
// replies and what the simulator recorded. The builders write their fields at fixed offsets into a
// buffer from Request. Each test hands its DeviceConfigs to Start before it uses m_Client or
// m_Simulator, and a failed start ends the test. The simulator's device index is the position in
// the list given to Start.
Bytes Identify(uint16_t serial, uint16_t platform, uint16_t duration)
{
    Bytes r = Request(OP_IDENTIFY, 14);
    Put16(r, 8, serial);
    Put16(r, 10, platform);
    Put16(r, 12, duration);
    return r;
}

Bytes SetIp(uint16_t serial, uint16_t platform, const char* address, const char* mask, const char* gateway)
{
    Bytes r = Request(OP_SET_IP_CONFIG, 282);
    Put16(r, 8, serial);
    Put16(r, 10, platform);
    Put32(r, 14, Address(address));
    Put32(r, 18, Address(mask));
    Put32(r, 22, Address(gateway));
    return r;
}

// Here the serial is a new value to store, not a selector: it directly follows the six MAC bytes
// (72 to 77, then 78), and the platform alone has to match the device.
Bytes SetMac(const std::array<uint8_t, 6>& mac, uint16_t serial, uint16_t platform)
{
    Bytes r = Request(OP_SET_MAC_SERIAL, 136);
    std::copy(mac.begin(), mac.end(), r.begin() + 72);
    Put16(r, 78, serial);
    Put16(r, 80, platform);
    return r;
}

TEST_F(DevsimLab, IdentifyReachesOnlyTheDeviceWithThatSerialAndPlatform)
{
    // b differs from the target only in serial and c only in platform, so a device that compared
    // just one of the two would record the request too.
    DeviceConfig a = Device("10.77.0.10", 1001), b = Device("10.77.0.11", 1002), c = Device("10.77.0.12", 1001);
    a.platform = b.platform = 0x0102;
    c.platform = 0x0103;
    const std::vector<DeviceConfig> devices{a, b, c};
    ASSERT_NO_FATAL_FAILURE(Start(devices));
    m_Client->Send(Identify(1001, 0x0102, 5000), "255.255.255.255");
    // With no reply to wait for, this pause also gives the simulator time to take in the broadcast
    // before its records are read.
    EXPECT_TRUE(m_Client->Receive(300).data.empty());  // no answer is expected
    ASSERT_EQ(m_Simulator->Identifies(0).size(), 1u);
    EXPECT_EQ(m_Simulator->Identifies(0)[0].durationMs, 5000);
    EXPECT_TRUE(m_Simulator->Identifies(1).empty());
    EXPECT_TRUE(m_Simulator->Identifies(2).empty());
}

TEST_F(DevsimLab, SetIpMovesAStaticDeviceAndLeavesADynamicOneWhereItIs)
{
    DeviceConfig moving = Device("10.77.0.10", 1001), staying = Device("10.77.0.11", 1002);
    staying.staticAddress = Address("10.77.0.11");
    staying.staticMask = Address("255.255.255.0");
    staying.gateway = Address("10.77.0.254");
    const std::vector<DeviceConfig> devices{moving, staying};
    ASSERT_NO_FATAL_FAILURE(Start(devices));

    // Sent twice to each destination, as the tool does; a wrong serial changes nothing.
    for (int i = 0; i < 2; ++i) {
        m_Client->Send(SetIp(1001, 1, "192.168.5.50", "255.255.255.0", "192.168.5.1"), "255.255.255.255");
        m_Client->Send(SetIp(1002, 1, "0.0.0.0", "0.0.0.0", "0.0.0.0"), "10.77.0.255");
        m_Client->Send(SetIp(4242, 1, "10.77.0.99", "255.255.255.0", "0.0.0.0"), "255.255.255.255");
    }
    EXPECT_TRUE(m_Client->Receive(300).data.empty());

    Datagram moved = m_Client->Ask(Request(OP_INFO_REQUEST, 8), "192.168.5.50");
    EXPECT_EQ(moved.from, "192.168.5.50");
    // The gateway is the last field, four bytes at 182, hence 186 bytes; the dynamic device below
    // has none and its reply ends before that offset.
    ASSERT_EQ(moved.data.size(), 186u);  // it carries its gateway now
    EXPECT_EQ(Dotted(Get32(moved.data, 40)), "192.168.5.50");
    EXPECT_EQ(Dotted(Get32(moved.data, 44)), "255.255.255.0");
    EXPECT_EQ(Dotted(Get32(moved.data, 182)), "192.168.5.1");
    EXPECT_TRUE(m_Client->Ask(Request(OP_INFO_REQUEST, 8), "10.77.0.10", 300).data.empty());
    EXPECT_EQ(m_Simulator->FindDevice(Address("192.168.5.50")), 0);

    Datagram dynamic = m_Client->Ask(Request(OP_INFO_REQUEST, 8), "10.77.0.11");
    EXPECT_EQ(dynamic.from, "10.77.0.11");
    // The reply reports the static configuration, so address and mask are zero although the device
    // still answers at 10.77.0.11.
    EXPECT_EQ(Get32(dynamic.data, 40), 0u);
    EXPECT_EQ(Get32(dynamic.data, 44), 0u);
    EXPECT_LT(dynamic.data.size(), 182u);
    EXPECT_EQ(m_Simulator->FindDevice(Address("10.77.0.99")), -1);
}

TEST_F(DevsimLab, SetMacAnswersOkOrFailedAndOkChangesMacAndSerial)
{
    DeviceConfig willing = Device("10.77.0.10", 7), refusing = Device("10.77.0.11", 8);
    willing.platform = refusing.platform = 0x0102;
    refusing.macAnswer = MacAnswer::Failed;
    const std::vector<DeviceConfig> devices{willing, refusing};
    ASSERT_NO_FATAL_FAILURE(Start(devices));
    const std::array<uint8_t, 6> mac{{0x00, 0x50, 0xC2, 0xAB, 0xCD, 0xEF}};

    Datagram wrongPlatform = m_Client->Ask(SetMac(mac, 500, 0x0103), "10.77.0.10");
    EXPECT_EQ(HexBytes(wrongPlatform.data), HexBytes(MakeHeader(OP_SET_MAC_SERIAL_FAILED)));
    EXPECT_EQ(HexBytes(m_Client->Ask(SetMac(mac, 501, 0x0102), "10.77.0.11").data),
              HexBytes(MakeHeader(OP_SET_MAC_SERIAL_FAILED)));
    Datagram ok = m_Client->Ask(SetMac(mac, 500, 0x0102), "10.77.0.10");
    EXPECT_EQ(ok.from, "10.77.0.10");
    EXPECT_EQ(HexBytes(ok.data), HexBytes(MakeHeader(OP_SET_MAC_SERIAL_OK)));

    Datagram info = m_Client->Ask(Request(OP_INFO_REQUEST, 8), "10.77.0.10");
    // Six MAC bytes at 26, then the serial at 32, high byte first: 500 is 0x01F4, so 01 F4.
    EXPECT_EQ(HexBytes(Bytes(info.data.begin() + 26, info.data.begin() + 34)), "00 50 C2 AB CD EF 01 F4");
    EXPECT_EQ(m_Simulator->DeviceState(1).serial, 8);
}

// Decodes the reply's page-organised pixels and compares them with the device's picture.
void ExpectPictureInReply(const Datagram& reply, const DisplayPicture& picture)
{
    // The size is the same for both pictures tested: 16 bytes before the pixels, 1024 for them and
    // 8 after. The ASSERT keeps the fixed offsets below inside the buffer.
    ASSERT_EQ(reply.data.size(), 1048u);
    EXPECT_EQ(Get16(reply.data, 8), picture.Width());
    EXPECT_EQ(Get16(reply.data, 10), picture.Height());
    int lit = 0, mismatches = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            // A byte holds eight pixels of one column, the topmost in bit 0. With width 20, pixel
            // (3, 10) is in page 1: byte 16 + 20 * 1 + 3 = 39, bit 2.
            bool set = (reply.data[16 + size_t(picture.Width() * (y / 8) + x)] >> (y % 8)) & 1;
            mismatches += set != picture.Pixel(x, y);
            lit += set;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(lit, picture.Width());  // more than an empty frame
    EXPECT_EQ(HexBytes(Bytes(reply.data.begin() + 1040, reply.data.end())), "00 00 00 00 FF C0 40 00");
}

TEST_F(DevsimLab, ScreenshotReplyCarriesThePictureOrganisedInPages)
{
    DeviceConfig large = Device("10.77.0.10", 0x1234), small = Device("10.77.0.11", 0x00F0);
    // Ten rows do not fill whole pages: the second page uses two bits of each byte, and the pixels
    // take 40 of the 1024 bytes.
    small.screenWidth = 20;
    small.screenHeight = 10;
    const std::vector<DeviceConfig> devices{large, small};
    ASSERT_NO_FATAL_FAILURE(Start(devices));
    DisplayPicture picture = m_Simulator->Picture(0);
    EXPECT_TRUE(picture.Pixel(0, 0));
    EXPECT_TRUE(picture.Pixel(3, 3));                                     // the block in the top-left corner
    EXPECT_FALSE(picture.Pixel(picture.Width() - 4, picture.Height() - 4));  // no block in the opposite one
    ExpectPictureInReply(m_Client->Ask(Request(OP_SCREENSHOT_REQUEST, 8), "10.77.0.10"), picture);
    ExpectPictureInReply(m_Client->Ask(Request(OP_SCREENSHOT_REQUEST, 8), "10.77.0.11"), m_Simulator->Picture(1));
}

}  // namespace
}  // namespace devsimtest
