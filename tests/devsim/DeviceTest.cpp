// One device's request handling without sockets: what a strict device (as
// real ones are) refuses that a lenient one takes, the bounds of the image it
// assembles from block numbers, and the faults that hold back, lose or delay
// chosen copies.
#include "devsim/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace devsim;

// Drives a Device directly on a clock that the tests move by hand. Send advances m_NowMs and
// passes the bytes to Handle; whatever the device would transmit, log or do later comes back in an
// Outcome as replies, events and wakeups. Nothing sleeps: delays are read from the replies, and a
// held message comes out when a test gives the wakeup's token back through WakeAt. Make replaces
// the device but neither the clock nor the random generator, so a test that loops over modes
// continues from the time it has reached. A full exchange runs connect, erase, write, finish, and
// is then judged by Flashes and StoredImage.
constexpr uint32_t kDevice = 0x0A4D000A;  // 10.77.0.10
constexpr uint32_t kHost = 0x0A4D0001;

// Zeros fill everything after the header. The resize would also cut, so length should be at least
// the 8 bytes of the header.
Bytes Request(uint16_t opcode, size_t length)
{
    Bytes r = MakeHeader(opcode);
    r.resize(length, 0);
    return r;
}

// The target takes bytes 8 to 11, directly behind the header.
Bytes Addressed(uint16_t opcode, uint32_t target = kDevice)
{
    Bytes r = Request(opcode, 12);
    Put32(r, 8, target);
    return r;
}

// A write block as the program sends it: 256 bytes of `fill`, zeros after them.
Bytes Block(uint32_t number, uint8_t fill = 0xA5, uint16_t length = 256)
{
    // 526 bytes are 8 of header, 4 of block number, 2 of length, 256 of data and 256 of padding,
    // so the padding covers 270 to 525. The length argument changes the field alone: a block that
    // names 255 still carries 256 bytes of fill.
    Bytes r = Request(OP_WRITE_BLOCK, 526);
    // The number goes out lowest byte first: 4097 (0x1001) becomes 01 10 00 00.
    for (int i = 0; i < 4; ++i) r[8 + size_t(i)] = uint8_t(number >> (8 * i));
    Put16(r, 12, length);
    std::fill(r.begin() + 14, r.begin() + 270, fill);
    return r;
}

// Matches a part of an event, so callers can leave out the rest of the line. An empty text matches
// as soon as there is one event.
bool Contains(const std::vector<std::string>& events, const std::string& text)
{
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& e) { return e.find(text) != std::string::npos; });
}

// A device and a clock: each request arrives 10 ms after the one before.
class DeviceTest : public ::testing::Test {
protected:
    // adjust runs after the defaults and before the device is built, so a test can override the
    // 100 ms reboot as well as add faults.
    void Make(bool strict, const std::function<void(DeviceConfig&)>& adjust = nullptr)
    {
        DeviceConfig config;
        config.address = kDevice;
        config.faults.rebootMs = 100;
        if (adjust) adjust(config);
        m_Device = std::make_unique<Device>(config, strict);
    }

    Outcome Send(const Bytes& data, double afterMs = 10)
    {
        // The clock moves before the request is handled, so after Send m_NowMs is the arrival time
        // of that request. Tests save it as the requestMs for WakeAt.
        m_NowMs += afterMs;
        Outcome out;
        // The qualified name selects the struct; a plain Request here is the helper function
        // above.
        m_Device->Handle(devsim::Request{data, kHost, 50000, true, m_NowMs}, m_Random, out);
        return out;
    }

    // What the device held back under `wakeup` (handed out by a request at `requestMs`), at its time.
    Outcome WakeAt(const Wakeup& wakeup, double requestMs)
    {
        // The maximum keeps time from running backwards when later requests have already passed
        // the due time. With a request at 30, a delay of 400 and the clock at 90, the wake happens
        // at 430.
        m_NowMs = std::max(m_NowMs, requestMs + wakeup.delayMs);
        Outcome out;
        m_Device->Wake(wakeup.token, m_NowMs, m_Random, out);
        return out;
    }

