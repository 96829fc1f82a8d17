// A whole firmware transfer driven by a scripted client, the order a device
// insists on, and the faults the simulator injects on demand (a held request
// is handled at its time even when nothing else arrives).
#include "DevsimLab.h"

#include "devsim/Crc32.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace devsimtest {
namespace {

using namespace devsim;

// A small image: the signature, the platform at 30-31 and the erase word at 36-39.
Bytes Image(size_t size, uint16_t platform)
{
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) image[i] = uint8_t(i * 7 + 3);
    image[0] = 0x55, image[1] = 0xAA;
    Put16(image, 30, platform);
    Put32(image, 36, 0xDEADBEEF);
    return image;
}

std::string Hex(const Datagram& d) { return HexBytes(d.data); }

std::string Ack(uint16_t opcode) { return HexBytes(MakeHeader(opcode)); }

TEST_F(DevsimLab, TransferStoresTheImageByBlockNumberAndRebootsIntoTheNewFirmware)
{
    DeviceConfig first = Device("10.77.0.10", 1);
    DeviceConfig second = Device("10.77.0.11", 2);
    second.eraseAck = OP_ERASE_ACK_2;
    second.writeAck = OP_WRITE_ACK_2;
    first.platform = second.platform = 0x0102;
    const std::vector<DeviceConfig> devices{first, second};
    ASSERT_NO_FATAL_FAILURE(Start(devices));
    const Bytes image = Image(1000, 0x0102);  // blocks 2..5, the last one padded with zeros
    Bytes padded = image;
    padded.resize(1024, 0);
    char expectedFirmware[16];
    std::snprintf(expectedFirmware, sizeof expectedFirmware, "CRC %08X", Crc32(padded.data(), padded.size()));

    for (const DeviceConfig& device : {first, second}) {
        std::string at = Dotted(device.address);
        SCOPED_TRACE(at);
        Datagram connected = m_Client->Ask(Addressed(OP_CONNECT, at), at);
        EXPECT_EQ(connected.from, at);
        EXPECT_EQ(Hex(connected), Ack(OP_CONNECT_ACK));
        Bytes erase = Request(OP_ERASE, 12);
        std::copy(image.begin() + 36, image.begin() + 40, erase.begin() + 8);
        EXPECT_EQ(Hex(m_Client->Ask(erase, at)), Ack(device.eraseAck));
        // Out of order on purpose: the block number alone places the data.
        for (uint32_t block : {2u, 4u, 3u, 5u})
            EXPECT_EQ(Hex(m_Client->Ask(WriteBlock(block, image, (block - 2) * 256), at)), Ack(device.writeAck));
        EXPECT_EQ(Hex(m_Client->Ask(Addressed(OP_FINISH, at), at)), Ack(OP_FINISH_ACK));

        int index = m_Simulator->FindDevice(device.address);
        ASSERT_GE(index, 0);
        EXPECT_EQ(m_Simulator->StoredImage(size_t(index)), padded);
        std::vector<FlashRecord> flashes = m_Simulator->Flashes(size_t(index));
        ASSERT_EQ(flashes.size(), 1u);
        EXPECT_EQ(flashes[0].blocks, 4u);
        EXPECT_EQ(flashes[0].size, 1024u);
        EXPECT_EQ(flashes[0].missingBlocks, 0u);
        EXPECT_EQ(flashes[0].eraseWord, 0xDEADBEEFu);
        EXPECT_EQ(flashes[0].imagePlatform, 0x0102);
        EXPECT_EQ(flashes[0].newFirmware, expectedFirmware);

        // Offline while it reboots, then back with the new firmware text.
        EXPECT_TRUE(m_Client->Ask(Request(OP_INFO_REQUEST, 8), at, 100).data.empty());
        EXPECT_TRUE(m_Simulator->WaitUntil([&] { return m_Simulator->DevicePhase(size_t(index)) == Phase::Idle; }, 3000));
        Datagram info = m_Client->Ask(Request(OP_INFO_REQUEST, 8), at);
        ASSERT_GE(info.data.size(), 70u);
        EXPECT_EQ(std::string(info.data.begin() + 58, info.data.begin() + 70), expectedFirmware);
        // A finish repeated once the device is back (as after a lost acknowledgement) follows no
        // connect: the device ignores it and says so in the log.
        EXPECT_TRUE(m_Client->Ask(Addressed(OP_FINISH, at), at, 300).data.empty());
        std::vector<std::string> events = m_Simulator->Events();
        EXPECT_EQ(std::count(events.begin(), events.end(), at + " ignored finish: not connected"), 1);
        EXPECT_EQ(m_Simulator->Flashes(size_t(index)).size(), 1u);
    }
    // The log keeps the bytes on the wire: block 2 is numbered little-endian, its length is 256.
    std::vector<LogEntry> writes = m_Simulator->Received(OP_WRITE_BLOCK);
    ASSERT_EQ(writes.size(), 8u);
    EXPECT_EQ(HexBytes(Bytes(writes[0].data.begin() + 8, writes[0].data.begin() + 14)), "02 00 00 00 01 00");
}

