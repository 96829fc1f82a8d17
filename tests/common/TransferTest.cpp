// The firmware transfer, tick by tick: what goes out when, how often it is
// repeated, what each reply leads to, the status texts and the messages.
#include "EndpointFixture.h"
#include "app/StatusText.h"

#include "common/protocol/ProtocolRequests.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace nfutest;
using namespace bxProtocol;

constexpr uint32_t DEVICE = 0x0A4D000A;  // 10.77.0.10
constexpr uint32_t OTHER = 0x0A4D0063;

std::vector<int> TicksOf(const std::vector<SentDatagram>& sent)
{
    std::vector<int> ticks;
    for (const SentDatagram& datagram : sent)
        ticks.push_back(datagram.tick);
    return ticks;
}

// first, first + 1, ... (count values)
std::vector<int> Series(int first, int count, int step = 1)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(first + i * step);
    return values;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class TransferTest : public EndpointTest {
protected:
    // Takes the device selected at DEVICE up to the state named, replying
    // promptly; returns the tick at which that state was entered.
    int ReachConnecting()
    {
        StartUpdate(image);
        endpoint.Ticks(1);
        Deliver(DeviceReply().Build(), DEVICE);
        return endpoint.ticks;
    }
    int ReachErasing()
    {
        ReachConnecting();
        Reply(OP_CONNECT_ACK, DEVICE);
        endpoint.Ticks(51);
        return endpoint.ticks;
    }
    int ReachWriting()
    {
        ReachErasing();
        Reply(OP_ERASE_ACK, DEVICE);
        return endpoint.ticks;
    }
    void AckBlocks(int count)
    {
        for (int i = 0; i < count; ++i)
            Reply(OP_WRITE_ACK, DEVICE);
    }
    std::vector<wxString> Messages() const { return ui.Texts(); }

    Bytes image = MakeImage(1000);
};

TEST_F(TransferTest, PlatformIsAskedThreeTimesThenTheRunFails)
{
    bxUpdateDevice* device = AddDevice(DEVICE);
    StartUpdate(image);
    endpoint.Ticks(33);
    EXPECT_EQ(endpoint.GetState(), ST_CHECK_PLATFORM);
    EXPECT_EQ(bxStatusText(endpoint), "Check Platform");
    EXPECT_TRUE(ui.messages.empty());
    endpoint.Ticks(1);
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    ASSERT_EQ(Messages(), std::vector<wxString>{"unable to connect to device"});
    EXPECT_EQ(ui.messages[0].caption, "Message");

    const std::vector<SentDatagram> requests = endpoint.SentWith(OP_INFO_REQUEST);
    EXPECT_EQ(TicksOf(requests), (std::vector<int>{1, 12, 23}));
    for (const SentDatagram& request : requests) {
        EXPECT_EQ(request.host, "10.77.0.10");
        EXPECT_EQ(request.bytes, Header(OP_INFO_REQUEST));
    }
    EXPECT_EQ(endpoint.sent.size(), 3u);
    EXPECT_TRUE(device->IsSelected());
    endpoint.Ticks(20);
    EXPECT_EQ(endpoint.sent.size(), 3u);
}

TEST_F(TransferTest, ConnectIsRepeatedOncePerTickThirtyTimes)
{
    AddDevice(DEVICE);
    ReachConnecting();
    EXPECT_EQ(endpoint.GetState(), ST_CONNECTING);
    EXPECT_EQ(bxStatusText(endpoint), "Connecting");
    // The countdown of the platform check runs on before the first repeat.
    endpoint.Ticks(40);
    EXPECT_EQ(endpoint.GetState(), ST_CONNECTING);
    Reply(OP_CONNECT_ACK, OTHER);  // not the device being updated
    EXPECT_EQ(endpoint.GetState(), ST_CONNECTING);
    endpoint.Ticks(1);
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_EQ(Messages(), std::vector<wxString>{"unable to connect to device"});

    const std::vector<SentDatagram> connects = endpoint.SentWith(OP_CONNECT);
    EXPECT_EQ(TicksOf(connects), Concat({1}, Series(12, 30)));
    EXPECT_EQ(connects[0].bytes, (Bytes{0x12, 0x34, 0x56, 0x78, 0x00, 0x20, 0, 0, 0x0A, 0x4D, 0x00, 0x0A}));
    EXPECT_EQ(connects[0].host, "10.77.0.10");
}

TEST_F(TransferTest, EraseFollowsTheConnectAfterAPauseAndIsRepeatedSlowly)
{
    AddDevice(DEVICE);
    ReachConnecting();
    Reply(OP_CONNECT_ACK, DEVICE);
    EXPECT_EQ(endpoint.GetState(), ST_CONNECTED);
    EXPECT_EQ(bxStatusText(endpoint), "Connecting");
    endpoint.Ticks(50);
    EXPECT_TRUE(endpoint.SentWith(OP_ERASE).empty());
    endpoint.Ticks(1);  // 5.1 s after the acknowledgement
    EXPECT_EQ(endpoint.GetState(), ST_ERASING);
    EXPECT_EQ(bxStatusText(endpoint), "Erasing");
    endpoint.Ticks(2020);
    EXPECT_EQ(endpoint.GetState(), ST_ERASING);
    endpoint.Ticks(1);
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_EQ(Messages(), std::vector<wxString>{"unable to erase the device"});

    const std::vector<SentDatagram> erases = endpoint.SentWith(OP_ERASE);
    // At once, 0.1 s later, then every 10.1 s: 20 repetitions.
    EXPECT_EQ(TicksOf(erases), Concat({52}, Series(53, 20, 101)));
    EXPECT_EQ(erases[0].bytes, (Bytes{0x12, 0x34, 0x56, 0x78, 0x01, 0x40, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF}));
}

TEST_F(TransferTest, FirstBlockWaitsLongerThanTheOthers)
{
    AddDevice(DEVICE);
    const int erased = ReachWriting();
    EXPECT_EQ(endpoint.GetState(), ST_WRITING);
    endpoint.Ticks(100 + 11 * 20);
    EXPECT_EQ(endpoint.GetState(), ST_WRITING);
    endpoint.Ticks(1);
    EXPECT_EQ(Messages(), std::vector<wxString>{"unable to write to the device"});
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    // Sent at the acknowledgement, 10.1 s later, then 1.1 s apart: 20 repetitions.
    EXPECT_EQ(TicksOf(endpoint.SentWith(OP_WRITE_BLOCK)), Concat({erased}, Series(erased + 101, 20, 11)));
}

