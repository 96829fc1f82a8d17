// nfu flash in the lab against the simulated devices: every device holds
// the image, the summary and the report say what became of each; a device
// that never acknowledges its connect, with and without --keep-going; and
// Ctrl+C in the middle of writing.
#include "labsupport/NfuLab.h"

#include "common/protocol/UpdateProtocol.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <set>
#include <cstdio>
#include <thread>

namespace nfuclitest {
namespace {

// Runs nfu's flash command on simulated devices and compares what nfu says with what the devices
// saw. Each test starts the devices, some with a fault or another platform, writes an image file
// and runs nfu on it. The outcome is then checked from several sides: exit status and output, in
// most tests the JSON report, and the simulator's log of received datagrams and finished images.
// Simulator, Address and the report's device list share one index from 0, whereas the device names
// count from 1, so "Device 4" is index 3.
class FlashLabTest : public NfuLabTest {
protected:
    nlohmann::json Report(const std::string& path)
    {
        // Without exceptions, text that does not parse gives a discarded value. That is no object,
        // so the check below fails and prints what the file held.
        const nlohmann::json report = nlohmann::json::parse(ReadText(path), nullptr, false);
        EXPECT_TRUE(report.is_object()) << ReadText(path);
        return report;
    }

    static std::string Crc(uint32_t checksum)
    {
        char text[16];
        // Always eight digits, with leading zeros, as nfu writes a CRC: 0x1A2B becomes 00001A2B.
        std::snprintf(text, sizeof text, "%08X", checksum);
        return text;
    }

    // The results of the report's devices, in order.
    static std::vector<std::string> Results(const nlohmann::json& report)
    {
        std::vector<std::string> results;
        // A missing list counts as empty and a missing result as "", so that an incomplete report
        // shows up as a difference in the compared lists.
        for (const nlohmann::json& device : report.value("devices", nlohmann::json::array()))
            results.push_back(device.value("result", ""));
        return results;
    }

    // Whether the device at `index` finished exactly this image.
    ::testing::AssertionResult Holds(size_t index, const Bytes& image)
    {
        const std::vector<devsim::FlashRecord> flashes = Simulator().Flashes(index);
        // Exactly one finish is wanted: none means the update did not complete, and two that the
        // device was written twice.
        if (flashes.size() != 1)
            return ::testing::AssertionFailure() << "device " << index << " finished " << flashes.size() << " times";
        // The checksum has to match and no block may be missing.
        if (flashes[0].crc32 != ChecksumOf(image) || flashes[0].missingBlocks != 0)
            return ::testing::AssertionFailure() << "device " << index << " holds CRC " << Crc(flashes[0].crc32);
        return ::testing::AssertionSuccess();
    }

    // Has the parameters of Start's configuration callback, so it can be passed as it is. The
    // device in the middle is the silent one, which leaves one before it that is updated and one
    // after it that shows whether the run goes on.
    static void SilentConnect(int i, devsim::DeviceConfig& device)
    {
        if (i == 1)
            device.faults.silent.insert(devsim::OP_CONNECT);
    }
};

TEST_F(FlashLabTest, ThreeDevicesEachHoldTheImage)
{
    ASSERT_NO_FATAL_FAILURE(Start(3));
    const Bytes image = MakeImage(3000);
    const std::string file = WriteFile("fw.dfu", image);
    const std::string report = PathOf("report.json");
    const NfuRun run = Nfu({"flash", file, "--all", "--report", report});
    EXPECT_EQ(run.status, 0) << run;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Holds(i, image));
    EXPECT_NE(run.out.find("3 updated, 0 current, 0 unconfirmed, 0 mismatch, 0 not suitable, 0 failed, 0 not tried, "
                           "0 interrupted, 0 not found"),
              std::string::npos)
        << run;

