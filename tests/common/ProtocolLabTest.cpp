// The protocol on a private network against the device simulator, with real
// sockets: discovery, flashing, the commands and the failures, as the
// devices see them on the wire.
#include "EndpointFixture.h"
#include "app/FirmwareChoice.h"
#include "app/StatusText.h"

#include "devsim/Crc32.h"
#include "devsim/Simulator.h"
#include "lab/LabAvailability.h"
#include "lab/NetnsScope.h"
#include "lab/SimulatedLab.h"
#include "support/ToolkitSession.h"

#include <wx/image.h>
#include <wx/timer.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using namespace nfutest;
using namespace bxProtocol;

// Ties the simulated lab, an endpoint with real sockets and a timer that ticks it to one test. A
// test calls Start() first, then Scan(), then acts. The timer runs only inside RunUntilIdle(), so
// waits made with RunEventLoopUntil() alone handle replies but do not tick the endpoint.
class ProtocolLabTest : public EndpointTest {
protected:
    void SetUp() override { NFU_REQUIRE_LAB(); }

    void TearDown() override
    {
        // Comes first because the timer's handler dereferences m_LabEndpoint, which is destroyed
        // below.
        m_Pump.Stop();
        // Teardown also runs after a skipped SetUp() or a Start() that failed early, and then
        // there is no endpoint.
        if (m_LabEndpoint)
            m_LabEndpoint->ForgetDevices();
        pool.Clear(false, true, false);
        // Explicit, because the members' own destruction would run in reverse order of declaration
        // and take the listener before the endpoint, which holds a plain pointer to it. The lab
        // goes last, after the sockets that use it.
        m_LabEndpoint.reset();
        m_LabScreenshots.reset();
        m_Lab.reset();
    }

    // The lab, `count` devices from 10.77.0.10 on (changed by `adjust`),
    // the simulator and an endpoint in the host namespace that sends for
    // real and is ticked by the test's own timer.
    void Start(int count, const std::function<void(int, devsim::DeviceConfig&)>& adjust = {},
               bool secondInterface = false)
    {
        m_Lab = std::make_unique<nfulab::SimulatedLab>();
        // A fatal assertion leaves just the function it is in, so the failure has to be passed on
        // here, and callers wrap Start() in the same way.
        ASSERT_NO_FATAL_FAILURE(m_Lab->Start(count, adjust, nfulab::LabOptions{0, secondInterface, 24}));
        {
            // A socket stays in the namespace its thread was in when it was made. So the endpoint
            // is constructed inside the host namespace, and the thread can go back before the
            // event loop runs.
            nfulab::NetnsScope inside(m_Lab->Lab().HostNamespace());
            ASSERT_TRUE(inside.Ok()) << inside.Error();
            m_LabEndpoint = std::make_unique<RecordingEndpoint>();
        }
        ASSERT_TRUE(m_LabEndpoint->HasSocket());
        m_LabEndpoint->sendForReal = true;
        m_LabEndpoint->SetPool(&pool);
        m_LabScreenshots = std::make_unique<ScreenshotOffer>(*m_LabEndpoint);
        m_LabEndpoint->SetListener(m_LabScreenshots.get());
        // Binding does not start the timer; RunUntilIdle() does. A firing is one tick whatever the
        // interval, so an interval of 10 ms instead of 100 ms makes the waits that count ticks
        // pass ten times as fast.
        m_Pump.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_LabEndpoint->Ticks(1); });
    }

    RecordingEndpoint& Endpoint() { return *m_LabEndpoint; }
    devsim::Simulator& Simulator() { return m_Lab->Simulator(); }
    std::string Address(int n) const { return m_Lab->Address(n); }
    nfulab::Lab& Lab() { return m_Lab->Lab(); }

    // Ticks every `tickMs` (100 as in the program) until the endpoint is idle.
    bool RunUntilIdle(int tickMs, int timeoutMs)
    {
        m_Pump.Start(tickMs);
        const bool idle = RunEventLoopUntil([&] { return Endpoint().GetState() == ST_IDLE; }, timeoutMs);
        // Stopped after a time-out too, so that no tick sends anything between two calls; tests
        // that count datagrams depend on this.
        m_Pump.Stop();
        return idle;
    }

    // Being idle is not enough to go on, since the last replies may still be on their way; hence
    // the second wait, which runs without ticks. Uses fatal assertions, so call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void Scan()
    {
        Endpoint().Discovery().StartScan();
        ASSERT_TRUE(RunUntilIdle(100, 5000));
        ASSERT_TRUE(WaitForEveryDevice());
    }

    // Late replies: until every simulated device is listed.
    bool WaitForEveryDevice()
    {
        return RunEventLoopUntil(
            [this] {
                // Asks the simulator for the current addresses at each check, so a device whose
                // address was changed by a command is looked for at its new one.
                for (size_t i = 0; i < Simulator().DeviceCount(); ++i)
                    if (!Endpoint().Discovery().FindDevice(Simulator().DeviceState(i).address))
                        return false;
                return true;
            },
            5000);
    }

    // Queues the image's path in ui.files before the firmware choice asks for a file. True means
    // that the run started and came back to idle, not that the update worked: a run that ends with
    // an error message returns true as well, so tests check the messages and flash records
    // themselves.
    bool Flash(const Bytes& image, int tickMs, int timeoutMs)
    {
        ui.files.push_back(WriteFile("lab.dfu", image));
        return bxFirmwareChoice(Endpoint(), nullptr).ChooseAndStart() && RunUntilIdle(tickMs, timeoutMs);
    }

    // The checksum the simulator reports for a device holding `image`: the
    // image padded with zeros to whole blocks.
    static uint32_t ChecksumOf(Bytes image)
    {
        // Rounds up to a multiple of 256: 3000 bytes become 3072, which is 12 blocks, while 1024
        // stays 1024. The image is taken by value, so the caller's copy is not padded.
        image.resize((image.size() + 255) / 256 * 256, 0);
        return devsim::Crc32(image.data(), image.size());
    }

    // Counts from 0 while the names count from 1, so Device(1) is "Device 2". Null when the device
    // is not listed. Tests look the device up again after a scan instead of keeping the pointer,
    // since a rescan may replace the record.
    bxUpdateDevice* Device(int n) { return Endpoint().Discovery().FindDevice(ParseAddress(Address(n))); }

