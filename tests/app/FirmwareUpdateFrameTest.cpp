// The main window as the program builds it: title, status line, size, icon,
// dock colours, toolbar, shortcut, and closing through Exit.
#include "app/FirmwareUpdateFrame.h"
#include "NfuVersion.h"

#include "Network/AdapterRecord.h"
#include "Network/AdapterSource.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempHome.h"

#include "app/images/scan_2x.xpm"

#include <gtest/gtest.h>
#include <wx/accel.h>
#include <wx/aui/dockart.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <cstring>

namespace {

// Builds the real main window inside the test process and reads its parts back through the
// toolkit's own getters. The fixture makes a new window for each of its tests, SendCommand feeds
// menu events straight to the window's handler, and message boxes end up in `recorder`, where
// tests look for them. TearDown deletes the window unless the test has cleared `frame`. The host
// address test stands outside the fixture because it needs one window per adapter list, with the
// adapter query replaced before each.
class FirmwareUpdateFrameTest : public testing::Test {
protected:
    // As a toolbar tool or the shortcut delivers it; true when handled.
    bool SendCommand(int id)
    {
        // ProcessEvent runs the handler before it returns, so a test can check the effects on its
        // next line. The result is false when no handler takes the id, which is how a command
        // without a binding shows up.
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(frame);
        return frame->GetEventHandler()->ProcessEvent(command);
    }

    // The fixture's members already exist here, so the window is built with the temporary home and
    // the message recorder in place.
    void SetUp() override
    {
        // As the application object builds it.
        frame = new bxFirmwareUpdateFrame(nullptr, wxID_ANY, "Network Firmware Update", wxDefaultPosition,
                                          wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxNO_BORDER);
    }
    void TearDown() override
    {
        // This runs before the members are destroyed, so the window goes while `home` and
        // `recorder` still exist. A null pointer means that the window has already deleted itself.
        if (frame)
            delete frame;
    }

    nfutest::TempHome home;  // the window keeps its layout in the settings
    nfutest::MessageBoxRecorder recorder;  // a port held elsewhere must not hang the test on a message box
    // Owned by the fixture. A test that lets the window destroy itself must set this to null, or
    // TearDown deletes it a second time.
    bxFirmwareUpdateFrame* frame = nullptr;
};

TEST_F(FirmwareUpdateFrameTest, WindowTitleStatusLineSizeAndIcon)
{
    // SetUp passes the title without a version, so the window itself has to append it. NFU_VERSION
    // is a string literal, joined to the text at compile time.
    EXPECT_EQ(frame->GetTitle(), "Network Firmware Update " NFU_VERSION);
    EXPECT_EQ(frame->GetName(), "frame");
    EXPECT_EQ(frame->GetSize(), wxSize(1000, 700));

    wxStatusBar* statusLine = frame->GetStatusBar();
    ASSERT_TRUE(statusLine);
    EXPECT_EQ(statusLine->GetName(), "status_line");
    ASSERT_EQ(statusLine->GetFieldsCount(), 2);
    // A negative width is a share of the space left over: as the only variable field, the first
    // one takes whatever the fixed 140 pixels of the second leave.
    EXPECT_EQ(statusLine->GetStatusWidth(0), -1);
    EXPECT_EQ(statusLine->GetStatusWidth(1), 140);

    const wxIcon icon = frame->GetIcon();
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 32);
    EXPECT_EQ(icon.GetHeight(), 32);
    // And drawn at twice the size for screens at 200 %.
    EXPECT_TRUE(frame->GetIcons().GetIconOfExactSize(wxSize(64, 64)).IsOk());
}

// At 200 % a tool shows its picture drawn at 64 x 64, not the small one
// scaled up (which the toolkit would blur).
TEST_F(FirmwareUpdateFrameTest, ToolPicturesAreDrawnForTwiceTheSize)
{
    const wxToolBarToolBase* scan = frame->GetToolBar()->FindById(bxFirmwareUpdateFrame::ID_SCAN);
    ASSERT_NE(scan, nullptr);
    // Asking for 64 x 64 yields that size even from a bundle that holds only a small picture, by
    // scaling it. The size therefore proves nothing about the source, and the pixels have to be
    // compared.
    const wxImage shown = scan->GetNormalBitmapBundle().GetBitmap(wxSize(64, 64)).ConvertToImage();
    const wxImage drawn = wxBitmap(scan_2x_xpm).ConvertToImage();
    ASSERT_EQ(shown.GetSize(), wxSize(64, 64));
    // Three bytes of red, green and blue per pixel, 12288 in all. Transparency is kept apart from
    // this data and is not compared.
    EXPECT_EQ(0, memcmp(shown.GetData(), drawn.GetData(), size_t(64 * 64 * 3)));
}

