// A screenshot asked for while a device is being written: its save dialog
// stays open for ten seconds, and the transfer completes meanwhile.
#include "ModalLab.h"
#include "app/FirmwareChoice.h"
#include "app/StatusText.h"

#include "common/endpoint/UpdateDevice.h"

#include <fstream>
#include <iterator>

namespace {

using namespace modaltest;

TEST_F(ModalLabTest, TransferCompletesWhileTheScreenshotSaveDialogIsOpen)
{
    // Write acknowledgements 20 ms late: writing takes two seconds.
    ASSERT_NO_FATAL_FAILURE(Start(1, [](int, devsim::DeviceConfig& device) {
        device.faults.opcodeDelayMs[devsim::OP_WRITE_ACK] = 20;
    }));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 1u);
    Device(0)->SetSelected(true, false);
    const Bytes image = MakeImage(100 * 256, 0x0102);
    const std::string shot = PathOf("display.bmp");
    Ui().files = {WriteImage(image), wxString::FromUTF8(shot)};
    Ui().saveOpenMs = 10000;

    ASSERT_TRUE(bxFirmwareChoice(Endpoint(), nullptr).ChooseAndStart());
    // Past the first block, whose acknowledgement is waited for longest.
    ASSERT_TRUE(RunUntil(
        [&] { return Endpoint().GetState() == ST_WRITING && bxStatusText(Endpoint()) != "Writing 0%"; }, 20000));
    Endpoint().Commands().RequestScreenshot(Device(0)->GetAddress());
    ASSERT_TRUE(RunUntil([&] { return Endpoint().GetState() == ST_IDLE && !Ui().shown.empty(); }, 60000));

    ASSERT_EQ(Ui().shown.size(), 1u) << Ui().shown.back().text.utf8_str();
    const ShownPrompt& dialog = Ui().shown[0];
    EXPECT_EQ(dialog.caption, "save");
    EXPECT_EQ(dialog.text, "Save Screenshot");
    const std::vector<devsim::FlashRecord> flashes = Simulator().Flashes(0);
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0].crc32, ChecksumOf(image));
    EXPECT_EQ(flashes[0].missingBlocks, 0u);
    EXPECT_GT(flashes[0].timeMs, dialog.openedMs);
    EXPECT_LT(flashes[0].timeMs, dialog.closedMs);
    EXPECT_FALSE(Device(0)->IsSelected());
    std::ifstream file(shot, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()).size(), 1088u);
}

}  // namespace