private:
    // The three pointers are empty until Start() has run, so the accessors above must not be used
    // before it.
    std::unique_ptr<nfulab::SimulatedLab> m_Lab;
    std::unique_ptr<RecordingEndpoint> m_LabEndpoint;
    std::unique_ptr<ScreenshotOffer> m_LabScreenshots;
    wxTimer m_Pump;
};

TEST_F(ProtocolLabTest, ScanFindsEveryDeviceWithItsIdentity)
{
    ASSERT_NO_FATAL_FAILURE(Start(5, [](int i, devsim::DeviceConfig& device) {
        // These are Windows-1252 bytes: 0xE9 is é and 0x80 is €. Read as Latin-1, the second would
        // be a control character and the comparison below would fail.
        if (i == 1)
            device.name = "Caf\xE9 \x80";
        if (i == 2)
            device.hasFirmware = false;
        // This serial number is expected to be shown as "-" instead of 65535.
        if (i == 3)
            device.serial = 0xFFFF;
        if (i == 4) {
            device.staticAddress = device.address;
            device.staticMask = 0xFFFFFF00;
            device.gateway = 0x0A4D00FE;
            device.firmwarePrefix = false;
        }
    }));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 5u);
    ASSERT_NO_FATAL_FAILURE(Scan());  // every reply again: refreshed, not added
    ASSERT_EQ(pool.GetCount(), 5u);

    // Without changes, device i is named i + 1 and has firmware 1.0.i and serial number 100 + i.
    // The entries that differ belong to the devices adjusted above; the last one still reads 1.0.4
    // with its firmwarePrefix off.
    const wxString names[] = {"Device 1", wxString::FromUTF8("Café €"), "Device 3", "Device 4", "Device 5"};
    const wxString firmware[] = {"1.0.0", "1.0.1", "No firmware", "1.0.3", "1.0.4"};
    const wxString serials[] = {"100", "101", "102", "-", "104"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        bxUpdateDevice* device = Device(i);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetName(), names[i]);
        EXPECT_EQ(device->GetFirmware(), firmware[i]);
        EXPECT_EQ(device->GetAddressText(), Address(i));
        EXPECT_EQ(device->GetSerialText(), serials[i]);
        EXPECT_EQ(device->GetPlatform(), 0x0102);
        EXPECT_EQ(device->GetMacText(), wxString::Format("00:50:C2:00:01:%02X", i));
        EXPECT_TRUE(device->IsReachable());
    }
    EXPECT_EQ(Device(4)->GetStaticAddress(), ParseAddress(Address(4)));
    EXPECT_EQ(Device(4)->GetGateway(), 0x0A4D00FEu);
    EXPECT_EQ(Device(0)->GetGateway(), 0u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ProtocolLabTest, SelectedDevicesAreFlashedInPoolOrder)
{
    ASSERT_NO_FATAL_FAILURE(Start(4));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 4u);
    // Device 2 is left out, to show below that a device that was not selected is neither flashed
    // nor renamed to a new version.
    for (int i : {0, 1, 3})
        Device(i)->SetSelected(true, false);
    const Bytes image = MakeImage(3000);
    ASSERT_TRUE(Flash(image, 100, 60000));  // the program's own pace
    EXPECT_TRUE(ui.messages.empty());

    // A flashed device reports the checksum of its image as its firmware. Finding that text in the
    // list therefore also proves that the endpoint read the identity again after the reboot.
    const wxString expectedFirmware = wxString::Format("CRC %08X", ChecksumOf(image));
    for (int i : {0, 1, 3}) {
        SCOPED_TRACE(i);
        const std::vector<devsim::FlashRecord> flashes = Simulator().Flashes(size_t(i));
        ASSERT_EQ(flashes.size(), 1u);
        EXPECT_EQ(flashes[0].crc32, ChecksumOf(image));
        EXPECT_EQ(flashes[0].missingBlocks, 0u);
        EXPECT_EQ(flashes[0].eraseWord, 0xDEADBEEFu);
        EXPECT_FALSE(Device(i)->IsSelected());
        EXPECT_EQ(Device(i)->GetFirmware(), expectedFirmware);
    }
    EXPECT_TRUE(Simulator().Flashes(2).empty());
    EXPECT_EQ(Device(2)->GetFirmware(), "1.0.2");
    // One after the other, in the order of the pool (the order of the replies).
    std::vector<double> times;
    for (bxObjectWithProperties* object : pool.GetObjects()) {
        // The pool is in order of the replies, which need not be the simulator's order, so the
        // index is found through the address.
        const int index = Simulator().FindDevice(static_cast<bxUpdateDevice*>(object)->GetAddress());
        // Device 2 has no flash record, and taking element 0 of its empty list would be out of
        // range.
        if (index != 2)
            times.push_back(Simulator().Flashes(size_t(index))[0].timeMs);
    }
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));

    // The first block on the wire: number 2, little-endian, and length 256.
    const std::vector<devsim::LogEntry> blocks = Simulator().Received(devsim::OP_WRITE_BLOCK);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks[0].data.size(), 526u);
    // Bytes 8 to 11 are the block number with the lowest byte first; bytes 12 and 13 are the
    // length with the highest byte first, so 1, 0 means 256. Another 512 bytes follow these 14,
    // which gives the 526 above.
    EXPECT_EQ(Bytes(blocks[0].data.begin() + 8, blocks[0].data.begin() + 14), (Bytes{2, 0, 0, 0, 1, 0}));
    EXPECT_EQ(bxStatusText(Endpoint()), "Select one or more devices to update");
}

