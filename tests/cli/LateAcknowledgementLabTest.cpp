// Write acknowledgements carry no block number. Against simulated devices
// that acknowledge late and out of order, lose first copies, take an erase
// copy late or answer slowly at random, nfu updates one device at a time and
// eight at once, and every device it calls updated holds exactly the image.
#include "labsupport/NfuLab.h"

#include "common/protocol/UpdateProtocol.h"

#include <nlohmann/json.hpp>

#include <map>

namespace nfuclitest {
namespace {

constexpr uint32_t FIRST_BLOCK = 2;  // block numbers as on the wire

class LateAcknowledgementLabTest : public NfuLabTest, public testing::WithParamInterface<int> {
protected:
    // Flashes `image` into `count` devices shaped by `faults`, K = the
    // test's parameter at once; the report's results.
    std::vector<std::string> Flash(int count, const Bytes& image,
                                   const std::function<void(devsim::Faults&)>& faults, int timeoutMs = 300000)
    {
        Start(count, [&](int, devsim::DeviceConfig& device) { faults(device.faults); });
        if (HasFatalFailure())
            return {};
        const std::string report = PathOf("report.json");
        m_Run = Nfu({"flash", WriteFile("fw.dfu", image), "--all", "--keep-going", "--parallel",
                     std::to_string(GetParam()), "--report", report},
                    timeoutMs);
        std::vector<std::string> results;
        const nlohmann::json json = nlohmann::json::parse(ReadText(report), nullptr, false);
        for (const nlohmann::json& device : json.value("devices", nlohmann::json::array()))
            results.push_back(device.value("result", ""));
        return results;
    }

    // Every device finished once and holds exactly the image.
    void ExpectAllHold(int count, const Bytes& image)
    {
        for (int i = 0; i < count; ++i) {
            const std::vector<devsim::FlashRecord> flashes = Simulator().Flashes(size_t(i));
            ASSERT_EQ(flashes.size(), 1u) << "device " << i << "\n" << m_Run;
            EXPECT_EQ(flashes[0].missingBlocks, 0u) << "device " << i;
            EXPECT_EQ(flashes[0].crc32, ChecksumOf(image)) << "device " << i;
        }
    }

    size_t EventsWith(const std::string& text)
    {
        size_t found = 0;
        for (const std::string& event : Simulator().Events())
            found += event.find(text) != std::string::npos;
        return found;
    }

    // How often each block number reached device `index`.
    std::map<uint32_t, int> CopiesPerBlock(int index)
    {
        std::map<uint32_t, int> copies;
        const uint32_t address = bxProtocol::ParseAddress(Address(index));
        for (const devsim::LogEntry& entry : Simulator().Received(devsim::OP_WRITE_BLOCK))
            if (entry.local == address && entry.data.size() >= 12)
                ++copies[uint32_t(entry.data[8]) | uint32_t(entry.data[9]) << 8];
        return copies;
    }

    int Devices() const { return GetParam() == 1 ? 1 : 8; }