    const nlohmann::json json = Report(report);
    EXPECT_EQ(json["image"]["crc32"], Crc(ChecksumOf(image)));
    EXPECT_EQ(json["summary"]["updated"], 3);
    // Fatal on a difference, because the loop below indexes three entries, and a constant JSON
    // array must not be read past its end.
    ASSERT_EQ(Results(json), (std::vector<std::string>{"updated", "updated", "updated"})) << json.dump(2);
    for (size_t i = 0; i < 3; ++i) {
        const nlohmann::json& device = json["devices"][i];
        EXPECT_EQ(device["ip"], Address(int(i)));
        EXPECT_EQ(device["firmware_before"], "1.0." + std::to_string(i));
        EXPECT_EQ(device["firmware_after"], "CRC " + Crc(ChecksumOf(image)));
        EXPECT_GT(device["seconds"].get<double>(), 5.0);  // the pause after connect alone takes 5.1 s
    }
}

TEST_F(FlashLabTest, ThreeDevicesAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start(3));
    const Bytes image = MakeImage(3000);
    const NfuRun run = Nfu({"flash", WriteFile("fw.dfu", image), "--all", "--parallel", "3"});
    EXPECT_EQ(run.status, 0) << run;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Holds(i, image));
    EXPECT_NE(run.out.find("3 updated, 0 current, 0 unconfirmed"), std::string::npos) << run;
    // All three were connected before the first one finished.
    const std::vector<devsim::LogEntry> connects = Simulator().Received(devsim::OP_CONNECT);
    const std::vector<devsim::LogEntry> finishes = Simulator().Received(devsim::OP_FINISH);
    // Both lists must hold something before front() is called on one of them.
    ASSERT_FALSE(connects.empty());
    ASSERT_FALSE(finishes.empty());
    // A set of addresses, so that a repeated connect to one device does not count twice. Updated
    // one after another, only the first device would be in it when the first finish arrives; three
    // show that they overlap.
    std::set<uint32_t> connectedBeforeFinish;
    for (const devsim::LogEntry& entry : connects)
        if (entry.timeMs < finishes.front().timeMs)
            connectedBeforeFinish.insert(entry.local);
    EXPECT_EQ(connectedBeforeFinish.size(), 3u) << run;
}

// Devices 0 and 2 are updated, 1 fails at its connect and 3 is of another platform. The failure
// makes the exit status 1 although the run goes on to the end.
TEST_F(FlashLabTest, KeepGoingPastADeviceThatNeverAcknowledgesItsConnect)
{
    // A fourth device is of another platform: reported and skipped.
    ASSERT_NO_FATAL_FAILURE(Start(4, [](int i, devsim::DeviceConfig& device) {
        SilentConnect(i, device);
        if (i == 3)
            device.platform = 0x0999;
    }));
    const Bytes image = MakeImage(2000);
    const std::string report = PathOf("report.json");
    const NfuRun run = Nfu({"flash", WriteFile("fw.dfu", image), "--all", "--keep-going", "--report", report});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_TRUE(Holds(0, image));
    EXPECT_TRUE(Simulator().Flashes(1).empty());
    EXPECT_TRUE(Holds(2, image));
    // Without any connect in the log the loop below would pass without checking anything.
    EXPECT_TRUE(Simulator().Received(devsim::OP_CONNECT).size() > 0);
    for (const devsim::LogEntry& entry : Simulator().Received(devsim::OP_CONNECT))
        EXPECT_NE(entry.local, bxProtocol::ParseAddress(Address(3))) << "the device of another platform was connected";
    EXPECT_NE(run.out.find("failed: unable to connect to device"), std::string::npos) << run;
    EXPECT_NE(run.out.find("2 updated, 0 current, 0 unconfirmed, 0 mismatch, 1 not suitable, 1 failed, 0 not tried"), std::string::npos)
        << run;
    // nfu's own line for the device, not the window's box text.
    EXPECT_NE(run.err.find("Device 4 (" + Address(3) + "): not-suitable (the firmware is not suitable for its "
                           "platform)"),
              std::string::npos)
        << run;
    EXPECT_EQ(run.err.find("Some of the devices are not updated"), std::string::npos) << run;
    // The failure is told with the device's name, once, not as a bare line.
    EXPECT_EQ(run.err.find("nfu: unable to connect to device"), std::string::npos) << run;

    const nlohmann::json json = Report(report);
    // The report keeps the devices in their order, the unsuitable one included.
    EXPECT_EQ(Results(json), (std::vector<std::string>{"updated", "failed", "updated", "not-suitable"}))
        << json.dump(2);
    EXPECT_EQ(json["devices"][1]["message"], "unable to connect to device");
    EXPECT_EQ(json["devices"][1]["ip"], Address(1));
}

