// The main window where only the Windows toolkit can tell: its shortcuts live
// in a Windows accelerator table, which the toolkit cannot look up, so the
// table itself is read.
#include "../app/FrameFixture.h"

#include <wx/accel.h>

#include <windows.h>

namespace frametest {
namespace {

TEST_F(FrameTest, ShortcutsAreInTheWindowsAcceleratorTable)
{
    OpenFrame();
    const wxAcceleratorTable* table = frame->GetAcceleratorTable();
    ASSERT_TRUE(table && table->IsOk());
    ACCEL entries[16];
    const int count = CopyAcceleratorTableW(static_cast<HACCEL>(table->GetHACCEL()), entries, 16);
    ASSERT_EQ(count, 3);

    const struct {
        char key;
        int command;
    } shortcuts[] = {{'U', bxFirmwareUpdateFrame::ID_SHORTCUT},
                     {'D', bxFirmwareUpdateFrame::ID_SCREENSHOT},
                     {'M', bxFirmwareUpdateFrame::ID_MAC_SERIAL}};
    for (const auto& shortcut : shortcuts) {
        SCOPED_TRACE(shortcut.key);
        int found = 0;
        for (int i = 0; i < count; ++i)
            if (entries[i].key == shortcut.key && (entries[i].fVirt & (FCONTROL | FVIRTKEY)) == (FCONTROL | FVIRTKEY) &&
                !(entries[i].fVirt & (FSHIFT | FALT)) && entries[i].cmd == shortcut.command)
                ++found;
        EXPECT_EQ(found, 1);
    }
}

}  // namespace
}  // namespace frametest
