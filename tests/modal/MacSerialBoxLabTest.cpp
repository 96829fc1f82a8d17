// A MAC address and serial number confirmed: the list is emptied and scanned
// again while the success box stays open, and 500 devices answer meanwhile.
#include "ModalLab.h"

#include "common/endpoint/UpdateDevice.h"

namespace {

using namespace modaltest;

const wxString SUCCESS = "MAC And Serial Succesfully set!";

TEST_F(ModalLabTest, FiveHundredDevicesAreListedWhileTheSuccessBoxIsOpen)
{
    // Replies spread over 100 ms, as real devices answer a broadcast.
    ASSERT_NO_FATAL_FAILURE(Start(
        500, [](int, devsim::DeviceConfig& device) { device.faults.jitterMs = 100; }, 16));
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_EQ(pool.GetCount(), 500u);
    // The success box stays open until the rescan has listed every device
    // (or 60 s, a failure): they are listed while it is open.
    Ui().openMs = [](const wxString& text) { return text == SUCCESS ? 60000 : 200; };
    Ui().closeWhen = [&] { return pool.GetCount() == 500u && Endpoint().GetState() == ST_IDLE; };

    const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x0A, 0x0B, 0x0C};
    ASSERT_TRUE(Endpoint().Commands().SetMacAndSerial(Device(0), mac, 7));
    ASSERT_TRUE(RunUntil([&] { return !Ui().shown.empty(); }, 75000));

    // Counted the moment the box closed.
    EXPECT_EQ(pool.GetCount(), 500u);
    ASSERT_EQ(Ui().shown.size(), 1u);
    EXPECT_EQ(Ui().shown[0].text, SUCCESS);
    EXPECT_LT(Ui().shown[0].closedMs - Ui().shown[0].openedMs, 59000) << "the box was closed by its time-out";
    EXPECT_EQ(Endpoint().GetState(), ST_IDLE);
    ASSERT_NE(Device(0), nullptr);
    EXPECT_EQ(Device(0)->GetMacText(), "00:50:C2:0A:0B:0C");
}

}  // namespace