TEST_F(ProtocolLabTest, TransferCompletesThroughTwentyPercentLoss)
{
    ASSERT_NO_FATAL_FAILURE(Start(1));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 1u);
    devsim::Faults faults;
    // The reboot takes real time while the endpoint's waits count ticks, and the ticks come ten
    // times as fast here, so the reboot is shortened too.
    faults.rebootMs = 300;
    for (uint16_t opcode : {devsim::OP_INFO_REQUEST, devsim::OP_INFO_REPLY, devsim::OP_CONNECT,
                            devsim::OP_CONNECT_ACK, devsim::OP_ERASE, devsim::OP_ERASE_ACK, devsim::OP_WRITE_BLOCK,
                            devsim::OP_WRITE_ACK, devsim::OP_FINISH, devsim::OP_FINISH_ACK})
        faults.loss[opcode] = 0.2;
    // Set after the scan, so that the loss affects the update and not the listing of the device.
    Simulator().SetFaultsOfAll(faults);
    Device(0)->SetSelected(true, false);
    const Bytes image = MakeImage(2500);
    ASSERT_TRUE(Flash(image, 10, 120000));  // ten times the program's pace
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{});
    const std::vector<devsim::FlashRecord> flashes = Simulator().Flashes(0);
    // Under loss more than one flash record is accepted; what counts is the image the device holds
    // in the end.
    ASSERT_FALSE(flashes.empty());
    EXPECT_EQ(flashes.back().crc32, ChecksumOf(image));
    EXPECT_FALSE(Device(0)->IsSelected());
    const std::vector<std::string> events = Simulator().Events();
    // Without this count the test would also pass if the simulator had dropped nothing.
    const long lost = std::count_if(events.begin(), events.end(),
                                    [](const std::string& event) { return event.find(" lost ") != std::string::npos; });
    EXPECT_GE(lost, 3) << "the loss did not happen";
}

