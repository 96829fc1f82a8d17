// One device's request handling without sockets: the bounds of the image it
// assembles from block numbers, and requests that are not well-formed.
#include "devsim/Device.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace devsim;

constexpr uint32_t kDevice = 0x0A4D000A;  // 10.77.0.10
constexpr uint32_t kHost = 0x0A4D0001;

Bytes Request(uint16_t opcode, size_t length)
{
    Bytes r = MakeHeader(opcode);
    r.resize(length, 0);
    return r;
}

Bytes Addressed(uint16_t opcode, uint32_t target = kDevice)
{
    Bytes r = Request(opcode, 12);
    Put32(r, 8, target);
    return r;
}

// A write block as the program sends it: 256 bytes of `fill`, zeros after them.
Bytes Block(uint32_t number, uint8_t fill = 0xA5, uint16_t length = 256)
{
    Bytes r = Request(OP_WRITE_BLOCK, 526);
    for (int i = 0; i < 4; ++i) r[8 + size_t(i)] = uint8_t(number >> (8 * i));
    Put16(r, 12, length);
    std::fill(r.begin() + 14, r.begin() + 270, fill);
    return r;
}

bool Contains(const std::vector<std::string>& events, const std::string& text)
{
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& e) { return e.find(text) != std::string::npos; });
}

// A device and a clock: each request arrives 10 ms after the one before.
class DeviceTest : public ::testing::Test {
protected:
    void Make()
    {
        DeviceConfig config;
        config.address = kDevice;
        config.faults.rebootMs = 100;
        m_Device = std::make_unique<Device>(config);
    }

    Outcome Send(const Bytes& data, double afterMs = 10)
    {
        m_NowMs += afterMs;
        Outcome out;
        m_Device->Handle(devsim::Request{data, kHost, 50000, true, m_NowMs}, m_Random, out);
        return out;
    }

    // The opcode of the one reply, or 0 when there is none.
    uint16_t Answer(const Bytes& data, double afterMs = 10)
    {
        Outcome out = Send(data, afterMs);
        EXPECT_LE(out.replies.size(), 1u);
        return out.replies.empty() ? 0 : OpcodeOf(out.replies[0].data);
    }

    void ConnectAndErase()
    {
        ASSERT_EQ(Answer(Addressed(OP_CONNECT)), OP_CONNECT_ACK);
        ASSERT_EQ(Answer(Request(OP_ERASE, 12)), OP_ERASE_ACK);
    }

    std::unique_ptr<Device> m_Device;
    std::mt19937 m_Random{1};
    double m_NowMs = 0;
};

TEST_F(DeviceTest, BlockNumbersOutsideOneMebibyteAreDropped)
{
    Make();
    ConnectAndErase();
    // 0x01000002 once made the finish write 4 GiB past the image.
    for (uint32_t number : {0x01000002u, 0u, 1u, 4098u, 0xFFFFFFFFu}) {
        Outcome out = Send(Block(number));
        EXPECT_TRUE(out.replies.empty()) << number;
        EXPECT_TRUE(Contains(out.events, "dropped write of block " + std::to_string(number) + ": outside 2..4097"))
            << number;
    }
    EXPECT_EQ(Answer(Block(4097, 0x11)), OP_WRITE_ACK);  // the last 256 bytes of 1 MiB
    EXPECT_EQ(Answer(Block(2, 0x22)), OP_WRITE_ACK);
    EXPECT_EQ(Answer(Addressed(OP_FINISH)), OP_FINISH_ACK);

    ASSERT_EQ(m_Device->Flashes().size(), 1u);
    const FlashRecord& flash = m_Device->Flashes()[0];
    EXPECT_EQ(flash.size, 1024u * 1024u);
    EXPECT_EQ(flash.blocks, 2u);
    EXPECT_EQ(flash.missingBlocks, 4094u);
    EXPECT_EQ(flash.strayBlocks, 5u);
    EXPECT_EQ(flash.writes, 2u);
    Bytes image = m_Device->StoredImage();
    ASSERT_EQ(image.size(), 1024u * 1024u);
    EXPECT_EQ(image.front(), 0x22);
    EXPECT_EQ(image[256], 0);
    EXPECT_EQ(image[image.size() - 257], 0);
    EXPECT_EQ(image[image.size() - 256], 0x11);
    EXPECT_EQ(image.back(), 0x11);
}

TEST_F(DeviceTest, RequestsOfAWrongLengthAreDroppedByTheDeviceItself)
{
    Make();
    ConnectAndErase();
    Bytes shortBlock = Block(2);
    shortBlock.resize(14);
    const struct {
        Bytes data;
        const char* event;
    } cases[] = {
        {shortBlock, "dropped: 14 bytes, a write has 526"},
        {Request(OP_SET_MAC_SERIAL, 72), "dropped: 72 bytes, a set-mac has 136"},
        {Request(OP_WRITE_ACK, 8), "dropped: write-ack is no request"},
        {Bytes{0x12, 0x34, 0x56}, "dropped: bad header"},
    };
    for (const auto& c : cases) {
        Outcome out = Send(c.data);
        EXPECT_TRUE(out.replies.empty()) << c.event;
        EXPECT_TRUE(Contains(out.events, c.event)) << c.event;
    }
    EXPECT_TRUE(m_Device->StoredImage().empty());
    EXPECT_EQ(Answer(Block(2)), OP_WRITE_ACK);
}

}  // namespace