TEST_F(TransferTest, LaterBlocksWaitTheTimeOutDoubledAfterEachResendAndGiveUpAfter7600Ms)
{
    AddDevice(DEVICE);
    const int erased = ReachWriting();
    endpoint.Ticks(5);
    AckBlocks(1);  // the first block gives no round trip: the link is not measured yet
    endpoint.Ticks(75);
    EXPECT_EQ(endpoint.GetState(), ST_WRITING);
    endpoint.Ticks(1);
    EXPECT_EQ(Messages(), std::vector<wxString>{"unable to write to the device"});
    // 2.1 s, then 4.2 s; 8.4 s more would be past the 7.6 s.
    const int acked = erased + 5;
    EXPECT_EQ(TicksOf(endpoint.SentWith(OP_WRITE_BLOCK)), (std::vector<int>{erased, acked, acked + 21, acked + 63}));
}

TEST_F(TransferTest, BlocksCarryTheImageInOrderWithTheirNumbers)
{
    AddDevice(DEVICE);
    ReachWriting();
    std::vector<wxString> statuses{bxStatusText(endpoint)};
    for (int i = 0; i < 3; ++i) {
        AckBlocks(1);
        statuses.push_back(bxStatusText(endpoint));
    }
    EXPECT_EQ(statuses, (std::vector<wxString>{"Writing 0%", "Writing 25%", "Writing 51%", "Writing 76%"}));
    EXPECT_TRUE(endpoint.SentWith(OP_FINISH).empty());
    AckBlocks(1);
    EXPECT_EQ(endpoint.GetState(), ST_DISCONNECTING);
    EXPECT_EQ(bxStatusText(endpoint), "Disconnecting");

    const std::vector<SentDatagram> blocks = endpoint.SentWith(OP_WRITE_BLOCK);
    ASSERT_EQ(blocks.size(), 4u);
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes& block = blocks[i].bytes;
        ASSERT_EQ(block.size(), 526u);
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 8), Header(OP_WRITE_BLOCK));
        EXPECT_EQ(Bytes(block.begin() + 8, block.begin() + 14), (Bytes{uint8_t(2 + i), 0, 0, 0, 0x01, 0x00}));
        Bytes data(image.begin() + 256 * i, image.begin() + std::min<size_t>(256 * (i + 1), image.size()));
        data.resize(256, 0);  // the last block is filled with zeros
        EXPECT_EQ(Bytes(block.begin() + 14, block.begin() + 270), data);
        EXPECT_EQ(Bytes(block.begin() + 270, block.end()), Bytes(256, 0));
    }
    const std::vector<SentDatagram> finish = endpoint.SentWith(OP_FINISH);
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0].bytes, (Bytes{0x12, 0x34, 0x56, 0x78, 0x00, 0x30, 0, 0, 0x0A, 0x4D, 0x00, 0x0A}));
}

TEST_F(TransferTest, AnImageOfWholeBlocksEndsWithItsLastBlock)
{
    image = MakeImage(512);
    AddDevice(DEVICE);
    ReachWriting();
    AckBlocks(1);
    EXPECT_EQ(endpoint.GetState(), ST_WRITING);
    AckBlocks(1);
    EXPECT_EQ(endpoint.GetState(), ST_DISCONNECTING);
    EXPECT_EQ(endpoint.SentWith(OP_WRITE_BLOCK).size(), 2u);
}

// Write acknowledgements carry no block number: an acknowledgement that may
// be a late one of an earlier copy must never count for the next block.
TEST_F(TransferTest, NextBlockWaitsUntilAnEarlierCopysAcknowledgementCanNoLongerCome)
{
    AddDevice(DEVICE);
    const int erased = ReachWriting();
    endpoint.Ticks(101);  // the first block's wait has run out: sent again
    ASSERT_EQ(endpoint.SentWith(OP_WRITE_BLOCK).size(), 2u);
    AckBlocks(1);  // for either copy
    EXPECT_EQ(bxStatusText(endpoint), "Writing 25%");
    // The other copy's may still come, and would be taken for the next
    // block's: the next block is not sent yet.
    endpoint.Ticks(100);
    EXPECT_EQ(endpoint.SentWith(OP_WRITE_BLOCK).size(), 2u);
    AckBlocks(1);  // there it is
    const std::vector<SentDatagram> blocks = endpoint.SentWith(OP_WRITE_BLOCK);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2].bytes[8], 3);
    EXPECT_EQ(blocks[2].tick, erased + 201);
    EXPECT_EQ(bxStatusText(endpoint), "Writing 25%");

}

TEST_F(TransferTest, WhileTheLinkIsUnknownALostAcknowledgementHoldsTheNextBlockUntilTheGiveUpTime)
{
    AddDevice(DEVICE);
    const int erased = ReachWriting();
    endpoint.Ticks(101);
    AckBlocks(1);
    // A late acknowledgement of the first block may come until 32.1 s after
    // its first copy.
    endpoint.Ticks(220);
    EXPECT_EQ(endpoint.SentWith(OP_WRITE_BLOCK).size(), 2u);
    endpoint.Ticks(1);
    ASSERT_EQ(endpoint.SentWith(OP_WRITE_BLOCK).size(), 3u);
    EXPECT_EQ(endpoint.SentWith(OP_WRITE_BLOCK)[2].tick, erased + 322);
}

TEST_F(TransferTest, OnceTheLinkIsKnownALostBlockCostsItsTimeOutAndATick)
{
    image = MakeImage(3000);
    AddDevice(DEVICE);
    ReachWriting();
    AckBlocks(9);  // the first block and eight round trips
    const int sent = endpoint.ticks;
    ASSERT_EQ(endpoint.SentWith(OP_WRITE_BLOCK).size(), 10u);
    endpoint.Ticks(2);  // 200 ms, the least time-out
    ASSERT_EQ(endpoint.SentWith(OP_WRITE_BLOCK).size(), 11u);
    AckBlocks(1);
    endpoint.Ticks(1);
    EXPECT_EQ(endpoint.SentWith(OP_WRITE_BLOCK).size(), 11u);
    endpoint.Ticks(1);  // the late acknowledgement can no longer come
    const std::vector<SentDatagram> blocks = endpoint.SentWith(OP_WRITE_BLOCK);
    ASSERT_EQ(blocks.size(), 12u);
    EXPECT_EQ(blocks[11].tick, sent + 4);
    EXPECT_EQ(blocks[11].bytes[8], 12);
}