    NfuRun m_Run;
};

// The first, a middle and the last-but-one block are acknowledged late,
// after the resend's acknowledgement, while the next block's first copy is
// lost: taken for the next block's, the late acknowledgement would leave a
// hole (the finish would follow at once after the last-but-one).
TEST_P(LateAcknowledgementLabTest, LateAcknowledgementsWhileTheNextBlocksFirstCopyIsLost)
{
    const Bytes image = MakeImage(40 * 256);
    const std::vector<std::string> results = Flash(Devices(), image, [](devsim::Faults& faults) {
        faults.lateAck = {FIRST_BLOCK, 21, 40};
        faults.loseFirst = {FIRST_BLOCK + 1, 22, 41};
    });
    EXPECT_EQ(m_Run.status, 0) << m_Run;
    EXPECT_EQ(results, std::vector<std::string>(size_t(Devices()), "updated")) << m_Run;
    ExpectAllHold(Devices(), image);
    EXPECT_EQ(EventsWith("released the late acknowledgement"), size_t(3 * Devices()));
    EXPECT_EQ(EventsWith("lost the first copy"), size_t(3 * Devices()));
}

// The last block's acknowledgement comes late and the first finish is lost.
TEST_P(LateAcknowledgementLabTest, LateAcknowledgementOfTheLastBlockAndALostFinish)
{
    const Bytes image = MakeImage(8 * 256 - 100);
    const std::vector<std::string> results = Flash(Devices(), image, [](devsim::Faults& faults) {
        faults.lateAck = {9};
        faults.loseFirstFinish = true;
    });
    EXPECT_EQ(m_Run.status, 0) << m_Run;
    EXPECT_EQ(results, std::vector<std::string>(size_t(Devices()), "updated")) << m_Run;
    ExpectAllHold(Devices(), image);
}

// Every acknowledgement 0 to 2.6 s late, so that they overtake one another
// and come after the resends, and 3 % of the blocks lost.
TEST_P(LateAcknowledgementLabTest, RandomSlowAcknowledgementsAndLostBlocks)
{
    const Bytes image = MakeImage(16 * 256);
    const std::vector<std::string> results = Flash(Devices(), image, [](devsim::Faults& faults) {
        faults.opcodeJitterMs[devsim::OP_WRITE_ACK] = 2600;
        faults.loss[devsim::OP_WRITE_BLOCK] = 0.03;
    });
    EXPECT_EQ(m_Run.status, 0) << m_Run;
    EXPECT_EQ(results, std::vector<std::string>(size_t(Devices()), "updated")) << m_Run;
    ExpectAllHold(Devices(), image);
}

// The erase is sent a second time 0.1 s after the first (the device takes
// 300 ms to erase); that copy reaches the device after the first blocks and
// wipes them. Its acknowledgement starts the write again. The image takes
// seconds to write, so that the copy lands amid the blocks on a busy machine
// too (it held 700 ms; a write over before then would leave it after the end).
TEST_P(LateAcknowledgementLabTest, AnEraseCopyThatArrivesAfterTheFirstBlocks)
{
    const Bytes image = MakeImage(200 * 256);
    const std::vector<std::string> results = Flash(Devices(), image, [](devsim::Faults& faults) {
        faults.eraseMs = 300;
        faults.eraseLateMs = 600;
        faults.opcodeDelayMs[devsim::OP_WRITE_ACK] = 10;
    });
    EXPECT_EQ(m_Run.status, 0) << m_Run;
    EXPECT_EQ(results, std::vector<std::string>(size_t(Devices()), "updated")) << m_Run;
    EXPECT_EQ(EventsWith("held the second erase copy"), size_t(Devices()));
    ExpectAllHold(Devices(), image);
}

INSTANTIATE_TEST_SUITE_P(OneAndEightAtOnce, LateAcknowledgementLabTest, testing::Values(1, 8),
                         [](const testing::TestParamInfo<int>& info) { return "K" + std::to_string(info.param); });

class SlowLinkLabTest : public LateAcknowledgementLabTest {};

// Every acknowledgement 300 ms late: the time-out follows the link, so after
// the first few blocks none is sent twice.
TEST_F(SlowLinkLabTest, AStraightSlowDeviceIsWrittenWithoutResends)
{
    Start(1, [](int, devsim::DeviceConfig& device) { device.faults.opcodeDelayMs[devsim::OP_WRITE_ACK] = 300; });
    const Bytes image = MakeImage(24 * 256);
    m_Run = Nfu({"flash", WriteFile("fw.dfu", image), "--all"});
    EXPECT_EQ(m_Run.status, 0) << m_Run;
    const std::map<uint32_t, int> copies = CopiesPerBlock(0);
    ASSERT_EQ(copies.size(), 24u);
    for (const auto& [block, count] : copies) {
        if (block >= FIRST_BLOCK + 4) {
            EXPECT_EQ(count, 1) << "block " << block;
        }
    }
}

// After the finish only the updated device's own report ends the wait: a
// neighbour's late replies do not; and a device that comes back without
// firmware has failed.
TEST_F(SlowLinkLabTest, OnlyTheDevicesOwnReportEndsTheWaitAndItMustHaveFirmware)
{
    Start(3, [](int i, devsim::DeviceConfig& device) {
        device.faults.rebootMs = 5000;
        if (i == 1)  // its replies to the scan come while the first device reboots
            device.faults.opcodeDelayMs[devsim::OP_INFO_REPLY] = 8500;
        if (i == 2)
            device.faults.noFirmwareAfter = true;
    });
    const Bytes image = MakeImage(1000);
    const std::string report = PathOf("report.json");
    m_Run = Nfu({"flash", WriteFile("fw.dfu", image), "--ip", Address(0), "--report", report});
    EXPECT_EQ(m_Run.status, 0) << m_Run;
    nlohmann::json json = nlohmann::json::parse(ReadText(report), nullptr, false);
    ASSERT_TRUE(json.is_object()) << m_Run;
    EXPECT_EQ(json["devices"][0]["result"], "updated");
    char crc[16];
    std::snprintf(crc, sizeof crc, "CRC %08X", ChecksumOf(image));
    EXPECT_EQ(json["devices"][0]["firmware_after"], crc) << json.dump(2);
    EXPECT_GE(Simulator().Sent(devsim::OP_INFO_REPLY).size(), 1u);

    m_Run = Nfu({"flash", WriteFile("fw.dfu", image), "--ip", Address(2), "--report", report});
    EXPECT_EQ(m_Run.status, 1) << m_Run;
    json = nlohmann::json::parse(ReadText(report), nullptr, false);
    EXPECT_EQ(json["devices"][0]["result"], "failed") << json.dump(2);
    EXPECT_EQ(json["devices"][0]["message"], "the device reports no firmware after the update");
}

}  // namespace
}  // namespace nfuclitest