TEST_F(FirmwareUpdateFrameTest, DockManagerManagesTheWindowInTheDeviceViewColours)
{
    // Null when no manager looks after the window, hence the assertion before it is used.
    wxAuiManager* manager = wxAuiManager::GetManager(frame);
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->GetManagedWindow(), frame);
    EXPECT_TRUE(manager->GetFlags() & wxAUI_MGR_ALLOW_ACTIVE_PANE);
    EXPECT_TRUE(manager->GetFlags() & wxAUI_MGR_TRANSPARENT_DRAG);
    EXPECT_TRUE(manager->GetFlags() & wxAUI_MGR_ALLOW_FLOATING);  // the default flags stay

    // Active and inactive captions share this red, and both ends of the gradient are the same, so
    // captions are drawn flat and do not change when a pane becomes active.
    const wxColour red(178, 25, 42);
    const struct {
        int setting;
        wxColour colour;
    } colours[] = {
        {wxAUI_DOCKART_SASH_COLOUR, wxColour(150, 150, 150)},
        {wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, red},
        {wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, red},
        {wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, *wxWHITE},
        {wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, red},
        {wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, red},
        {wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, *wxWHITE},
        {wxAUI_DOCKART_BORDER_COLOUR, wxColour(30, 30, 30)},
    };
    // The setting's number is printed on failure, since several rows expect the same colour and
    // the values alone would not tell which one is wrong.
    for (const auto& c : colours)
        EXPECT_EQ(manager->GetArtProvider()->GetColour(c.setting), c.colour) << c.setting;
}

TEST_F(FirmwareUpdateFrameTest, ToolbarToolsInOrderWithScanTargetsAndSelectInterfaceBehindTheStretch)
{
    wxToolBar* toolBar = frame->GetToolBar();
    ASSERT_TRUE(toolBar);
    EXPECT_EQ(toolBar->GetName(), "toolbar");
    EXPECT_TRUE(toolBar->HasFlag(wxTB_HORZ_TEXT));
    EXPECT_TRUE(toolBar->HasFlag(wxNO_BORDER));
    EXPECT_EQ(toolBar->GetToolBitmapSize(), wxSize(32, 32));

    // One row per toolbar position, from left to right. The ids are written as numbers, so
    // renumbering the window's constants fails here even if the toolbar still works. The row
    // without a label marks the stretch at position 6, which pushes positions 7 and 8 to the far
    // end.
    const struct {
        int id;
        const char* label;
        const char* shortHelp;
    } tools[] = {
        {6003, "Scan", "Scan for Devices (F5)"},
        {6004, "Identify", "Identify selected Devices (Ctrl+I)"},
        {6005, "Update", "Flash Firmware (Ctrl+Shift+U)"},
        {6013, "Stop", "Start no further device (Ctrl+Shift+X)"},
        {6006, "Set IP", "Set the IP Address (Ctrl+P)"},
        {6007, "Exit", "Close Program (Ctrl+Q)"},
        {-1, nullptr, nullptr},  // the stretchable space
        {6015, "Targets", "Scan targets: addresses behind a router that every scan asks"},
        {6010, "Select Interface", "Select the network interface which connects to the devices (Ctrl+N)"},
    };
    // Must hold before the loop, which indexes both the toolbar and the table up to position 8.
    ASSERT_EQ(toolBar->GetToolsCount(), 9u);
    for (int pos = 0; pos < 9; ++pos) {
        SCOPED_TRACE(pos);
        const wxToolBarToolBase* tool = toolBar->GetToolByPos(pos);
        if (!tools[pos].label) {
            EXPECT_TRUE(tool->IsStretchableSpace());
            continue;
        }
        EXPECT_EQ(tool->GetId(), tools[pos].id);
        EXPECT_EQ(tool->GetLabel(), tools[pos].label);
        EXPECT_EQ(tool->GetShortHelp(), tools[pos].shortHelp);
        EXPECT_EQ(tool->GetKind(), wxITEM_NORMAL);
        EXPECT_EQ(tool->GetNormalBitmap().GetSize(), wxSize(32, 32));
        // Only the size is checked here; the test of the tool pictures above compares pixels, and
        // does so for the scan tool.
        EXPECT_EQ(tool->GetNormalBitmapBundle().GetPreferredBitmapSizeAtScale(2.0), wxSize(64, 64));
    }
    // The pictures differ: each tool has its own.
    const wxImage scan = toolBar->GetToolByPos(0)->GetNormalBitmap().ConvertToImage();
    // Position 5 is Exit in the table above, so this index has to follow when tools are moved or
    // inserted.
    const wxImage exit = toolBar->GetToolByPos(5)->GetNormalBitmap().ConvertToImage();
    // Samples a single pixel, the middle of the 32 x 32 picture.
    EXPECT_GT(scan.GetGreen(16, 16), scan.GetRed(16, 16));  // the scan picture is green
    EXPECT_TRUE(exit.HasMask() || exit.HasAlpha());         // the cross stands on a transparent ground
}