TEST_F(TransferTest, EraseAcknowledgementDuringTheWriteStartsItAgainFromTheFirstBlock)
{
    AddDevice(DEVICE);
    ReachWriting();
    AckBlocks(2);
    // A second erase copy reached the device after the first blocks and wiped them.
    Reply(OP_ERASE_ACK, DEVICE);
    EXPECT_EQ(bxStatusText(endpoint), "Writing 0%");
    const std::vector<SentDatagram> blocks = endpoint.SentWith(OP_WRITE_BLOCK);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[3].bytes[8], 2);
    // The blocks sent before may still be acknowledged late: the first
    // acknowledgement proves nothing and the block goes out again.
    AckBlocks(1);
    ASSERT_EQ(endpoint.SentWith(OP_WRITE_BLOCK).size(), 5u);
    EXPECT_EQ(endpoint.SentWith(OP_WRITE_BLOCK)[4].bytes[8], 2);
    EXPECT_EQ(bxStatusText(endpoint), "Writing 0%");
}

TEST_F(TransferTest, LostFinishAcknowledgementIsRepeatedThenTheDeviceIsAwaited)
{
    DeviceReply second;
    second.name = "Panel";
    bxUpdateDevice* device = AddDevice(DEVICE);
    bxUpdateDevice* next = AddDevice(OTHER, true, second);
    ReachWriting();
    AckBlocks(4);
    const int finished = endpoint.ticks;
    endpoint.Ticks(65);
    EXPECT_EQ(endpoint.GetState(), ST_DISCONNECTING);
    EXPECT_EQ(TicksOf(endpoint.SentWith(OP_FINISH)), Concat({finished}, Series(finished + 11, 5, 11)));

    // The repetitions have run out: the device may have rebooted without
    // acknowledging, so it is awaited as after an acknowledgement.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    endpoint.Ticks(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Set Status To: ST_WAITING_FOR_SETTINGS\n");
    EXPECT_EQ(endpoint.GetState(), ST_WAITING_FOR_SETTINGS);
    EXPECT_EQ(endpoint.SentWith(OP_INFO_REQUEST).back().tick, endpoint.ticks);
    EXPECT_TRUE(Messages().empty());
    endpoint.Ticks(30);
    Deliver(DeviceReply().Build(), DEVICE);
    EXPECT_FALSE(device->IsSelected());
    EXPECT_EQ(endpoint.GetState(), ST_NEXT_DEVICE);

    // The next device is served as usual, and the end of the run names
    // the device whose update was not confirmed.
    endpoint.Ticks(1);
    EXPECT_EQ(endpoint.Updates().GetCurrentDevice(), next);
    Deliver(second.Build(), OTHER);
    Reply(OP_CONNECT_ACK, OTHER);
    endpoint.Ticks(51);
    Reply(OP_ERASE_ACK, OTHER);
    for (int i = 0; i < 4; ++i)
        Reply(OP_WRITE_ACK, OTHER);
    Reply(OP_FINISH_ACK, OTHER);
    endpoint.Ticks(11);
    EXPECT_TRUE(Messages().empty());
    Deliver(second.Build(), OTHER);
    endpoint.Ticks(1);
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_EQ(Messages(), std::vector<wxString>{"The update of Dimmer (10.77.0.10) was not confirmed by the device: "
                                                "check its firmware version."});
    EXPECT_EQ(ui.messages[0].caption, "Message");
}

TEST_F(TransferTest, UnconfirmedDevicesAreNamedInOneBoxAlsoWhenTheRunFails)
{
    DeviceReply second;
    second.name = "Panel";
    AddDevice(DEVICE);
    AddDevice(OTHER, true, second);
    AddDevice(0x0A4D0064);
    StartUpdate(image);
    for (uint32_t address : {DEVICE, OTHER}) {
        endpoint.Ticks(1);
        Deliver(address == DEVICE ? DeviceReply().Build() : second.Build(), address);
        Reply(OP_CONNECT_ACK, address);
        endpoint.Ticks(51);
        Reply(OP_ERASE_ACK, address);
        for (int i = 0; i < 4; ++i)
            Reply(OP_WRITE_ACK, address);
        endpoint.Ticks(66);  // the finish is never acknowledged
        ASSERT_EQ(endpoint.GetState(), ST_WAITING_FOR_SETTINGS);
        Deliver(DeviceReply().Build(), address);
    }
    endpoint.Ticks(1 + 33);  // the third device never answers
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0], "unable to connect to device");
    EXPECT_EQ(Messages()[1], "The update of Dimmer (10.77.0.10) was not confirmed by the device: check its firmware "
                             "version.\nThe update of Panel (10.77.0.99) was not confirmed by the device: check its "
                             "firmware version.");

    // A new run starts with a clean slate.
    StartUpdate(image);
    endpoint.Ticks(34);
    EXPECT_EQ(Messages().size(), 3u);
}