TEST_F(ProtocolLabTest, SilentDeviceEndsTheRunWithThePhasesMessage)
{
    struct Case {
        uint16_t silentTo;  // 0: the device never comes back after the finish
        const char* message;
    };
    const Case cases[] = {
        {devsim::OP_INFO_REQUEST, "unable to connect to device"},
        {devsim::OP_CONNECT, "unable to connect to device"},
        {devsim::OP_ERASE, "unable to erase the device"},
        {devsim::OP_WRITE_BLOCK, "unable to write to the device"},
        {0, "the device did not come back after the update"},
    };
    // One device for each case, so a device made silent in one round does not disturb the next.
    ASSERT_NO_FATAL_FAILURE(Start(int(std::size(cases))));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].message);
        // Built anew in each round, so device i gets the fault of case i and no other.
        devsim::Faults faults;
        faults.rebootMs = 300;
        if (cases[i].silentTo)
            faults.silent.insert(cases[i].silentTo);
        else
            faults.rebootMs = -1;
        Simulator().SetFaults(i, faults);
        // A device whose update failed stays selected, as checked below, and would otherwise be
        // flashed again in the next round.
        pool.DeselectAll(false);
        Device(int(i))->SetSelected(true, false);
        // The device after it in the pool waits its turn.
        bxObjectWithProperties* next = pool.Next(Device(int(i)), false);
        // Null when this device is the last in the pool. As the pool follows the order of the
        // replies, the next one is not necessarily device i + 1.
        if (next)
            next->SetSelected(true, false);
        ui.messages.clear();
        ASSERT_TRUE(Flash(MakeImage(1000), 2, 60000));
        // Exactly one message: the failure ends the run, and the device after it is not tried and
        // keeps its selection. With parallel transfers the others go on instead, as a later test
        // shows.
        EXPECT_EQ(ui.Texts(), std::vector<wxString>{cases[i].message});
        EXPECT_EQ(Endpoint().GetState(), ST_IDLE);
        EXPECT_TRUE(Device(int(i))->IsSelected());
        if (next) {
            EXPECT_TRUE(next->IsSelected());
        }
    }
}

// Devices need not acknowledge a finish repeated after their reboot: when
// every acknowledgement is lost, the device is awaited all the same, and the
// run goes on; the end of the run names the devices left unconfirmed.
TEST_F(ProtocolLabTest, LostFinishAcknowledgementsDoNotEndTheRun)
{
    ASSERT_NO_FATAL_FAILURE(Start(2, [](int, devsim::DeviceConfig& device) {
        // Drops the acknowledgement on its way back, while the finish itself arrives. The device
        // therefore takes the image and reboots, unlike one that is silent to the finish.
        device.faults.loss[devsim::OP_FINISH_ACK] = 1.0;
        device.faults.rebootMs = 8000;
    }));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 2u);
    Device(0)->SetSelected(true, false);
    Device(1)->SetSelected(true, false);
    const Bytes image = MakeImage(2000);
    ASSERT_TRUE(Flash(image, 100, 120000));
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const std::vector<devsim::FlashRecord> flashes = Simulator().Flashes(size_t(i));
        // The finish may be repeated, but that must not make the device flash a second time.
        ASSERT_EQ(flashes.size(), 1u);
        EXPECT_EQ(flashes[0].crc32, ChecksumOf(image));
        EXPECT_FALSE(Device(i)->IsSelected());
        // The new version can be in the list only because the device was found again after its
        // reboot.
        EXPECT_EQ(Device(i)->GetFirmware(), wxString::Format("CRC %08X", ChecksumOf(image)));
    }
    const wxString unconfirmed = "The update of %s (%s) was not confirmed by the device: check its firmware version.";
    // Both devices are named in one box at the end of the run, a line each, instead of one box per
    // device.
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{wxString::Format(unconfirmed, "Device 1", Lab().DeviceAddress(0)) +
                                                "\n" +
                                                wxString::Format(unconfirmed, "Device 2", Lab().DeviceAddress(1))});
}