// The same silent device as with --keep-going, but here the run ends at it: the first device keeps
// its update, and the third is listed as not tried.
TEST_F(FlashLabTest, WithoutKeepGoingTheDevicesAfterAFailureAreNotTried)
{
    ASSERT_NO_FATAL_FAILURE(Start(3, SilentConnect));
    const Bytes image = MakeImage(2000);
    const std::string report = PathOf("report.json");
    const NfuRun run = Nfu({"flash", WriteFile("fw.dfu", image), "--all", "--report", report});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_TRUE(Holds(0, image));
    EXPECT_TRUE(Simulator().Flashes(1).empty());
    EXPECT_TRUE(Simulator().Flashes(2).empty());
    // The third device is left alone altogether: not even an info request is logged under its own
    // address.
    for (const devsim::LogEntry& entry : Simulator().Received(devsim::OP_INFO_REQUEST))
        EXPECT_NE(entry.local, bxProtocol::ParseAddress(Address(2))) << "the third device was asked";
    EXPECT_NE(run.out.find("1 updated, 0 current, 0 unconfirmed, 0 mismatch, 0 not suitable, 1 failed, 1 not tried"), std::string::npos)
        << run;
    EXPECT_NE(run.out.find("not tried"), std::string::npos) << run;

    const nlohmann::json json = Report(report);
    EXPECT_EQ(Results(json), (std::vector<std::string>{"updated", "failed", "not-tried"})) << json.dump(2);
}

// nfu runs in the background here, so that the test can watch the simulator's log and send the
// signal in the middle of the writes.
TEST_F(FlashLabTest, CtrlCStopsAtOnceNamesTheDeviceAndWritesTheReport)
{
    // Slow acknowledgements of the writes: 256 blocks take about ten seconds.
    ASSERT_NO_FATAL_FAILURE(Start(2, [](int, devsim::DeviceConfig& device) {
        device.faults.opcodeDelayMs[devsim::OP_WRITE_ACK] = 40;
    }));
    const std::string report = PathOf("report.json");
    std::unique_ptr<NfuProcess> nfu =
        StartNfu({"flash", WriteFile("fw.dfu", MakeImage(65536)), "--all", "--report", report});
    ASSERT_TRUE(nfu);
    // Ten blocks show that writing is under way while most of the 256 are still to come. The wait
    // has to cover the 5.1 s pause after the connect as well.
    ASSERT_TRUE(Simulator().WaitUntil([&] { return Simulator().Received(devsim::OP_WRITE_BLOCK).size() >= 10; },
                                      30000))
        << nfu->Stderr();
    nfu->Signal(SIGINT);
    // The roughly 246 blocks left would take almost ten seconds at 40 ms each, so an nfu that
    // finished the device first would not end within these five.
    ASSERT_TRUE(nfu->Wait(5000)) << "nfu goes on after Ctrl+C";
    // 128 plus 2, the number of SIGINT, as a shell reports a program ended by that signal.
    EXPECT_EQ(nfu->ExitStatus(), 130);
    const std::string err = nfu->Stderr();
    EXPECT_NE(err.find("stopped while Device 1 (10.77.0.10) was being updated"), std::string::npos) << err;

    const nlohmann::json json = Report(report);
    EXPECT_EQ(Results(json), (std::vector<std::string>{"interrupted", "not-tried"})) << json.dump(2);
    EXPECT_EQ(json["summary"]["interrupted"], 1);
    EXPECT_EQ(json["summary"]["not-tried"], 1);
    EXPECT_NE(nfu->Stdout().find("0 failed, 1 not tried, 1 interrupted"), std::string::npos) << nfu->Stdout();

    // Nothing more reaches the devices.
    const size_t writes = Simulator().Received(devsim::OP_WRITE_BLOCK).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Simulator().Received(devsim::OP_WRITE_BLOCK).size(), writes);
    // Fewer than the image's 65536 / 256 = 256 blocks: the device was really interrupted and not
    // finished before nfu ended.
    EXPECT_LT(writes, 256u);
    EXPECT_TRUE(Simulator().Received(devsim::OP_CONNECT).size() >= 1);
    // Only the first device was ever connected, which agrees with "not-tried" for the second.
    for (const devsim::LogEntry& entry : Simulator().Received(devsim::OP_CONNECT))
        EXPECT_EQ(entry.local, bxProtocol::ParseAddress(Address(0)));
}

}  // namespace
}  // namespace nfuclitest