TEST_F(FirmwareUpdateFrameTest, CtrlUPostsTheShortcutCommandWhichDoesNothing)
{
    const wxAcceleratorTable* table = frame->GetAcceleratorTable();
    ASSERT_TRUE(table && table->IsOk());
#ifndef __WXMSW__  // wxMSW's table has no lookup; tests/windows reads the Windows table
    wxKeyEvent key(wxEVT_KEY_DOWN);
    // Shift stays up, its default. That is what tells this key from Ctrl+Shift+U, which the menu
    // test expects to reach the Update command.
    key.m_keyCode = 'U';
    key.m_controlDown = true;
    EXPECT_EQ(table->GetCommand(key), bxFirmwareUpdateFrame::ID_SHORTCUT);
#endif

    // The command must be handled and yet leave no trace: no message box, and no window on its way
    // out.
    EXPECT_TRUE(SendCommand(bxFirmwareUpdateFrame::ID_SHORTCUT));
    EXPECT_TRUE(recorder.Messages().empty());
    EXPECT_FALSE(frame->IsBeingDeleted());
}

// Every command is in a menu with its shortcut beside it, and the window's
// accelerator table carries that shortcut to the command.
TEST_F(FirmwareUpdateFrameTest, MenusNameEveryCommandWithItsShortcut)
{
    // `label` holds the whole item text, with the tab and the shortcut that follow the visible
    // name. `flags` and `key` describe the same shortcut as the accelerator table sees it, so both
    // columns must change together. A key of 0 means there is none.
    const struct {
        const char* menu;
        int id;
        const char* label;
        int flags;
        int key;
    } items[] = {
        {"File", bxFirmwareUpdateFrame::ID_SAVE_LIST, "Save List...\tCtrl+S", wxACCEL_CTRL, 'S'},
        {"File", bxFirmwareUpdateFrame::ID_JOURNAL, "Update Journal...\tCtrl+J", wxACCEL_CTRL, 'J'},
        {"File", bxFirmwareUpdateFrame::ID_SELECT_INTERFACE, "Select Interface\tCtrl+N", wxACCEL_CTRL, 'N'},
        {"File", bxFirmwareUpdateFrame::ID_EXIT, "Exit\tCtrl+Q", wxACCEL_CTRL, 'Q'},
        {"Device", bxFirmwareUpdateFrame::ID_SCAN, "Scan\tF5", wxACCEL_NORMAL, WXK_F5},
        {"Device", bxFirmwareUpdateFrame::ID_SCAN_TARGETS, "Scan Targets...", 0, 0},  // no shortcut
        {"Device", bxFirmwareUpdateFrame::ID_IDENTIFY, "Identify\tCtrl+I", wxACCEL_CTRL, 'I'},
        {"Device", bxFirmwareUpdateFrame::ID_FLASH, "Update\tCtrl+Shift+U", wxACCEL_CTRL | wxACCEL_SHIFT, 'U'},
        {"Device", bxFirmwareUpdateFrame::ID_STOP, "Stop\tCtrl+Shift+X", wxACCEL_CTRL | wxACCEL_SHIFT, 'X'},
        {"Device", bxFirmwareUpdateFrame::ID_SET_IP, "Set IP\tCtrl+P", wxACCEL_CTRL, 'P'},
        {"Device", bxFirmwareUpdateFrame::ID_SCREENSHOT, "Screenshot...\tCtrl+D", wxACCEL_CTRL, 'D'},
        {"Device", bxFirmwareUpdateFrame::ID_MAC_SERIAL, "Set MAC Address and Serial...\tCtrl+M", wxACCEL_CTRL, 'M'},
        {"Help", wxID_ABOUT, "About\tF1", wxACCEL_NORMAL, WXK_F1},
    };
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 3u);
    const wxAcceleratorTable* table = frame->GetAcceleratorTable();
    for (const auto& item : items) {
        SCOPED_TRACE(item.label);
        wxMenu* menu = nullptr;
        // Besides the item, FindItem reports the menu that holds it. Comparing that with the menu
        // found by title proves that, say, Scan sits under Device and not merely somewhere in the
        // bar.
        const wxMenuItem* found = bar->FindItem(item.id, &menu);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetItemLabel(), item.label);
        EXPECT_EQ(bar->GetMenuLabelText(size_t(bar->FindMenu(item.menu))), item.menu);
        EXPECT_EQ(menu, bar->GetMenu(size_t(bar->FindMenu(item.menu))));