TEST_F(TransferTest, UpdatedDeviceIsAwaitedAndShowsItsNewFirmware)
{
    bxUpdateDevice* device = AddDevice(DEVICE);
    ReachWriting();
    AckBlocks(4);
    endpoint.Ticks(3);
    Reply(OP_FINISH_ACK, DEVICE);
    EXPECT_EQ(endpoint.GetState(), ST_FINISHED);
    EXPECT_EQ(bxStatusText(endpoint), "");
    const size_t before = endpoint.SentWith(OP_INFO_REQUEST).size();

    std::fflush(stdout);
    testing::internal::CaptureStdout();
    endpoint.Ticks(7);  // what is left of the finish countdown
    EXPECT_EQ(endpoint.GetState(), ST_FINISHED);
    endpoint.Ticks(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Set Status To: ST_WAITING_FOR_SETTINGS\n");
    EXPECT_EQ(endpoint.GetState(), ST_WAITING_FOR_SETTINGS);
    const int waiting = endpoint.ticks;
    endpoint.Ticks(13);
    std::vector<SentDatagram> requests = endpoint.SentWith(OP_INFO_REQUEST);
    requests.erase(requests.begin(), requests.begin() + long(before));
    // At once, 1.1 s later, then at every tick.
    EXPECT_EQ(TicksOf(requests), Concat({waiting}, Series(waiting + 11, 3)));
    EXPECT_EQ(requests[0].host, "10.77.0.10");

    DeviceReply back;
    back.name = "Renamed";
    back.serial = 99;
    back.firmware = std::string("\x55\xAA", 2) + "3.0";
    Deliver(back.Build(), DEVICE);
    EXPECT_EQ(device->GetFirmware(), "3.0");
    EXPECT_EQ(device->GetName(), "Dimmer");  // only the firmware is taken
    EXPECT_EQ(device->GetSerial(), 1234);
    EXPECT_FALSE(device->IsSelected());
    EXPECT_EQ(endpoint.GetState(), ST_NEXT_DEVICE);
    endpoint.Ticks(1);
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_EQ(bxStatusText(endpoint), "Select one or more devices to update");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TransferTest, DeviceThatNeverComesBackEndsTheRun)
{
    bxUpdateDevice* device = AddDevice(DEVICE);
    bxUpdateDevice* next = AddDevice(OTHER);
    ReachWriting();
    AckBlocks(4);
    Reply(OP_FINISH_ACK, DEVICE);
    endpoint.Ticks(11);
    ASSERT_EQ(endpoint.GetState(), ST_WAITING_FOR_SETTINGS);
    endpoint.Ticks(1200);  // two minutes
    EXPECT_EQ(endpoint.GetState(), ST_WAITING_FOR_SETTINGS);
    endpoint.Ticks(1);
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_EQ(Messages(), std::vector<wxString>{"the device did not come back after the update"});
    EXPECT_EQ(ui.messages[0].caption, "Message");
    EXPECT_TRUE(device->IsSelected());
    EXPECT_TRUE(next->IsSelected());
}

// Only the updated device's own report ends the wait after the finish -
// known by its MAC address, wherever it answers from - and a device that
// reports no firmware has not been updated.
TEST_F(TransferTest, OnlyTheUpdatedDevicesReportEndsTheWaitAndItMustReportFirmware)
{
    DeviceReply neighbour;
    neighbour.mac[5] = 0x77;
    bxUpdateDevice* device = AddDevice(DEVICE);
    AddDevice(OTHER, false, neighbour);
    ReachWriting();
    AckBlocks(4);
    Reply(OP_FINISH_ACK, DEVICE);
    endpoint.Ticks(11);
    ASSERT_EQ(endpoint.GetState(), ST_WAITING_FOR_SETTINGS);

    Deliver(neighbour.Build(), OTHER);
    neighbour.mac[5] = 0x0F;  // another device answering from the device's address
    neighbour.mac[4] = 0x01;
    Deliver(neighbour.Build(), DEVICE);
    EXPECT_EQ(endpoint.GetState(), ST_WAITING_FOR_SETTINGS);

    DeviceReply empty;
    empty.firmware = "\xFF";
    Deliver(empty.Build(), 0x0A4D0042);  // back on another address, without firmware
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_EQ(Messages(), std::vector<wxString>{"the device reports no firmware after the update"});
    EXPECT_TRUE(device->IsSelected());
    EXPECT_EQ(device->GetFirmware(), "No firmware");
    ASSERT_EQ(endpoint.Updates().GetResults().size(), 1u);
    EXPECT_EQ(endpoint.Updates().GetResults()[0].outcome, bxUpdateOutcome::Failed);
}

// A device behind a router may come back from its update on another address
// of its subnet (a new lease), where its old address does not reach it: while
// it is polled for, the scan targets are asked too, at most once a second, but
// never a device of the run in the middle of its update, and only for a device
// found through a target.
TEST_F(TransferTest, ARoutedDeviceIsSoughtInTheScanTargetsAfterItsUpdate)
{
    constexpr uint32_t ROUTED = 0x0A640102;   // 10.100.1.2
    constexpr uint32_t WRITING = 0x0A640105;  // 10.100.1.5, written meanwhile
    bxScanTargets targets;
    wxString error;
    ASSERT_TRUE(targets.Assign({"10.100.1.0/29"}, error)) << error;  // .1 to .6
    endpoint.Discovery().SetScanTargets(targets);

    for (const bool throughTarget : {false, true}) {
        SCOPED_TRACE(throughTarget ? "found through a target" : "not found through a target");
        DeviceReply second;
        second.mac[5] = 0x77;
        AddDevice(ROUTED)->SetFoundThroughTarget(throughTarget);
        AddDevice(WRITING, true, second)->SetFoundThroughTarget(throughTarget);
        endpoint.Updates().SetParallelTransfers(2);
        StartUpdate(image);
        endpoint.Ticks(1);
        Deliver(DeviceReply().Build(), ROUTED);
        Deliver(second.Build(), WRITING);
        Reply(OP_CONNECT_ACK, ROUTED);
        Reply(OP_CONNECT_ACK, WRITING);
        endpoint.Ticks(51);
        Reply(OP_ERASE_ACK, ROUTED);
        Reply(OP_ERASE_ACK, WRITING);
        for (int block = 0; block < 4; ++block)
            Reply(OP_WRITE_ACK, ROUTED);
        Reply(OP_FINISH_ACK, ROUTED);
        const int finished = endpoint.ticks;
        endpoint.Ticks(50);  // two seconds' quiet, then three of polling

        std::map<wxString, std::vector<int>> asked;
        for (const SentDatagram& request : endpoint.SentWith(OP_INFO_REQUEST))
            if (request.tick > finished && request.host != "10.100.1.2")
                asked[request.host].push_back(request.tick);
        if (throughTarget) {
            EXPECT_EQ(asked.size(), 4u);  // besides its own address, every other but the one being written
            EXPECT_EQ(asked.count("10.100.1.5"), 0u);
            for (const char* host : {"10.100.1.1", "10.100.1.3", "10.100.1.6"}) {
                ASSERT_EQ(asked[host].size(), 3u) << host;
                EXPECT_GE(asked[host][1] - asked[host][0], 10) << host;
            }
        } else {
            EXPECT_TRUE(asked.empty());
        }
        // Back at .4, known by its MAC address.
        Deliver(DeviceReply().Build(), 0x0A640104);
        ASSERT_FALSE(endpoint.Updates().GetResults().empty());
        EXPECT_EQ(endpoint.Updates().GetResults().front().outcome, bxUpdateOutcome::Updated);
        endpoint.Updates().Abort();
        endpoint.Ticks(5);
        ASSERT_EQ(endpoint.GetState(), ST_IDLE);
        endpoint.sent.clear();
        pool.Clear(true, true, false);
    }
}

// Devices that answer every request at once, as the simulator's prompt
// devices do; they keep what is written to them.
class PromptDevicesTest : public TransferTest {
protected:
    struct Device {
        uint16_t platform = 0x0102;
        std::map<uint32_t, Bytes> blocks;
        bool finished = false;
        std::string firmwareBefore = "2.1";
        wxString firmwareAfter = "9.9";
        bool deafToConnect = false;
        bool deafToErase = false;
        bool silentAfterFinish = false;   // comes back on another address
        uint8_t macLast = 0x0F;           // the last byte of its MAC address, as listed
        int lostInfoReplies = 0;          // the first n info replies are lost
        int lostConnectAcks = 0;          // the first n connect acknowledgements are lost
        std::set<int> lostWriteAcks;      // these write acknowledgements (counted from 1) are lost
        int writeAcks = 0;
    };

    // One tick, and the answers to what was sent until then: one round
    // trip per tick.
    void Step()
    {
        endpoint.Ticks(1);
        const size_t sent = endpoint.sent.size();
        while (m_Answered < sent)
            Answer(SentDatagram(endpoint.sent[m_Answered++]));
    }

    // Ticks until the endpoint is idle again, answering as it goes.
    void RunUpdate(int maxTicks = 5000)
    {
        for (int i = 0; i < maxTicks; ++i) {
            Step();
            if (endpoint.GetState() == ST_IDLE)
                return;
        }
        FAIL() << "the update did not end";
    }

    void StepUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 5000 && !done(); ++i)
            Step();
        ASSERT_TRUE(done());
    }

    // The image a device holds, from block 2 on.
    Bytes Stored(uint32_t address, size_t size)
    {
        Bytes stored;
        for (const auto& [number, data] : devices[address].blocks) {
            EXPECT_EQ(number, FIRST_BLOCK_NUMBER + stored.size() / 256);
            stored.insert(stored.end(), data.begin(), data.end());
        }
        stored.resize(size);
        return stored;
    }

    std::vector<uint32_t> ConnectOrder() const
    {
        std::vector<uint32_t> order;
        for (const SentDatagram& connect : endpoint.SentWith(OP_CONNECT))
            if (order.empty() || order.back() != ParseAddress(connect.host))
                order.push_back(ParseAddress(connect.host));
        return order;
    }

    std::map<uint32_t, Device> devices;