TEST_F(DevsimLab, DeviceKeepsTheOrderConnectEraseWrite)
{
    ASSERT_NO_FATAL_FAILURE(Start({Device("10.77.0.10")}));
    const std::string at = "10.77.0.10";
    const Bytes image = Image(256, 1);
    const struct {
        const char* step;
        Bytes request;
        std::string answer;  // empty: no answer
    } steps[] = {
        {"erase before connect", Request(OP_ERASE, 12), ""},
        {"write before connect", WriteBlock(2, image, 0), ""},
        {"connect naming another device", Addressed(OP_CONNECT, "10.77.0.99"), ""},
        {"connect", Addressed(OP_CONNECT, at), Ack(OP_CONNECT_ACK)},
        {"write before erase", WriteBlock(2, image, 0), ""},
        {"erase", Request(OP_ERASE, 12), Ack(OP_ERASE_ACK)},
        {"write", WriteBlock(2, image, 0), Ack(OP_WRITE_ACK)},
        {"finish naming another device", Addressed(OP_FINISH, "10.77.0.99"), ""},
    };
    for (const auto& s : steps) {
        Datagram answer = m_Client->Ask(s.request, at, s.answer.empty() ? 200 : 1000);
        EXPECT_EQ(Hex(answer), s.answer) << s.step;
    }
    EXPECT_TRUE(m_Simulator->Flashes(0).empty());
}

// Connects and erases, so that the next request is a write.
void ConnectAndErase(HostClient& client, const std::string& at)
{
    client.Ask(Addressed(OP_CONNECT, at), at);
    client.Ask(Request(OP_ERASE, 12), at);
}

TEST_F(DevsimLab, FaultsOnDemand)
{
    std::vector<DeviceConfig> devices;
    auto add = [&](const char* address, auto setFault) {
        DeviceConfig c = Device(address, uint16_t(devices.size() + 1));
        setFault(c.faults);
        devices.push_back(c);
    };
    add("10.77.0.10", [](Faults& f) { f.loss[OP_WRITE_BLOCK] = 1; });
    add("10.77.0.11", [](Faults& f) { f.loss[OP_WRITE_ACK] = 1; });
    add("10.77.0.12", [](Faults& f) { f.duplicate.insert(OP_WRITE_ACK); });
    add("10.77.0.13", [](Faults& f) { f.silent.insert(OP_CONNECT); });
    add("10.77.0.14", [](Faults& f) { f.loss[OP_FINISH_ACK] = 1; });
    add("10.77.0.15", [](Faults& f) { f.rebootMs = -1; });
    add("10.77.0.16", [](Faults& f) { f.wrongPlatform = 0x0999; });
    ASSERT_NO_FATAL_FAILURE(Start(devices));
    HostClient& c = *m_Client;
    const Bytes image = Image(256, 1);

    // A lost write never reaches the device; a lost acknowledgement leaves the block stored.
    ConnectAndErase(c, "10.77.0.10");
    EXPECT_TRUE(c.Ask(WriteBlock(2, image, 0), "10.77.0.10", 200).data.empty());
    EXPECT_TRUE(m_Simulator->StoredImage(0).empty());
    ConnectAndErase(c, "10.77.0.11");
    EXPECT_TRUE(c.Ask(WriteBlock(2, image, 0), "10.77.0.11", 200).data.empty());
    EXPECT_EQ(m_Simulator->StoredImage(1), image);

    ConnectAndErase(c, "10.77.0.12");
    c.Send(WriteBlock(2, image, 0), "10.77.0.12");
    EXPECT_EQ(c.ReceiveAll(200).size(), 2u);

    EXPECT_TRUE(c.Ask(Addressed(OP_CONNECT, "10.77.0.13"), "10.77.0.13", 200).data.empty());

    // Without its finish acknowledgement the device still takes the image and reboots.
    ConnectAndErase(c, "10.77.0.14");
    c.Ask(WriteBlock(2, image, 0), "10.77.0.14");
    EXPECT_TRUE(c.Ask(Addressed(OP_FINISH, "10.77.0.14"), "10.77.0.14", 200).data.empty());
    // Nothing answers, so nothing tells when the finish was taken: wait for
    // the end of the reboot rather than for a fixed time.
    EXPECT_TRUE(m_Simulator->WaitUntil([&] { return m_Simulator->DevicePhase(4) == Phase::Idle; }, 3000));
    EXPECT_EQ(m_Simulator->Flashes(4).size(), 1u);

    // A device that never comes back after its finish.
    ConnectAndErase(c, "10.77.0.15");
    c.Ask(WriteBlock(2, image, 0), "10.77.0.15");
    EXPECT_FALSE(c.Ask(Addressed(OP_FINISH, "10.77.0.15"), "10.77.0.15").data.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(c.Ask(Request(OP_INFO_REQUEST, 8), "10.77.0.15", 200).data.empty());

    // The wrong platform shows in the reply to the device's own address only.
    EXPECT_EQ(Get16(c.Ask(Request(OP_INFO_REQUEST, 8), "10.77.0.16").data, 48), 0x0999);
    EXPECT_EQ(Get16(c.Ask(Request(OP_INFO_REQUEST, 8), "10.77.0.255").data, 48), 1);
}

TEST_F(DevsimLab, SlowEraseDelayAndLossProbability)
{
    DeviceConfig slow = Device("10.77.0.10");
    slow.faults.eraseMs = 400;
    DeviceConfig delayed = Device("10.77.0.11");
    delayed.faults.opcodeDelayMs[OP_CONNECT_ACK] = 300;
    DeviceConfig lossy = Device("10.77.0.12");
    lossy.faults.loss[OP_INFO_REQUEST] = 0.5;
    const std::vector<DeviceConfig> devices{slow, delayed, lossy};
    ASSERT_NO_FATAL_FAILURE(Start(devices));
    HostClient& c = *m_Client;

    c.Ask(Addressed(OP_CONNECT, "10.77.0.10"), "10.77.0.10");
    c.Send(Request(OP_ERASE, 12), "10.77.0.10");
    // While it erases, the device hears neither a repeated erase nor a write.
    c.Send(Request(OP_ERASE, 12), "10.77.0.10");
    c.Send(WriteBlock(2, Image(256, 1), 0), "10.77.0.10");
    EXPECT_TRUE(c.Receive(250).data.empty());
    std::vector<Datagram> answers = c.ReceiveAll(400);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Hex(answers[0]), Ack(OP_ERASE_ACK));

    c.Send(Addressed(OP_CONNECT, "10.77.0.11"), "10.77.0.11");
    EXPECT_TRUE(c.Receive(200).data.empty());
    EXPECT_EQ(Hex(c.Receive(1000)), Ack(OP_CONNECT_ACK));

    int answered = 0;
    for (int i = 0; i < 100; ++i) answered += c.Ask(Request(OP_INFO_REQUEST, 8), "10.77.0.12", 30).data.empty() ? 0 : 1;
    EXPECT_GT(answered, 25);
    EXPECT_LT(answered, 75);
}