    // The opcode of the one reply, or 0 when there is none.
    uint16_t Answer(const Bytes& data, double afterMs = 10)
    {
        // Events, wakeups and the reply's delay are discarded here; a test that needs them calls
        // Send. A reply counts even if it is due later, as the clock does not wait for it.
        Outcome out = Send(data, afterMs);
        EXPECT_LE(out.replies.size(), 1u);
        return out.replies.empty() ? 0 : OpcodeOf(out.replies[0].data);
    }

    // A failed ASSERT returns from this helper and not from the test that called it.
    void ConnectAndErase()
    {
        ASSERT_EQ(Answer(Addressed(OP_CONNECT)), OP_CONNECT_ACK);
        ASSERT_EQ(Answer(Request(OP_ERASE, 12)), OP_ERASE_ACK);
    }

    std::unique_ptr<Device> m_Device;
    // The fixed seed gives the same sequence of numbers in every run, so the jitter test does not
    // vary from one run to the next.
    std::mt19937 m_Random{1};
    double m_NowMs = 0;
};

// Block 2 is the start of the image and each block holds 256 bytes, so 2..4097 are 4096 blocks, or
// 1 MiB. 0x01000002 would start at 0x01000000 * 256, which is exactly 4 GiB and becomes 0 in 32
// bits; 0 and 1 lie before the image, 4098 just behind it.
TEST_F(DeviceTest, BlockNumbersOutsideOneMebibyteAreDroppedInBothModes)
{
    for (bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "lenient");
        Make(strict);
        ConnectAndErase();
        // 0x01000002 once made the finish write 4 GiB past the image.
        for (uint32_t number : {0x01000002u, 0u, 1u, 4098u, 0xFFFFFFFFu}) {
            Outcome out = Send(Block(number));
            EXPECT_TRUE(out.replies.empty()) << number;
            EXPECT_TRUE(Contains(out.events, "dropped write of block " + std::to_string(number) + ": outside 2..4097"))
                << number;
        }
        // The last block goes first, which shows that the image is placed by number and not by
        // order of arrival.
        EXPECT_EQ(Answer(Block(4097, 0x11)), OP_WRITE_ACK);  // the last 256 bytes of 1 MiB
        EXPECT_EQ(Answer(Block(2, 0x22)), OP_WRITE_ACK);
        EXPECT_EQ(Answer(Addressed(OP_FINISH)), OP_FINISH_ACK);

        ASSERT_EQ(m_Device->Flashes().size(), 1u);
        const FlashRecord& flash = m_Device->Flashes()[0];
        EXPECT_EQ(flash.size, 1024u * 1024u);
        EXPECT_EQ(flash.blocks, 2u);
        // 4096 blocks fit up to the highest one written and two arrived, which leaves 4094
        // missing. The five refused numbers count as stray and not as writes.
        EXPECT_EQ(flash.missingBlocks, 4094u);
        EXPECT_EQ(flash.strayBlocks, 5u);
        EXPECT_EQ(flash.writes, 2u);
        Bytes image = m_Device->StoredImage();
        ASSERT_EQ(image.size(), 1024u * 1024u);
        EXPECT_EQ(image.front(), 0x22);
        // The first byte of block 3, and below it the last byte of block 4096: gaps read as zero,
        // and neither written block spills into its neighbour.
        EXPECT_EQ(image[256], 0);
        EXPECT_EQ(image[image.size() - 257], 0);
        EXPECT_EQ(image[image.size() - 256], 0x11);
        EXPECT_EQ(image.back(), 0x11);
    }
}