// A device that never heard the finish answers the wait as well: it cannot
// tell the endpoint whether it took the image, so the user is told to look.
TEST_F(ProtocolLabTest, DeviceDeafToTheFinishIsReportedUnconfirmedAndTheRunGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(Start(2, [](int i, devsim::DeviceConfig& device) {
        if (i == 0)
            device.faults.silent.insert(devsim::OP_FINISH);
    }));
    ASSERT_NO_FATAL_FAILURE(Scan());
    Device(0)->SetSelected(true, false);
    Device(1)->SetSelected(true, false);
    const Bytes image = MakeImage(1000);
    ASSERT_TRUE(Flash(image, 10, 60000));
    // Without the finish the simulator records no flash, and the version checked at the end is
    // still the old one. The second device being flashed shows that the run went on.
    EXPECT_TRUE(Simulator().Flashes(0).empty());
    ASSERT_EQ(Simulator().Flashes(1).size(), 1u);
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{wxString::Format(
                              "The update of Device 1 (%s) was not confirmed by the device: check its firmware version.",
                              Lab().DeviceAddress(0))});
    EXPECT_EQ(Device(0)->GetFirmware(), "1.0.0");
}

// A second copy of the program on the same computer must not take the first
// one's replies: it finds the port held and stays without socket.
TEST_F(ProtocolLabTest, SecondCopyLeavesThePortToTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(Start(1));
    // Lives to the end of the test, so the scan and the update below run while both copies exist.
    std::unique_ptr<RecordingEndpoint> second;
    {
        // Ports are held per namespace: made outside this one, the second endpoint would not meet
        // the first one's socket.
        nfulab::NetnsScope inside(Lab().HostNamespace());
        ASSERT_TRUE(inside.Ok()) << inside.Error();
        second = std::make_unique<RecordingEndpoint>();
    }
    EXPECT_FALSE(second->HasSocket());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Error initializing the Firmware Update Socket.\n"
                                   "There might be another Pellmora or Drossel application running.\n"
                                   "Another solution might be to switch of your Firewall and restart your computer.");
    // Drops the expected error, so that the check after the update sees just what the update
    // itself raised.
    ui.messages.clear();

    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 1u);
    Device(0)->SetSelected(true, false);
    const Bytes image = MakeImage(3000);
    ASSERT_TRUE(Flash(image, 100, 60000));
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(Simulator().Flashes(0).size(), 1u);
    EXPECT_EQ(Simulator().Flashes(0)[0].crc32, ChecksumOf(image));
}

// The most devices that were between their first connect and their finish at
// the same moment, from the simulator's log.
int MostDevicesAtOnce(const devsim::Simulator& simulator)
{
    std::map<uint32_t, std::pair<double, double>> spans;  // device: first connect, first finish
    // Under loss a connect can be repeated, so just the first one opens the span. The end of 1e300
    // stands for "not finished" and makes such a device count as busy from then on.
    for (const devsim::LogEntry& entry : simulator.Received(devsim::OP_CONNECT))
        if (!spans.count(entry.local))
            spans[entry.local] = {entry.timeMs, 1e300};
    // An end above 1e299 means that no finish was noted yet; later repeats fail this test and
    // leave the first time in place. A finish without a connect is ignored.
    for (const devsim::LogEntry& entry : simulator.Received(devsim::OP_FINISH))
        if (spans.count(entry.local) && spans[entry.local].second > 1e299)
            spans[entry.local].second = entry.timeMs;
    int most = 0;
    // The number of overlapping spans can rise only where one begins, so it is enough to count at
    // the starts. For spans 0 to 10, 5 to 15 and 10 to 20 the counts are 1, 2 and 2: the end is
    // exclusive, so the first is over when the third begins. Without connects the result is 0.
    for (const auto& [device, span] : spans) {
        int atOnce = 0;
        for (const auto& [other, otherSpan] : spans)
            atOnce += otherSpan.first <= span.first && span.first < otherSpan.second;
        most = std::max(most, atOnce);
    }
    return most;
}