TEST_F(DevsimLab, HeldEraseIsHandledAtItsTimeWithoutFurtherTraffic)
{
    DeviceConfig device = Device("10.77.0.10");
    device.faults.eraseLateMs = 400;
    ASSERT_NO_FATAL_FAILURE(Start({device}));
    HostClient& c = *m_Client;
    const std::string at = "10.77.0.10";
    const Bytes image = Image(256, 1);
    EXPECT_EQ(Hex(c.Ask(Addressed(OP_CONNECT, at), at)), Ack(OP_CONNECT_ACK));
    EXPECT_EQ(Hex(c.Ask(Request(OP_ERASE, 12), at)), Ack(OP_ERASE_ACK));
    // A repeated erase that reaches the device late: a write gets in before it.
    c.Send(Request(OP_ERASE, 12), at);
    EXPECT_EQ(Hex(c.Ask(WriteBlock(2, image, 0), at, 300)), Ack(OP_WRITE_ACK));
    EXPECT_EQ(m_Simulator->StoredImage(0), image);

    // Nothing more is sent: the held copy is handled at its time, wipes the block and is acknowledged.
    EXPECT_EQ(Hex(c.Receive(3000)), Ack(OP_ERASE_ACK));
    EXPECT_TRUE(m_Simulator->StoredImage(0).empty());
    std::vector<LogEntry> erases = m_Simulator->Received(OP_ERASE);
    std::vector<LogEntry> acks = m_Simulator->Sent(OP_ERASE_ACK);
    ASSERT_EQ(erases.size(), 2u);
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_GE(acks[1].timeMs - erases[1].timeMs, 400);
    std::vector<std::string> events = m_Simulator->Events();
    auto held = std::find(events.begin(), events.end(), at + " held the second erase copy for 400 ms");
    ASSERT_NE(held, events.end());
    EXPECT_EQ(std::count_if(held, events.end(), [](const std::string& e) { return e.find(" erase word ") != std::string::npos; }), 1);
}

}  // namespace
}  // namespace devsimtest