TEST_F(DeviceTest, StrictWriteBlockNeedsLength256AndZerosAfterItsData)
{
    struct Case {
        const char* what;
        uint16_t length;
        size_t dirtyAt;       // 0: padding all zero
        bool strictTakes;
        const char* strictEvent;
        bool lenientTakes;
    };
    // A lenient device takes lengths up to 256 and ignores the padding, but 257 exceeds the data
    // field and is refused in both modes. Bytes 270 and 525 are the two ends of the padding, so a
    // check that is off by one at either end shows up.
    const Case cases[] = {
        {"as the program sends it", 256, 0, true, "", true},
        {"length 255", 255, 0, false, "dropped write of block 2: length 255", true},
        {"length 0", 0, 0, false, "dropped write of block 2: length 0", true},
        {"length 257", 257, 0, false, "dropped write of block 2: length 257", false},
        {"first padding byte set", 256, 270, false, "dropped write of block 2: padding not zero", true},
        {"last padding byte set", 256, 525, false, "dropped write of block 2: padding not zero", true},
    };
    for (const Case& c : cases) {
        for (bool strict : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (strict ? ", strict" : ", lenient"));
            Make(strict);
            ConnectAndErase();
            Bytes block = Block(2, 0x5A, c.length);
            if (c.dirtyAt) block[c.dirtyAt] = 0x01;
            Outcome out = Send(block);
            bool takes = strict ? c.strictTakes : c.lenientTakes;
            EXPECT_EQ(out.replies.size(), takes ? 1u : 0u);
            // The event text is compared for the strict device alone; for length 257 the lenient
            // one is tested by its silence and its empty image.
            if (strict && !takes) {
                EXPECT_TRUE(Contains(out.events, c.strictEvent));
            }
            // A dropped block leaves nothing; a taken one is stored with the length it names.
            Bytes expected(takes ? c.length : 0, 0x5A);
            // A taken block fills a whole slot of 256 bytes: length 255 gives 255 bytes of 0x5A
            // and one zero, and length 0 gives 256 zeros, not an empty image.
            if (takes) expected.resize(256, 0);
            EXPECT_EQ(m_Device->StoredImage(), expected);
        }
    }
}

TEST_F(DeviceTest, StrictDeviceIgnoresAFinishWithoutAConnectBeforeIt)
{
    for (bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "lenient");
        // A finish ends the connection, so to a strict device the repeated one comes from nobody.
        // The lenient device acknowledges it but records no second flash.
        const uint16_t repeatAnswer = strict ? 0 : OP_FINISH_ACK;
        Make(strict);
        // Never connected.
        Outcome out = Send(Addressed(OP_FINISH));
        EXPECT_EQ(out.replies.size(), strict ? 0u : 1u);
        EXPECT_EQ(Contains(out.events, "ignored finish: not connected"), strict);
        EXPECT_TRUE(m_Device->Flashes().empty());
        EXPECT_EQ(m_Device->CurrentPhase(), Phase::Idle);

        ConnectAndErase();
        EXPECT_EQ(Answer(Block(2)), OP_WRITE_ACK);
        EXPECT_EQ(Answer(Addressed(OP_FINISH)), OP_FINISH_ACK);
        // 50 ms after the acknowledged finish falls inside the 100 ms reboot. The next request
        // comes another 100 ms later, at 150 ms, when the device listens again.
        EXPECT_EQ(Answer(Addressed(OP_FINISH), 50), 0);  // rebooting: not heard
        // Back after the reboot: the same finish again (its acknowledgement was lost, say).
        EXPECT_EQ(Answer(Addressed(OP_FINISH), 100), repeatAnswer);
        EXPECT_EQ(m_Device->Flashes().size(), 1u);
        EXPECT_EQ(m_Device->CurrentPhase(), Phase::Idle);
        // A new connect begins a new exchange, which a finish ends.
        EXPECT_EQ(Answer(Addressed(OP_CONNECT)), OP_CONNECT_ACK);
        EXPECT_EQ(Answer(Addressed(OP_FINISH)), OP_FINISH_ACK);
        // Connect and finish are enough for a flash record; no erase or write came between them.
        EXPECT_EQ(m_Device->Flashes().size(), 2u);
    }
}

TEST_F(DeviceTest, RequestsOfAWrongLengthAreDroppedByTheDeviceItself)
{
    Make(true);
    // With the erase done the device would take a write, so the short block is refused for its
    // size and not for its timing.
    ConnectAndErase();
    Bytes shortBlock = Block(2);
    // Cut directly behind the length field: number and length are complete, the data is gone.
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
    // The refused requests leave the exchange intact, and a proper block is still taken without a
    // new connect.
    EXPECT_EQ(Answer(Block(2)), OP_WRITE_ACK);
}