TEST_F(ProtocolLabTest, ThirtyTwoDevicesEightAtOnceThroughLossOnTheBlocks)
{
    // Blocks and their acknowledgements alone are lossy, so the scan, connect, erase and finish
    // run undisturbed by loss.
    ASSERT_NO_FATAL_FAILURE(Start(32, [](int, devsim::DeviceConfig& device) {
        device.faults.loss[devsim::OP_WRITE_BLOCK] = 0.05;
        device.faults.loss[devsim::OP_WRITE_ACK] = 0.05;
    }));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 32u);
    for (bxObjectWithProperties* device : pool.GetObjects())
        device->SetSelected(true, false);
    Endpoint().Updates().SetParallelTransfers(8);
    // 64 blocks of 256 bytes, enough for the transfers to overlap.
    const Bytes image = MakeImage(16 * 1024);
    ASSERT_TRUE(Flash(image, 10, 240000));  // ten times the program's pace
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        const std::vector<devsim::FlashRecord> flashes = Simulator().Flashes(size_t(i));
        ASSERT_FALSE(flashes.empty());
        EXPECT_EQ(flashes.back().crc32, ChecksumOf(image));
        EXPECT_FALSE(Device(i)->IsSelected());
    }
    const int most = MostDevicesAtOnce(Simulator());
    EXPECT_LE(most, 8);
    // The lower bound shows that the devices really ran side by side. It is below 8 because the
    // starts and ends need not line up so that eight spans overlap.
    EXPECT_GE(most, 6);
    // One summary for the whole run, not a box for each of the 32 devices.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.StartsWith("Updated:")) << ui.messages[0].text;
    EXPECT_FALSE(ui.messages[0].text.Contains("Failed"));
}

TEST_F(ProtocolLabTest, DevicesSilentAtDifferentPhasesFailWhileTheOthersFinish)
{
    ASSERT_NO_FATAL_FAILURE(Start(6, [](int i, devsim::DeviceConfig& device) {
        if (i == 1)
            device.faults.silent.insert(devsim::OP_ERASE);
        if (i == 3)
            device.faults.silent.insert(devsim::OP_WRITE_BLOCK);
    }));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 6u);
    for (bxObjectWithProperties* device : pool.GetObjects())
        device->SetSelected(true, false);
    // As many as there are devices, so the silent ones do not keep another from starting.
    Endpoint().Updates().SetParallelTransfers(6);
    const Bytes image = MakeImage(4000);
    ASSERT_TRUE(Flash(image, 10, 240000));  // ten times the program's pace: the erase waits are long
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const bool silent = i == 1 || i == 3;
        // The two checks go together: a device that failed has no flash record and stays selected,
        // one that succeeded has a record and is deselected.
        EXPECT_EQ(Simulator().Flashes(size_t(i)).empty(), silent);
        EXPECT_EQ(Device(i)->IsSelected(), silent);
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    const wxString summary = ui.messages[0].text;
    EXPECT_TRUE(summary.Contains(wxString::Format("Device 2 (%s): unable to erase the device", Lab().DeviceAddress(1))))
        << summary;
    EXPECT_TRUE(summary.Contains(wxString::Format("Device 4 (%s): unable to write to the device",
                                                  Lab().DeviceAddress(3))))
        << summary;
    EXPECT_TRUE(summary.StartsWith("Updated:\n")) << summary;
    // Any of the four may be the last line, without a line break after it. Checking what follows
    // the bracket matters, since a failed device's line goes on with a colon and its reason.
    for (int i : {0, 2, 4, 5})
        EXPECT_TRUE(summary.Contains(wxString::Format("Device %d (%s)\n", i + 1, Address(i))) ||
                    summary.EndsWith(wxString::Format("Device %d (%s)", i + 1, Address(i))))
            << i;
}

