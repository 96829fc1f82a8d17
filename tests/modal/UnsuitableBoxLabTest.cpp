// The first selected device does not take the image: its box stays open for
// fifteen seconds while the other two devices are flashed.
#include "ModalLab.h"
#include "app/FirmwareChoice.h"

#include "common/endpoint/UpdateDevice.h"

namespace {

using namespace modaltest;

// Compared with the whole text of the box; with any difference it would close after 200 ms and the
// test would fail.
const wxString NOT_SUITABLE = "Some of the devices are not updated because the selected firmware is not suitable for them";

TEST_F(ModalLabTest, TheNextDevicesAreFlashedWhileTheNotSuitableBoxIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(Start(3, [](int i, devsim::DeviceConfig& device) {
        // The image is made for platform 0x0102, which the other two devices have, so only the
        // first one is unsuitable.
        if (i == 0)
            device.platform = 0x0305;
    }));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 3u);
    for (int i = 0; i < 3; ++i)
        Device(i)->SetSelected(true, false);
    Ui().openMs = [](const wxString& text) { return text == NOT_SUITABLE ? 15000 : 200; };
    const Bytes image = MakeImage(3000, 0x0102);
    Ui().files.push_back(WriteImage(image));

    ASSERT_TRUE(bxFirmwareChoice(Endpoint(), nullptr).ChooseAndStart());
    // The box is recorded when it closes, so this waits for its fifteen seconds as well as for the
    // flashing.
    ASSERT_TRUE(RunUntil([&] { return Endpoint().GetState() == ST_IDLE && !Ui().shown.empty(); }, 90000));

    ASSERT_EQ(Ui().shown.size(), 1u) << Ui().shown.back().text.utf8_str();
    const ShownPrompt& box = Ui().shown[0];
    EXPECT_EQ(box.text, NOT_SUITABLE);
    EXPECT_EQ(box.caption, "Message");
    // One second less than the time set, as a margin for the timer.
    EXPECT_GE(box.closedMs - box.openedMs, 14000);
    EXPECT_TRUE(Simulator().Flashes(0).empty());
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        const std::vector<devsim::FlashRecord> flashes = Simulator().Flashes(size_t(i));
        ASSERT_EQ(flashes.size(), 1u);
        EXPECT_EQ(flashes[0].crc32, ChecksumOf(image));
        EXPECT_FALSE(Device(i)->IsSelected());
    }
    // While the box was open, not only after it closed.
    EXPECT_LT(Simulator().Flashes(1)[0].timeMs, box.closedMs);
    // Rules out the -1 for "not heard", which would pass the next check. The last device need only
    // have been contacted before the box closed, not finished.
    EXPECT_GT(FirstReceived(devsim::OP_CONNECT, Address(2)), 0);
    EXPECT_LT(FirstReceived(devsim::OP_CONNECT, Address(2)), box.closedMs);
    EXPECT_FALSE(Device(0)->IsSelected());
}

}  // namespace