private:
    void Answer(const SentDatagram& request)
    {
        const uint32_t address = ParseAddress(request.host);
        if (!devices.count(address))
            return;
        Device& device = devices[address];
        switch (request.Opcode()) {
        case OP_INFO_REQUEST: {
            if (device.lostInfoReplies > 0) {
                --device.lostInfoReplies;
                break;
            }
            DeviceReply reply;
            reply.platform = device.platform;
            reply.mac[5] = device.macLast;
            if (device.finished && device.silentAfterFinish)
                break;
            reply.firmware = device.finished ? device.firmwareAfter.ToStdString() : device.firmwareBefore;
            Deliver(reply.Build(), address);
            break;
        }
        case OP_CONNECT:
            if (device.lostConnectAcks > 0)
                --device.lostConnectAcks;
            else if (!device.deafToConnect)
                Reply(OP_CONNECT_ACK, address);
            break;
        case OP_ERASE:
            if (device.deafToErase)
                break;
            device.blocks.clear();
            Reply(OP_ERASE_ACK_2, address);
            break;
        case OP_WRITE_BLOCK:
            device.blocks[request.bytes[8] | request.bytes[9] << 8 | request.bytes[10] << 16] =
                Bytes(request.bytes.begin() + 14, request.bytes.begin() + 270);
            if (!device.lostWriteAcks.count(++device.writeAcks))
                Reply(OP_WRITE_ACK_2, address);
            break;
        case OP_FINISH:
            device.finished = true;
            Reply(OP_FINISH_ACK, address);
            break;
        }
    }

    size_t m_Answered = 0;
};

TEST_F(PromptDevicesTest, SelectedDevicesAreUpdatedInPoolOrder)
{
    image = MakeImage(3000);
    const uint32_t addresses[] = {0x0A4D0014, 0x0A4D000A, 0x0A4D0020, 0x0A4D000B};
    for (uint32_t address : addresses)
        devices[address];
    std::vector<bxUpdateDevice*> records;
    for (uint32_t address : addresses)
        records.push_back(AddDevice(address, address != 0x0A4D0020));
    StartUpdate(image);
    RunUpdate();

    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ConnectOrder(), (std::vector<uint32_t>{0x0A4D0014, 0x0A4D000A, 0x0A4D000B}));
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const bool updated = addresses[i] != 0x0A4D0020;
        EXPECT_FALSE(records[i]->IsSelected());
        EXPECT_EQ(records[i]->GetFirmware(), updated ? "9.9" : "2.1");
        if (updated) {
            EXPECT_EQ(Stored(addresses[i], image.size()), image);
        }
    }
    EXPECT_EQ(bxStatusText(endpoint), "Select one or more devices to update");
}

// Before the first device is touched the user is asked once, with the image
// and the number of devices. With an expected firmware, a device that
// already reports it is left alone, and one that reports another text after
// its update has failed; the end of the run names both.
TEST_F(PromptDevicesTest, ExpectedFirmwareLeavesCurrentDevicesAloneAndTheEndNamesThem)
{
    const uint32_t fresh = 0x0A4D0001, current = 0x0A4D0002, stubborn = 0x0A4D0003;
    devices[fresh];
    devices[current].firmwareBefore = "9.9";
    devices[stubborn].firmwareAfter = "2.1";
    for (uint32_t address : {fresh, current, stubborn})
        AddDevice(address);
    endpoint.Updates().SetExpectedFirmware("9.9");
    StartUpdate(image);
    ASSERT_EQ(ui.updateQuestions.size(), 1u);
    EXPECT_EQ(ui.updateQuestions[0].BeforeFirst('('), "Update 3 devices with image.dfu ");
    EXPECT_TRUE(ui.updateQuestions[0].Contains("(1000 bytes, platform 0x0102, CRC-32 ")) << ui.updateQuestions[0];
    RunUpdate();

    EXPECT_EQ(ConnectOrder(), (std::vector<uint32_t>{fresh, stubborn}));
    const std::vector<bxUpdateRecord> results = endpoint.Updates().GetResults();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].outcome, bxUpdateOutcome::Updated);
    EXPECT_EQ(results[1].outcome, bxUpdateOutcome::Current);
    EXPECT_EQ(results[1].firmwareAfter, "9.9");
    EXPECT_EQ(results[2].outcome, bxUpdateOutcome::Mismatch);
    EXPECT_EQ(results[2].message, "the device reports 2.1 after the update");
    EXPECT_EQ(Messages(), std::vector<wxString>{"Dimmer (10.77.0.2) already reports 9.9: it was not updated.\n"
                                                "Dimmer (10.77.0.3) reports 2.1 after the update, not 9.9."});

    // Asked "No", nothing starts.
    ui.confirmUpdate = false;
    ui.files.push_back(WriteFile("image.dfu", image));
    EXPECT_FALSE(OpenFirmwareAndStart());
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
}