TEST_F(DeviceTest, LateAcknowledgementLeavesAfterThatOfTheResend)
{
    // The two delays differ so that their sum can be told apart: the resend's own acknowledgement
    // is due after 100 ms, the held one after 100 + 30 = 130.
    Make(true, [](DeviceConfig& c) {
        c.faults.lateAck = {3};
        c.faults.lateAckMs = 30;
        c.faults.opcodeDelayMs[OP_WRITE_ACK] = 100;
    });
    ConnectAndErase();
    EXPECT_EQ(Answer(Block(2)), OP_WRITE_ACK);

    Outcome first = Send(Block(3, 0x33));
    const double firstAt = m_NowMs;
    EXPECT_TRUE(first.replies.empty());
    EXPECT_TRUE(Contains(first.events, "held the acknowledgement of block 3, copy 1"));
    ASSERT_EQ(first.wakeups.size(), 1u);
    EXPECT_DOUBLE_EQ(first.wakeups[0].delayMs, 7000);
    // Two blocks of 256 bytes: the fault holds back the acknowledgement, not the write.
    EXPECT_EQ(m_Device->StoredImage().size(), 512u);  // stored all the same

    // The program's resend: its own acknowledgement first, the held one 30 ms after it.
    Outcome resend = Send(Block(3, 0x33), 500);
    ASSERT_EQ(resend.replies.size(), 2u);
    for (const Reply& reply : resend.replies) EXPECT_EQ(OpcodeOf(reply.data), OP_WRITE_ACK);
    EXPECT_DOUBLE_EQ(resend.replies[0].delayMs, 100);
    EXPECT_DOUBLE_EQ(resend.replies[1].delayMs, 130);
    EXPECT_TRUE(Contains(resend.events, "released the late acknowledgement of block 3"));
    EXPECT_TRUE(resend.wakeups.empty());

    // Released once: the time-out finds nothing left, a third copy gets its own acknowledgement alone.
    EXPECT_TRUE(WakeAt(first.wakeups[0], firstAt).replies.empty());
    EXPECT_EQ(Answer(Block(3, 0x33)), OP_WRITE_ACK);

    // A new erase counts the copies afresh: the first copy is held again.
    EXPECT_EQ(Answer(Request(OP_ERASE, 12)), OP_ERASE_ACK);
    Outcome again = Send(Block(3, 0x33));
    EXPECT_TRUE(again.replies.empty());
    EXPECT_EQ(again.wakeups.size(), 1u);
}

TEST_F(DeviceTest, LateAcknowledgementWithoutAResendLeavesSevenSecondsAfterItsCopy)
{
    Make(true, [](DeviceConfig& c) {
        // The held acknowledgement must use the variant the device is configured with, just like a
        // prompt one.
        c.writeAck = OP_WRITE_ACK_2;
        c.faults.lateAck = {2};
    });
    ConnectAndErase();
    Outcome held = Send(Block(2));
    const double heldAt = m_NowMs;
    EXPECT_TRUE(held.replies.empty());
    ASSERT_EQ(held.wakeups.size(), 1u);
    EXPECT_EQ(Answer(Block(3)), OP_WRITE_ACK_2);  // another block's copy releases nothing

    Outcome released = WakeAt(held.wakeups[0], heldAt);
    // The clock stands exactly at the due time, so the write of block 3 in between did not
    // postpone the release.
    EXPECT_DOUBLE_EQ(m_NowMs, heldAt + 7000);
    ASSERT_EQ(released.replies.size(), 1u);
    EXPECT_EQ(OpcodeOf(released.replies[0].data), OP_WRITE_ACK_2);
    EXPECT_DOUBLE_EQ(released.replies[0].delayMs, 0);
    EXPECT_TRUE(Contains(released.events, "released the late acknowledgement of block 2"));
    EXPECT_EQ(Answer(Block(2)), OP_WRITE_ACK_2);  // nothing held any more
}

