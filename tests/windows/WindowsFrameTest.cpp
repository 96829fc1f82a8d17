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
    ACCEL entries[32];
    const int count = CopyAcceleratorTableW(static_cast<HACCEL>(table->GetHACCEL()), entries, 32);
    ASSERT_EQ(count, 13);

    const struct {
        WORD key;
        BYTE modifiers;  // FCONTROL, FSHIFT
        int command;
    } shortcuts[] = {{'U', FCONTROL, bxFirmwareUpdateFrame::ID_SHORTCUT},
                     {'D', FCONTROL, bxFirmwareUpdateFrame::ID_SCREENSHOT},
                     {'M', FCONTROL, bxFirmwareUpdateFrame::ID_MAC_SERIAL},
                     {'U', FCONTROL | FSHIFT, bxFirmwareUpdateFrame::ID_FLASH},
                     {VK_F5, 0, bxFirmwareUpdateFrame::ID_SCAN},
                     {VK_F1, 0, wxID_ABOUT}};
    for (const auto& shortcut : shortcuts) {
        SCOPED_TRACE(shortcut.command);
        int found = 0;
        for (int i = 0; i < count; ++i)
            if (entries[i].key == shortcut.key && (entries[i].fVirt & FVIRTKEY) &&
                (entries[i].fVirt & (FCONTROL | FSHIFT | FALT)) == shortcut.modifiers && entries[i].cmd == shortcut.command)
                ++found;
        EXPECT_EQ(found, 1);
    }
}

}  // namespace
}  // namespace frametest