TEST_F(PromptDevicesTest, UnsuitableDevicesAreSkippedWithOneMessage)
{
    devices[0x0A4D0001].platform = 0x0999;
    devices[0x0A4D0002].platform = 0x0201;  // the same bytes the other way round
    devices[0x0A4D0003];
    bxUpdateDevice* first = AddDevice(0x0A4D0001);
    bxUpdateDevice* second = AddDevice(0x0A4D0002);
    bxUpdateDevice* third = AddDevice(0x0A4D0003);
    StartUpdate(image);
    RunUpdate();
    EXPECT_EQ(Messages(), std::vector<wxString>{
                              "Some of the devices are not updated because the selected firmware is not suitable for them"});
    EXPECT_EQ(ConnectOrder(), std::vector<uint32_t>{0x0A4D0003});
    EXPECT_FALSE(first->IsSelected());
    EXPECT_FALSE(second->IsSelected());
    EXPECT_FALSE(third->IsSelected());
    EXPECT_EQ(first->GetFirmware(), "2.1");

    // A new image, a new run: the message may come again.
    first->SetSelected(true, false);
    StartUpdate(image);
    RunUpdate();
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(PromptDevicesTest, SelectedDeviceWithoutAddressIsSkipped)
{
    auto* unknown = new bxUpdateDevice;  // as a reply during the settings wait makes one
    pool.Add(unknown);
    unknown->SetSelected(true, false);
    devices[DEVICE];
    bxUpdateDevice* device = AddDevice(DEVICE);
    StartUpdate(image);
    RunUpdate(200);
    EXPECT_FALSE(unknown->IsSelected());
    EXPECT_EQ(Messages(),
              std::vector<wxString>{"Some of the devices are not updated because their IP address is not known"});
    EXPECT_EQ(ConnectOrder(), std::vector<uint32_t>{DEVICE});
    EXPECT_FALSE(device->IsSelected());
    EXPECT_EQ(Stored(DEVICE, image.size()), image);
}

TEST_F(PromptDevicesTest, DeviceRemovedFromThePoolIsStillFinishedAndTheNextOneFollows)
{
    image = MakeImage(5000);
    devices[0x0A4D0001];
    devices[0x0A4D0002];
    bxUpdateDevice* first = AddDevice(0x0A4D0001);
    bxUpdateDevice* second = AddDevice(0x0A4D0002);
    StartUpdate(image);
    // Into the first device's blocks, then the device leaves the list.
    StepUntil([&] { return bxStatusText(endpoint) == "Writing 51%"; });
    EXPECT_TRUE(endpoint.IsUpdating());
    EXPECT_EQ(endpoint.Updates().GetCurrentDevice(), first);
    pool.Remove(first, true, false, true);
    EXPECT_EQ(endpoint.Updates().GetCurrentDevice(), nullptr);
    RunUpdate();

    // The first device was not left half written, and the second was not
    // taken for the one that came back.
    EXPECT_EQ(Stored(0x0A4D0001, image.size()), image);
    EXPECT_EQ(Stored(0x0A4D0002, image.size()), image);
    EXPECT_FALSE(second->IsSelected());
    EXPECT_EQ(second->GetFirmware(), "9.9");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PromptDevicesTest, EmptyingThePoolDuringARunEndsItAfterTheCurrentDevice)
{
    devices[0x0A4D0001];
    devices[0x0A4D0002];
    AddDevice(0x0A4D0001);
    AddDevice(0x0A4D0002);
    StartUpdate(image);
    StepUntil([&] { return endpoint.GetState() == ST_WRITING; });
    pool.Clear(true, true, true);
    RunUpdate();
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_EQ(Stored(0x0A4D0001, image.size()), image);
    EXPECT_TRUE(devices[0x0A4D0002].blocks.empty());
    EXPECT_EQ(ConnectOrder(), std::vector<uint32_t>{0x0A4D0001});
}

// Writes down what a listener of the endpoint hears.
class RunRecorder : public bxEndpointListener {
public:
    void OnDeviceStarted(const bxUpdateRecord& result) override { events.push_back("start " + result.name); }
    void OnPhase(uint32_t address, bxEndpointState state) override { phases[address].push_back(state); }
    void OnProgress(uint32_t address, uint32_t written, uint32_t size) override
    {
        progress[address].push_back(written);
        sizes[address] = size;
    }
    void OnDeviceEnded(const bxUpdateRecord& result) override
    {
        events.push_back("end " + result.name + " " + bxUpdateOutcomeCode(result.outcome));
    }
    void OnRunEnded(const std::vector<bxUpdateRecord>& results) override
    {
        events.push_back("run ended");
        ended = results;
    }

    std::vector<wxString> events;
    std::map<uint32_t, std::vector<bxEndpointState>> phases;
    std::map<uint32_t, std::vector<uint32_t>> progress;
    std::map<uint32_t, uint32_t> sizes;
    std::vector<bxUpdateRecord> ended;
};

class RunRecordTest : public PromptDevicesTest {
protected:
    // Four devices in pool order: prompt, of another platform, deaf to the
    // connect, prompt.
    void SetUpDevices()
    {
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) {
            devices[0x0A4D0001 + uint32_t(i)];
            DeviceReply reply;
            reply.name = names[i];
            records.push_back(AddDevice(0x0A4D0001 + uint32_t(i), true, reply));
        }
        devices[0x0A4D0002].platform = 0x0999;
        devices[0x0A4D0003].deafToConnect = true;
        endpoint.SetListener(&recorder);
    }
    ~RunRecordTest() override { endpoint.SetListener(nullptr); }

    std::vector<bxUpdateOutcome> Outcomes() const
    {
        std::vector<bxUpdateOutcome> outcomes;
        for (const bxUpdateRecord& result : endpoint.Updates().GetResults())
            outcomes.push_back(result.outcome);
        return outcomes;
    }

    RunRecorder recorder;
    std::vector<bxUpdateDevice*> records;
};

TEST_F(RunRecordTest, EveryDeviceOfTheRunHasItsOutcomeAndTheListenerFollows)
{
    SetUpDevices();
    StartUpdate(image);
    RunUpdate();
    using O = bxUpdateOutcome;
    EXPECT_EQ(Outcomes(), (std::vector<O>{O::Updated, O::NotSuitable, O::Failed, O::NotTried}));
    const std::vector<bxUpdateRecord> results = endpoint.Updates().GetResults();
    EXPECT_EQ(results[0].name, "A");
    EXPECT_EQ(results[0].addressText, "10.77.0.1");
    EXPECT_EQ(results[0].serialText, "1234");
    EXPECT_EQ(results[0].firmwareBefore, "2.1");
    EXPECT_EQ(results[0].firmwareAfter, "9.9");
    EXPECT_GE(results[0].seconds, 0);
    EXPECT_EQ(results[2].message, "unable to connect to device");
    EXPECT_EQ(results[3].firmwareAfter, "");
    EXPECT_TRUE(records[2]->IsSelected());
    EXPECT_TRUE(records[3]->IsSelected());

    EXPECT_EQ(recorder.events, (std::vector<wxString>{"start A", "end A updated", "start B", "end B not-suitable",
                                                       "start C", "end C failed", "run ended"}));
    EXPECT_EQ(recorder.ended.size(), 4u);
    EXPECT_EQ(recorder.phases[0x0A4D0001],
              (std::vector<bxEndpointState>{ST_CHECK_PLATFORM, ST_CONNECTING, ST_CONNECTED, ST_ERASING, ST_WRITING,
                                            ST_DISCONNECTING, ST_FINISHED, ST_WAITING_FOR_SETTINGS}));
    EXPECT_EQ(recorder.progress[0x0A4D0001], (std::vector<uint32_t>{256, 512, 768, 1000}));
    EXPECT_EQ(recorder.sizes[0x0A4D0001], 1000u);
}