TEST_F(DeviceTest, LoseFirstDropsOnlyTheFirstCopyOfItsBlocksAndTheFirstFinish)
{
    Make(true, [](DeviceConfig& c) {
        c.faults.loseFirst = {3};
        c.faults.loseFirstFinish = true;
    });
    // Counted afresh for each update: block copies after each erase, the finish after each connect.
    for (int update = 1; update <= 2; ++update) {
        SCOPED_TRACE(update);
        ConnectAndErase();
        Outcome lost = Send(Block(3, 0x33));
        EXPECT_TRUE(lost.replies.empty());
        EXPECT_TRUE(Contains(lost.events, "lost the first copy of block 3 on arrival"));
        EXPECT_TRUE(m_Device->StoredImage().empty());
        EXPECT_EQ(Answer(Block(2, 0x22)), OP_WRITE_ACK);
        EXPECT_EQ(Answer(Block(3, 0x33)), OP_WRITE_ACK);
        EXPECT_EQ(Answer(Block(3, 0x33)), OP_WRITE_ACK);

        Outcome finish = Send(Addressed(OP_FINISH));
        EXPECT_TRUE(finish.replies.empty());
        EXPECT_TRUE(Contains(finish.events, "lost the first finish after the connect on arrival"));
        // The lost finish adds no record: in the first round there are still 0 flashes, in the
        // second 1.
        EXPECT_EQ(m_Device->Flashes().size(), size_t(update - 1));
        EXPECT_EQ(Answer(Addressed(OP_FINISH)), OP_FINISH_ACK);
        ASSERT_EQ(m_Device->Flashes().size(), size_t(update));
        EXPECT_EQ(m_Device->Flashes().back().blocks, 2u);
        // Block 2 once and block 3 twice make three writes to two distinct blocks. The lost copy
        // is not counted.
        EXPECT_EQ(m_Device->Flashes().back().writes, 3u);
        // The next Send adds its own 10 ms, so the connect of the second round arrives 110 ms
        // after the finish, past the 100 ms reboot.
        m_NowMs += 100;  // back from the reboot
    }
}

// On the clock: connect at 10, first erase from 20 to 70, second copy held at 30, block 2 written
// at 90, and the held copy handled at 430, erasing until 480. The third erase at 490 therefore
// meets a device that has finished.
TEST_F(DeviceTest, SecondEraseHeldLateWipesWhatWasWrittenMeanwhileAndIsAcknowledged)
{
    Make(true, [](DeviceConfig& c) {
        c.faults.eraseLateMs = 400;
        c.faults.eraseMs = 50;
    });
    Bytes erase = Request(OP_ERASE, 12);
    // A recognisable word in bytes 8 to 11, which the event of the late erase must show again in
    // hex.
    Put32(erase, 8, 0xDEADBEEF);
    ASSERT_EQ(Answer(Addressed(OP_CONNECT)), OP_CONNECT_ACK);
    ASSERT_EQ(Answer(erase), OP_ERASE_ACK);
    // Repeated while the first still erases: held, where a prompt copy would be ignored.
    Outcome held = Send(erase);
    const double heldAt = m_NowMs;
    EXPECT_TRUE(held.replies.empty());
    EXPECT_TRUE(Contains(held.events, "held the second erase copy for 400 ms"));
    ASSERT_EQ(held.wakeups.size(), 1u);
    EXPECT_DOUBLE_EQ(held.wakeups[0].delayMs, 400);
    // 60 ms later the first erase, which takes 50, is over, so the block is accepted and there is
    // something for the late erase to wipe.
    EXPECT_EQ(Answer(Block(2), 60), OP_WRITE_ACK);
    EXPECT_EQ(m_Device->StoredImage().size(), 256u);

    Outcome handled = WakeAt(held.wakeups[0], heldAt);
    EXPECT_TRUE(Contains(handled.events, "erase word DEADBEEF, 50 ms"));
    ASSERT_EQ(handled.replies.size(), 1u);
    EXPECT_EQ(OpcodeOf(handled.replies[0].data), OP_ERASE_ACK);
    EXPECT_DOUBLE_EQ(handled.replies[0].delayMs, 50);
    EXPECT_TRUE(m_Device->StoredImage().empty());
    EXPECT_EQ(m_Device->CurrentPhase(), Phase::Erasing);

    // Only the second copy after a connect: the third is handled at once, and after a new
    // connect the second is held again.
    EXPECT_EQ(Answer(erase, 60), OP_ERASE_ACK);
    EXPECT_EQ(Answer(Addressed(OP_CONNECT), 60), OP_CONNECT_ACK);
    EXPECT_EQ(Answer(erase), OP_ERASE_ACK);
    EXPECT_EQ(Send(erase).wakeups.size(), 1u);
}