#ifndef __WXMSW__
        // The label and the menu of such an item have been checked by now; only the key lookup is
        // left out.
        if (!item.key)
            continue;
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = item.key;
        // For Update, flags of Ctrl and Shift set both modifiers, and with 'U' the lookup must
        // give ID_FLASH. For Scan both are false and F5 alone must give ID_SCAN.
        key.m_controlDown = (item.flags & wxACCEL_CTRL) != 0;
        key.m_shiftDown = (item.flags & wxACCEL_SHIFT) != 0;
        EXPECT_EQ(table->GetCommand(key), item.id);
#endif
    }
    EXPECT_FALSE(bar->IsEnabled(bxFirmwareUpdateFrame::ID_STOP)) << "no run to stop";

    EXPECT_TRUE(SendCommand(wxID_ABOUT));
    ASSERT_EQ(recorder.Messages().size(), 1u);
    // Only the start of the text is fixed, so the rest of the About text can change without
    // touching this test.
    EXPECT_TRUE(recorder.Messages()[0].message.StartsWith("Network Firmware Update " NFU_VERSION))
        << recorder.Messages()[0].message;
    EXPECT_EQ(recorder.Messages()[0].caption, "About");
}

// The host address and mask are the first adapter's, whatever it is; with
// no adapter both are 0 and the window opens all the same.
TEST(FirmwareUpdateFrameHostAddressTest, FirstAdapterGivesHostAddressAndMask)
{
    struct Case {
        std::vector<bxAdapterRecord> adapters;
        uint32_t address;
        uint32_t mask;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{{"eth0", "192.168.1.10", "255.255.255.0"}, {"eth1", "10.0.0.1", "255.0.0.0"}}, 0xC0A8010A, 0xFFFFFF00},
        {{{"wlan0", "0.0.0.0", "0.0.0.0"}, {"eth1", "10.0.0.1", "255.0.0.0"}}, 0, 0},
    };
    nfutest::MessageBoxRecorder recorder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapters.size());
        // Set before the window is built, because the address is checked right after construction.
        // The lambda refers to the current case, so it may only be called while that case exists.
        bxSetAdapterQuery([&](wxArrayString& descriptions, uint32_t* addresses, int capacity,
                              uint32_t* masks) -> wxArrayString& {
            return bxFillAdapterList(c.adapters, descriptions, addresses, capacity, masks);
        });
        auto* frame = new bxFirmwareUpdateFrame(nullptr, wxID_ANY, "Network Firmware Update");
        EXPECT_EQ(frame->GetHostAddress(), c.address);
        EXPECT_EQ(frame->GetHostMask(), c.mask);
        EXPECT_EQ(frame->GetTitle(), "Network Firmware Update " NFU_VERSION);
        delete frame;
    }
    // Drops the lambda, whose references end with this test. The loop uses only EXPECT checks, so
    // a failed one cannot return early and skip this line.
    bxSetAdapterQuery({});
}

TEST_F(FirmwareUpdateFrameTest, ExitClosesAndDestroysTheWindow)
{
    frame->Show();
    EXPECT_TRUE(SendCommand(bxFirmwareUpdateFrame::ID_EXIT));
    wxTheApp->ProcessIdle();  // deletes the windows that were closed
    // The first test pins this name to the main window, so finding nothing means that it was
    // really deleted and not just hidden.
    EXPECT_FALSE(wxWindow::FindWindowByName("frame"));
    // The window is gone by now, and TearDown would otherwise delete it again. The checks above do
    // not leave the test on failure, so this line is reached.
    frame = nullptr;
}

}  // namespace