TEST_F(RunRecordTest, WithKeepGoingAFailureDoesNotEndTheRun)
{
    SetUpDevices();
    endpoint.Updates().SetKeepGoing(true);
    StartUpdate(image);
    RunUpdate();
    using O = bxUpdateOutcome;
    EXPECT_EQ(Outcomes(), (std::vector<O>{O::Updated, O::NotSuitable, O::Failed, O::Updated}));
    EXPECT_EQ(ConnectOrder(), (std::vector<uint32_t>{0x0A4D0001, 0x0A4D0003, 0x0A4D0004}));
    EXPECT_TRUE(records[2]->IsSelected()) << "not updated: still selected";
    EXPECT_FALSE(records[3]->IsSelected());
    EXPECT_EQ(Stored(0x0A4D0004, image.size()), image);
    EXPECT_EQ(recorder.events.back(), "run ended");
}

TEST_F(RunRecordTest, StoppedRunLeavesTheCurrentDeviceInterruptedAndTheRestNotTried)
{
    SetUpDevices();
    devices[0x0A4D0002].platform = 0x0102;
    StartUpdate(image);
    StepUntil([&] { return endpoint.GetState() == ST_CONNECTED && endpoint.Updates().GetCurrentDeviceAddress() == 0x0A4D0002; });
    endpoint.Updates().Abort();
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    using O = bxUpdateOutcome;
    EXPECT_EQ(Outcomes(), (std::vector<O>{O::Updated, O::Interrupted, O::NotTried, O::NotTried}));
    EXPECT_EQ(recorder.events.back(), "run ended");
    EXPECT_TRUE(ui.messages.empty());
    const size_t sent = endpoint.sent.size();
    endpoint.Ticks(50);
    EXPECT_EQ(endpoint.sent.size(), sent) << "nothing more goes out";
}

// The update of three devices written down datagram by datagram with the
// tick each went out at, the status texts and the messages: one device with
// lost replies (so requests are repeated), one of another platform, one
// that never acknowledges the erase. The record in data/ was taken from the
// endpoint that served one device at a time; however the transfer is built,
// one device at a time must send exactly this.
class ReferenceTraceTest : public PromptDevicesTest {
protected:
    void Record()
    {
        for (; m_Logged < endpoint.sent.size(); ++m_Logged) {
            const SentDatagram& datagram = endpoint.sent[m_Logged];
            m_Trace << "T" << datagram.tick << " > " << datagram.host.utf8_str() << " ";
            for (uint8_t byte : datagram.bytes) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X", byte);
                m_Trace << hex;
            }
            m_Trace << "\n";
        }
        for (; m_Messages < ui.messages.size(); ++m_Messages)
            m_Trace << "T" << endpoint.ticks << " message " << ui.messages[m_Messages].caption.utf8_str() << ": "
                    << ui.messages[m_Messages].text.utf8_str() << "\n";
        const wxString status = bxStatusText(endpoint);
        if (status != m_Status)
            m_Trace << "T" << endpoint.ticks << " status " << status.utf8_str() << "\n";
        m_Status = status;
    }

    std::string Trace() const { return m_Trace.str(); }

private:
    std::ostringstream m_Trace;
    size_t m_Logged = 0;
    size_t m_Messages = 0;
    wxString m_Status;
};

TEST_F(ReferenceTraceTest, OneDeviceAtATimeSendsWhatTheRecordSays)
{
    const uint32_t lossy = 0x0A4D0001, foreign = 0x0A4D0002, deaf = 0x0A4D0003;
    devices[lossy].lostInfoReplies = 1;
    devices[lossy].lostConnectAcks = 2;
    devices[lossy].lostWriteAcks = {2};
    devices[foreign].platform = 0x0999;
    devices[deaf].deafToErase = true;
    for (uint32_t address : {lossy, foreign, deaf})
        AddDevice(address);
    StartUpdate(image);
    Record();
    for (int i = 0; i < 5000 && endpoint.GetState() != ST_IDLE; ++i) {
        Step();
        Record();
    }
    ASSERT_EQ(endpoint.GetState(), ST_IDLE);

    const std::string path = std::string(NFU_TEST_DATA) + "/update-trace-one-at-a-time.txt";
    if (std::getenv("NFU_WRITE_REFERENCE_TRACE")) {
        std::ofstream(path) << Trace();
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::stringstream expected;
    expected << file.rdbuf();
    // Line by line, so that a difference shows where it begins.
    std::istringstream want(expected.str()), got(Trace());
    std::string wantLine, gotLine;
    for (int line = 1; std::getline(want, wantLine); ++line) {
        ASSERT_TRUE(std::getline(got, gotLine)) << "the trace ends before line " << line << ": " << wantLine;
        ASSERT_EQ(gotLine, wantLine) << "line " << line;
    }
    EXPECT_FALSE(std::getline(got, gotLine)) << "more than the record: " << gotLine;
}

// Several devices at once: the transfers interleave on the one socket, each
// reply goes to its sender's transfer, and one summary ends the run.
class ParallelTransferTest : public PromptDevicesTest {
protected:
    // `count` devices from 10.77.0.1 on, each with its own MAC address.
    void AddDevices(int count)
    {
        for (int i = 0; i < count; ++i) {
            const uint32_t address = 0x0A4D0001 + uint32_t(i);
            devices[address].macLast = uint8_t(address);
            DeviceReply reply;
            reply.name = "D" + std::to_string(i + 1);
            reply.mac[5] = uint8_t(address);
            records.push_back(AddDevice(address, true, reply));
        }
    }

    // Runs until idle, noting the most transfers that ran at once.
    int RunCountingTransfers()
    {
        int most = 0;
        for (int i = 0; i < 5000 && endpoint.GetState() != ST_IDLE; ++i) {
            Step();
            most = std::max(most, endpoint.Updates().GetRunningTransfers());
        }
        EXPECT_EQ(endpoint.GetState(), ST_IDLE);
        return most;
    }

    std::vector<bxUpdateOutcome> Outcomes() const
    {
        std::vector<bxUpdateOutcome> outcomes;
        for (const bxUpdateRecord& result : endpoint.Updates().GetResults())
            outcomes.push_back(result.outcome);
        return outcomes;
    }

    std::vector<bxUpdateDevice*> records;
};

TEST_F(ParallelTransferTest, UpToKDevicesAreWrittenAtOnceAndOneSummaryEndsTheRun)
{
    image = MakeImage(3000);
    AddDevices(5);
    endpoint.Updates().SetParallelTransfers(2);
    StartUpdate(image);
    Step();
    EXPECT_EQ(bxStatusText(endpoint), "Updating: 0 done, 2 running, 3 left (0%)");
    EXPECT_EQ(RunCountingTransfers(), 2);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Stored(0x0A4D0001 + uint32_t(i), image.size()), image);
        EXPECT_FALSE(records[size_t(i)]->IsSelected());
        EXPECT_EQ(records[size_t(i)]->GetFirmware(), "9.9");
    }
    EXPECT_EQ(Outcomes(), std::vector<bxUpdateOutcome>(5, bxUpdateOutcome::Updated));
    EXPECT_EQ(Messages(), std::vector<wxString>{"Updated:\n    D1 (10.77.0.1)\n    D2 (10.77.0.2)\n    D3 (10.77.0.3)"
                                                "\n    D4 (10.77.0.4)\n    D5 (10.77.0.5)"});
}