TEST_F(ProtocolLabTest, CommandsReachTheDevices)
{
    // A fourth device on the second interface lets its broadcasts arrive.
    ASSERT_NO_FATAL_FAILURE(Start(4, [this](int i, devsim::DeviceConfig& device) {
        // This runs inside the lab's own start, after m_Lab was assigned, so Lab() can be used
        // here already. Device 3 is moved to the second interface.
        if (i == 3) {
            device.address = ParseAddress(Lab().DeviceAddress(0, 1));
            device.interfaceName = Lab().DeviceInterface(1);
        }
    }, true));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 4u);
    // One broadcast address per interface; with three sends to each, this is where the six
    // datagrams below come from.
    EXPECT_EQ(Endpoint().GetInterfaces().broadcasts.size(), 2u);

    // Identify: serial, platform and the duration.
    Device(1)->SetSelected(true, false);
    Endpoint().Commands().Identify(5000);
    ASSERT_TRUE(Simulator().WaitUntil([&] { return !Simulator().Identifies(1).empty(); }, 3000));
    EXPECT_EQ(Simulator().Identifies(1)[0].durationMs, 5000);
    EXPECT_TRUE(Simulator().Identifies(0).empty());
    const std::vector<devsim::LogEntry> identify = Simulator().Received(devsim::OP_IDENTIFY);
    ASSERT_FALSE(identify.empty());
    // After the first 8 bytes come three 16-bit values, highest byte first: 0, 101 is the serial
    // number 101, then the platform 0x0102, and 0x1388 is 5000 ms.
    EXPECT_EQ(Bytes(identify[0].data.begin() + 8, identify[0].data.end()), (Bytes{0, 101, 0x01, 0x02, 0x13, 0x88}));

    // IP configuration of one device over two interfaces: six datagrams.
    Simulator().ClearLog();
    // Device 1 is still selected from the identify step, so it is the one that moves, to
    // 10.77.0.80.
    EXPECT_TRUE(Endpoint().Commands().SetIPConfig(0x0A4D0050, 0xFFFFFF00, 0x0A4D00FE));
    // Only the test's ticks make the endpoint send again, so six sent are all there are.
    ASSERT_TRUE(Simulator().WaitUntil([&] { return Simulator().Received(devsim::OP_SET_IP_CONFIG).size() >= 6; }, 3000));
    EXPECT_EQ(Simulator().Received(devsim::OP_SET_IP_CONFIG).size(), 6u);
    // As many sent as received, so none was lost or doubled on the way.
    EXPECT_EQ(Endpoint().SentWith(OP_SET_IP_CONFIG).size(), 6u);
    EXPECT_EQ(Simulator().DeviceState(1).address, 0x0A4D0050u);

    // Two devices get consecutive addresses.
    pool.DeselectAll(false);
    Device(0)->SetSelected(true, false);
    Device(2)->SetSelected(true, false);
    EXPECT_TRUE(Endpoint().Commands().SetIPConfig(0x0A4D0060, 0xFFFFFF00, 0));
    ASSERT_TRUE(Simulator().WaitUntil([&] { return Simulator().DeviceState(2).address == 0x0A4D0061; }, 3000));
    EXPECT_EQ(Simulator().DeviceState(0).address, 0x0A4D0060u);
    // Clears the old records first, so that the devices found below were listed by the new scan at
    // their new addresses.
    pool.Clear(true, true, true);
    ASSERT_NO_FATAL_FAILURE(Scan());
    EXPECT_NE(Endpoint().Discovery().FindDevice(0x0A4D0060), nullptr);
    EXPECT_NE(Endpoint().Discovery().FindDevice(0x0A4D0061), nullptr);
    EXPECT_NE(Endpoint().Discovery().FindDevice(0x0A4D0050), nullptr);
}

TEST_F(ProtocolLabTest, ScreenshotIsSavedPixelForPixel)
{
    ASSERT_NO_FATAL_FAILURE(Start(1));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 1u);
    const wxString path = PathOf("display.bmp");
    ui.files.push_back(path);
    Endpoint().Commands().RequestScreenshot(Device(0)->GetAddress());
    // The timer is stopped here, so the first request has to be answered without a repeat.
    ASSERT_TRUE(RunEventLoopUntil([&] { return !ui.asked.empty(); }, 3000));
    const Bytes file = ReadFile(path);
    EXPECT_EQ(file.size(), 1088u);

    wxImage image;
    ASSERT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_BMP));
    const devsim::DisplayPicture picture = Simulator().Picture(0);
    // Fatal, because the loops below use the picture's size to read pixels from the image.
    ASSERT_EQ(image.GetWidth(), picture.Width());
    ASSERT_EQ(image.GetHeight(), picture.Height());
    // The mismatches are counted in both directions, lit or dark, and reported once instead of per
    // pixel. The count of lit pixels keeps two blank pictures from passing.
    int lit = 0, wrong = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            // Colour 1 of the device's colour table is light blue.
            const bool shown = image.GetRed(x, y) == 0x40 && image.GetGreen(x, y) == 0xC0 && image.GetBlue(x, y) == 0xFF;
            wrong += shown != picture.Pixel(x, y);
            lit += shown;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lit, 0);
}