TEST_F(DeviceTest, JitterOfOneOpcodeSpreadsItsRepliesAloneSoTheyOvertakeEachOther)
{
    Make(true, [](DeviceConfig& c) {
        c.writeAck = OP_WRITE_ACK_2;  // both variants count as the write acknowledgement
        c.faults.jitterMs = 5;
        // Set under one write acknowledgement while the device answers with the other. The general
        // 5 ms are added to it, so a delay stays below 2605; the connect acknowledgement gets the
        // 5 ms alone.
        c.faults.opcodeJitterMs[OP_WRITE_ACK] = 2600;
    });
    Outcome connected = Send(Addressed(OP_CONNECT));
    ASSERT_EQ(connected.replies.size(), 1u);
    EXPECT_LT(connected.replies[0].delayMs, 5);
    ASSERT_EQ(Answer(Request(OP_ERASE, 12)), OP_ERASE_ACK);

    std::vector<double> due;  // when each acknowledgement leaves, blocks sent 10 ms apart
    double lowest = 1e9, highest = 0;
    for (uint32_t number = 2; number < 202; ++number) {
        Outcome out = Send(Block(number));
        ASSERT_EQ(out.replies.size(), 1u);
        double delay = out.replies[0].delayMs;
        EXPECT_GE(delay, 0);
        EXPECT_LT(delay, 2605);
        lowest = std::min(lowest, delay);
        highest = std::max(highest, delay);
        due.push_back(m_NowMs + delay);
    }
    EXPECT_LT(lowest, 300);
    EXPECT_GT(highest, 2300);
    int overtaken = 0;
    // Compares neighbours by departure: a block sent at 1000 with 2000 ms of delay leaves at 3000,
    // after the next one sent at 1010 with 300, which leaves at 1310. Even draws would swap nearly
    // half of the 199 pairs, so 50 leaves a wide margin.
    for (size_t i = 1; i < due.size(); ++i) overtaken += due[i] < due[i - 1] ? 1 : 0;
    EXPECT_GT(overtaken, 50);
}

TEST_F(DeviceTest, NoFirmwareAfterAnUpdateShowsOnceTheDeviceIsBack)
{
    const struct {
        const char* what;
        bool fault;
        bool erase;
        bool write;
        bool firmwareAfter;
    } cases[] = {
        {"update", true, true, true, false},
        {"connect and finish alone", true, false, false, true},
        {"update without the fault", false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(true, [&](DeviceConfig& config) { config.faults.noFirmwareAfter = c.fault; });
        ASSERT_EQ(Answer(Addressed(OP_CONNECT)), OP_CONNECT_ACK);
        if (c.erase) {
            ASSERT_EQ(Answer(Request(OP_ERASE, 12)), OP_ERASE_ACK);
        }
        if (c.write) {
            ASSERT_EQ(Answer(Block(2)), OP_WRITE_ACK);
        }
        ASSERT_EQ(Answer(Addressed(OP_FINISH)), OP_FINISH_ACK);
        // Sent 100 ms after the finish, exactly when the reboot ends.
        Outcome info = Send(Request(OP_INFO_REQUEST, 8), 100);
        ASSERT_EQ(info.replies.size(), 1u);
        const Bytes& reply = info.replies[0].data;
        ASSERT_GT(reply.size(), 56u);
        // The firmware field starts at byte 56, and 0xFF there stands for no firmware. The size
        // check above keeps this index inside the reply.
        EXPECT_EQ(reply[56] == 0xFF, !c.firmwareAfter);
        EXPECT_EQ(m_Device->Config().hasFirmware, c.firmwareAfter);
    }
}

}  // namespace