// Stop once the first device writes: with one device at a time it
// finishes and the others are not tried; with three at once the two that
// connected late (still pausing before their erase) are left as they are
// (not tried, nothing erased) and only the writing one finishes.
class StopTest : public ParallelTransferTest, public testing::WithParamInterface<int> {};

TEST_P(StopTest, LetsTheWritingDevicesFinishAndLeavesTheOthers)
{
    image = MakeImage(3000);
    AddDevices(4);
    devices[0x0A4D0002].lostConnectAcks = 20;  // not yet erased when the first writes
    devices[0x0A4D0003].lostConnectAcks = 20;
    endpoint.Updates().SetParallelTransfers(GetParam());
    StartUpdate(image);
    StepUntil([&] { return !devices[0x0A4D0001].blocks.empty(); });
    endpoint.Updates().Stop();
    EXPECT_TRUE(endpoint.Updates().IsStopping());
    EXPECT_EQ(endpoint.Updates().DevicesInProgress(), std::vector<wxString>{"D1 (10.77.0.1)"});
    RunUpdate();
    EXPECT_FALSE(endpoint.Updates().IsStopping());
    EXPECT_EQ(Stored(0x0A4D0001, image.size()), image);
    EXPECT_EQ(Outcomes(), (std::vector<bxUpdateOutcome>{bxUpdateOutcome::Updated, bxUpdateOutcome::NotTried,
                                                        bxUpdateOutcome::NotTried, bxUpdateOutcome::NotTried}));
    for (uint32_t address : {0x0A4D0002u, 0x0A4D0003u, 0x0A4D0004u})
        EXPECT_TRUE(devices[address].blocks.empty()) << address;
}

INSTANTIATE_TEST_SUITE_P(OneAndThreeAtOnce, StopTest, testing::Values(1, 3));

TEST_F(ParallelTransferTest, AFailureStopsOnlyTheStartingOfNewDevices)
{
    AddDevices(5);
    devices[0x0A4D0002].deafToConnect = true;
    devices[0x0A4D0003].platform = 0x0999;
    endpoint.Updates().SetParallelTransfers(3);
    StartUpdate(image);
    RunCountingTransfers();
    using O = bxUpdateOutcome;
    // D1 and D3 ran beside D2 when it failed; D4 had begun; D5 never did.
    EXPECT_EQ(Outcomes(), (std::vector<O>{O::Updated, O::Failed, O::NotSuitable, O::Updated, O::NotTried}));
    EXPECT_TRUE(records[1]->IsSelected());
    EXPECT_TRUE(records[4]->IsSelected());
    EXPECT_FALSE(records[2]->IsSelected());
    ASSERT_EQ(Messages().size(), 1u) << "no box before the summary";
    EXPECT_EQ(Messages()[0], "Updated:\n    D1 (10.77.0.1)\n    D4 (10.77.0.4)\nNot suitable for the firmware:\n"
                             "    D3 (10.77.0.3)\nFailed:\n    D2 (10.77.0.2): unable to connect to device\n"
                             "Not tried:\n    D5 (10.77.0.5)");

    // With keep-going the run takes every device.
    ui.messages.clear();
    records[2]->SetSelected(true, false);
    endpoint.Updates().SetKeepGoing(true);
    StartUpdate(image);
    RunCountingTransfers();
    EXPECT_EQ(Outcomes(), (std::vector<O>{O::Failed, O::NotSuitable, O::Updated}));
    EXPECT_FALSE(records[4]->IsSelected());
}

TEST_F(ParallelTransferTest, ADeviceBackOnAnotherAddressIsKnownByItsMacAddress)
{
    AddDevices(2);
    devices[0x0A4D0001].silentAfterFinish = true;
    endpoint.Updates().SetParallelTransfers(2);
    StartUpdate(image);
    StepUntil([&] { return endpoint.Updates().GetRunningTransfers() == 2 && devices[0x0A4D0001].finished &&
                           devices[0x0A4D0002].finished; });
    endpoint.Ticks(12);  // both await their devices' reports
    // D2's reply from its own address; D1's from a new one, carrying its MAC.
    DeviceReply second;
    second.mac[5] = 0x02;
    second.firmware = std::string("\x55\xAA", 2) + "9.9";
    Deliver(second.Build(), 0x0A4D0002);
    EXPECT_EQ(endpoint.Updates().GetRunningTransfers(), 1);
    DeviceReply stranger;
    stranger.mac[5] = 0x77;
    Deliver(stranger.Build(), 0x0A4D0063);
    EXPECT_EQ(endpoint.Updates().GetRunningTransfers(), 1) << "another device's reply ends no wait";
    DeviceReply first;
    first.mac[5] = 0x01;
    first.firmware = std::string("\x55\xAA", 2) + "9.9";
    Deliver(first.Build(), 0x0A4D0042);
    EXPECT_EQ(endpoint.Updates().GetRunningTransfers(), 0);
    endpoint.Ticks(1);
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_EQ(Outcomes(), std::vector<bxUpdateOutcome>(2, bxUpdateOutcome::Updated));
    EXPECT_FALSE(records[0]->IsSelected());
}

}  // namespace