TEST_F(ProtocolLabTest, MacAndSerialAnswersAreActedOn)
{
    ASSERT_NO_FATAL_FAILURE(Start(2, [](int i, devsim::DeviceConfig& device) {
        if (i == 1)
            device.macAnswer = devsim::MacAnswer::Failed;
    }));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 2u);
    const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x0A, 0x0B, 0x0C};
    const uint16_t platform = Device(0)->GetPlatform();  // the record goes with the rescan
    Endpoint().Commands().NextSerialFor(platform);
    // The starting point for the check below: after number 500 was set successfully, the next one
    // offered is 501.
    Endpoint().Commands().SetNextSerial(500);

    ASSERT_TRUE(Endpoint().Commands().SetMacAndSerial(Device(1), mac, 500));
    ASSERT_TRUE(RunEventLoopUntil([&] { return !ui.messages.empty(); }, 3000));
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{"Failed Setting MAC And Serial"});
    // A refusal leaves the list as it was, whereas a success starts a new scan.
    EXPECT_EQ(pool.GetCount(), 2u);

    // The wait below ends at the first message, so the old one has to go.
    ui.messages.clear();
    ASSERT_TRUE(Endpoint().Commands().SetMacAndSerial(Device(0), mac, 500));
    ASSERT_TRUE(RunEventLoopUntil([&] { return !ui.messages.empty(); }, 3000));
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{"MAC And Serial Succesfully set!"});
    EXPECT_EQ(Endpoint().Commands().NextSerialFor(platform), 501u);
    // The endpoint started this scan itself after the success; the test just ticks it to its end.
    EXPECT_EQ(Endpoint().GetState(), ST_SCANNING);
    ASSERT_TRUE(RunUntilIdle(100, 5000));
    ASSERT_TRUE(WaitForEveryDevice());
    // Still two: the device with the new MAC address must not be listed a second time beside its
    // old record.
    ASSERT_EQ(pool.GetCount(), 2u);
    EXPECT_EQ(Device(0)->GetMacText(), "00:50:C2:0A:0B:0C");
    EXPECT_EQ(Device(0)->GetSerialText(), "500");
}

// A device that answers after the time-out was told: the next assignment is
// refused meanwhile, and the late answer is credited to the device that gave it.
TEST_F(ProtocolLabTest, ALateMacAnswerIsCreditedToItsOwnDevice)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 2u);
    const int simulated = Simulator().FindDevice(Device(0)->GetAddress());
    ASSERT_GE(simulated, 0);
    // Starts from the device's present faults, so that setting them back changes nothing but the
    // delay.
    devsim::Faults slow = Simulator().DeviceState(size_t(simulated)).faults;
    // Two seconds longer than the endpoint's wait of 5 s. The delay is real time, so the ticks
    // below must keep the program's pace of 100 ms for the answer to come after the time-out.
    slow.opcodeDelayMs[devsim::OP_SET_MAC_SERIAL_OK] = 7000;
    Simulator().SetFaults(size_t(simulated), slow);
    const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x0A, 0x0B, 0x0D};
    // Kept as text now, for comparison with messages that come after the time-out.
    const wxString a = Device(0)->DescribeForUser();
    ASSERT_TRUE(Endpoint().Commands().SetMacAndSerial(Device(0), mac, 600));
    ASSERT_TRUE(RunUntilIdle(100, 8000));  // the 5 s wait, tick by tick
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{"unable to set macaddress"});

    // Idle again, yet still refused: A's answer is on its way, and a second assignment would leave
    // it unclear whose answer arrives.
    EXPECT_FALSE(Endpoint().Commands().SetMacAndSerial(Device(1), mac, 601)) << "B waits for A's answer";
    EXPECT_TRUE(Endpoint().Commands().DescribeAwaitedAssignment().Contains(a));
    // No ticks run here: the late answer comes in through the socket while the event loop runs.
    ASSERT_TRUE(RunEventLoopUntil([&] { return ui.messages.size() == 2; }, 8000));
    EXPECT_EQ(ui.Texts()[1], a + " answered late: its MAC address and serial number are set.");
    // One request in total also means that A's was not repeated during the wait.
    EXPECT_EQ(Simulator().Received(devsim::OP_SET_MAC_SERIAL).size(), 1u) << "nothing went to B";
}

}  // namespace
