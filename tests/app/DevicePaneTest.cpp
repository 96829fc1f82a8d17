// The main window's device pane: the pool and the docked list, the first
// scan or the interface dialog at start, the status line, the interface
// check that redraws reachability, and what closing the window leaves.
#include "FrameFixture.h"

#include "Lists/BaseListPropertyGrid.h"
#include "Object/Pool.h"
#include "app/DeviceList.h"
#include "common/support/Settings.h"
#include "common/endpoint/UpdateDevice.h"

#include <wx/accel.h>
#include <wx/dir.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/statusbr.h>

#include <climits>
#include <memory>

namespace {

using namespace frametest;

class DevicePaneTest : public FrameTest {};

TEST_F(DevicePaneTest, DockedDeviceListWithTheDeviceColumnsAndTheFirstScan)
{
    OpenFrame();
    EXPECT_EQ(frame->GetPool().GetCapacity(), INT_MAX);

    bxDeviceList* list = frame->GetDeviceList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetPool(), &frame->GetPool());
    EXPECT_EQ(list->GetName(), "Devices");
    const wxAuiPaneInfo& pane = wxAuiManager::GetManager(frame)->GetPane(list);
    ASSERT_TRUE(pane.IsOk());
    EXPECT_EQ(pane.name, "Devices");
    EXPECT_EQ(pane.caption, "Devices");
    EXPECT_TRUE(pane.HasCaption());
    EXPECT_FALSE(pane.HasCloseButton());
    EXPECT_FALSE(pane.HasPinButton());
    EXPECT_TRUE(pane.IsFloatable() && pane.IsMovable() && pane.IsResizable() && pane.HasBorder());
    EXPECT_EQ(pane.dock_direction, wxAUI_DOCK_CENTRE);
    EXPECT_EQ(pane.min_size, wxSize(300, 50));

    // The columns of a device record, before any device was found.
    bxBaseListPropertyGrid* control = list->GetListCtrl();
    ASSERT_EQ(control->GetColumnCount(), 5);
    const char* titles[] = {"Name", "Firmware", "IP Address", "Serial Nr", "Update"};
    for (int i = 0; i < 5; ++i) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        control->GetColumn(i, column);
        EXPECT_EQ(column.GetText(), titles[i]);
    }
    EXPECT_TRUE(frame->GetPool().IsEmpty()) << "the prototype stays out of the pool";

    // One usable interface: no question, the scan starts at once.
    EXPECT_FALSE(frame->GetInterfaceDialog().IsShown());
    EXPECT_EQ(Endpoint().GetState(), ST_SCANNING);
    EXPECT_TRUE(ui.events.empty());
}

// Closed and opened again, the window has its size and place, the list its
// columns (without the one the user hid), their widths and its sort; a
// layout from settings that no longer fit is left aside.
TEST_F(DevicePaneTest, TheWindowAndTheListLayoutAreKeptBetweenRuns)
{
    OpenFrame();
    frame->SetSize(wxRect(60, 40, 820, 560));
    bxDeviceList* list = frame->GetDeviceList();
    list->RemoveListColumn(1);  // "Firmware", as the column chooser hides it
    list->GetListCtrl()->SetColumnWidth(0, 230);
    list->GetListCtrl()->SortByColumn(2, false);  // "Serial Nr", descending
    frame->Close(true);
    ForgetDestroyedFrame();

    OpenFrame();
    list = frame->GetDeviceList();
    EXPECT_EQ(frame->GetSize(), wxSize(820, 560));
    EXPECT_EQ(list->GetShownTitles(), wxArrayString(4, std::array<wxString, 4>{"Name", "IP Address", "Serial Nr", "Update"}.data()));
    EXPECT_EQ(list->GetListCtrl()->GetColumnWidth(0), 230);
    EXPECT_EQ(list->GetListCtrl()->GetSortColumn(), 2);
    EXPECT_FALSE(list->GetListCtrl()->IsSortAscending());
    CloseFrame();

    // Settings written by hand or by another version: nothing of them that
    // does not fit is taken.
    {
        std::unique_ptr<wxConfigBase> settings = bxSettings::Open();
        settings->Write("DeviceList/Columns", "Nonsense:100\tName:abc\tName:5");
        settings->Write("Window/Geometry", "-30000 -30000 820 560 0");
        settings->Flush();
    }
    OpenFrame();
    EXPECT_EQ(frame->GetDeviceList()->GetListCtrl()->GetColumnCount(), 5);
    EXPECT_EQ(frame->GetSize(), wxSize(1000, 700));
}

TEST_F(DevicePaneTest, TheDeviceCommandsWithoutToolAreInTheContextMenuAndOnShortcuts)
{
    OpenFrame();
    std::unique_ptr<wxMenu> menu(frame->GetDeviceList()->CreateContextMenu());
    EXPECT_NE(menu->FindItem(bxFilterList::ID_MENU_REMOVE), nullptr);
    ASSERT_NE(menu->FindItem(bxFirmwareUpdateFrame::ID_SCREENSHOT), nullptr);
    ASSERT_NE(menu->FindItem(bxFirmwareUpdateFrame::ID_MAC_SERIAL), nullptr);
    EXPECT_EQ(menu->FindItem(bxFirmwareUpdateFrame::ID_SCREENSHOT)->GetItemLabelText(), "Screenshot...");

#ifndef __WXMSW__  // wxMSW's table has no lookup; tests/windows reads the Windows table
    const struct {
        int key;
        int command;
    } shortcuts[] = {{'U', bxFirmwareUpdateFrame::ID_SHORTCUT},
                     {'D', bxFirmwareUpdateFrame::ID_SCREENSHOT},
                     {'M', bxFirmwareUpdateFrame::ID_MAC_SERIAL}};
    for (const auto& shortcut : shortcuts) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = shortcut.key;
        key.m_controlDown = true;
        EXPECT_EQ(frame->GetAcceleratorTable()->GetCommand(key), shortcut.command) << char(shortcut.key);
    }
#endif

    // A command from the context menu reaches the window's handler, also
    // with a row selected (the list would hand other ids to the device).
    bxUpdateDevice* device = AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    ASSERT_NE(frame->GetDeviceList()->GetListCtrl()->GetSelectedItemCount(), 0);
    wxCommandEvent chosen(wxEVT_MENU, bxFirmwareUpdateFrame::ID_SCREENSHOT);
    frame->GetDeviceList()->GetEventHandler()->ProcessEvent(chosen);
    ASSERT_EQ(Sent(bxProtocol::OP_SCREENSHOT_REQUEST).size(), 1u);
    EXPECT_EQ(Sent(bxProtocol::OP_SCREENSHOT_REQUEST)[0].host, device->GetAddressText());
}

// Two usable interfaces: the dialog asks first; the choice rebinds the
// endpoint and starts the first scan.
TEST_F(DevicePaneTest, SeveralInterfacesAskFirstAndTheChoiceRebindsAndScans)
{
    // An adapter without address can be bound here (to any address), so
    // choosing it works in the test's own network namespace.
    SetAdapters({{"eth0", "192.168.1.10", "255.255.255.0"}, {"eth1", "0.0.0.0", "0.0.0.0"}});
    OpenFrame();
    bxNICSelectionDialog& dialog = frame->GetInterfaceDialog();
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(dialog.GetTitle(), "Select Network Interface");
    EXPECT_EQ(Endpoint().GetState(), ST_IDLE) << "no scan before the choice";
    // Once the window has its place, the question sits over its middle.
    wxTheApp->ProcessPendingEvents();
    const wxPoint middle = frame->GetScreenRect().GetPosition() + frame->GetSize() / 2;
    const wxPoint dialogMiddle = dialog.GetScreenRect().GetPosition() + dialog.GetSize() / 2;
    EXPECT_NEAR(dialogMiddle.x, middle.x, 2);
    EXPECT_NEAR(dialogMiddle.y, middle.y, 2);

    ASSERT_NE(dialog.GetChoiceBox(), nullptr);
    dialog.GetChoiceBox()->SetSelection(1);
    testing::internal::CaptureStdout();
    dialog.Close();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(Endpoint().GetState(), ST_SCANNING);
    EXPECT_EQ(Endpoint().GetInterfaces().broadcasts, std::vector<uint32_t>{0xFFFFFFFF});
    EXPECT_TRUE(Endpoint().HasSocket());
    EXPECT_TRUE(ui.events.empty()) << ui.events[0].text;

    // Select Interface shows the same dialog again, without a new scan.
    Endpoint().SetState(ST_IDLE);
    testing::internal::CaptureStdout();
    dialog.Hide();
    EXPECT_TRUE(Command(bxFirmwareUpdateFrame::ID_SELECT_INTERFACE));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(Endpoint().GetState(), ST_IDLE);
}

TEST_F(DevicePaneTest, StatusLineShowsTheEndpointStateAndTheDeviceCountAndIsRewrittenOnlyOnChange)
{
    OpenFrame();
    Idle();
    EXPECT_EQ(StatusText(0), "Scanning for devices");
    EXPECT_EQ(StatusText(1), "Devices Found: 0");

    AddDevice(Ip(192, 168, 1, 50));
    AddDevice(Ip(192, 168, 1, 51));
    Idle();
    EXPECT_EQ(StatusText(1), "Devices Found: 2");

    // Texts that did not change are not written again.
    frame->SetStatusText("elsewhere", 1);
    Idle();
    EXPECT_EQ(StatusText(1), "elsewhere");
    Endpoint().SetState(ST_IDLE);
    Idle();
    EXPECT_EQ(StatusText(0), "Select one or more devices to update");
    EXPECT_EQ(StatusText(1), "elsewhere");

    frame->GetPool().Clear(true, true, true);
    Idle();
    EXPECT_EQ(StatusText(0), "Click on Scan to find devices");
    EXPECT_EQ(StatusText(1), "Devices Found: 0");
}

// The endpoint's ticks and datagrams bring no idle events on GTK: the
// window's own 100 ms timer keeps the status line up to date.
TEST_F(DevicePaneTest, StatusLineFollowsTheEndpointAtEveryTickOfTheWindowsTimer)
{
    OpenFrame();
    Idle();
    Endpoint().SetState(ST_ERASING);
    InterfaceCheckTick();
    EXPECT_EQ(StatusText(0), "Erasing");
    AddDevice(Ip(192, 168, 1, 50));
    Endpoint().SetState(ST_IDLE);
    InterfaceCheckTick();
    EXPECT_EQ(StatusText(0), "Select one or more devices to update");
    EXPECT_EQ(StatusText(1), "Devices Found: 1");
}

// A long device list must not cut the count off: the field grows to fit
// its text and never becomes narrower than it starts.
TEST_F(DevicePaneTest, DeviceCountStaysReadableWithAThousandDevices)
{
    OpenFrame();
    Idle();
    wxStatusBar* statusLine = frame->GetStatusBar();
    EXPECT_EQ(statusLine->GetStatusWidth(1), bxFirmwareUpdateFrame::COUNT_FIELD_WIDTH);

    for (uint32_t i = 0; i < 1000; ++i)
        AddDevice(Ip(10, 0, i / 200, i % 200 + 1));
    Idle();
    const wxString text = StatusText(1);
    EXPECT_EQ(text, "Devices Found: 1000");
    const int width = statusLine->GetStatusWidth(1);
    EXPECT_GE(width, bxFirmwareUpdateFrame::COUNT_FIELD_WIDTH);
    EXPECT_GE(width, statusLine->GetTextExtent(text).GetWidth() + bxFirmwareUpdateFrame::COUNT_FIELD_MARGIN);

    frame->GetPool().Clear(true, true, true);
    Idle();
    EXPECT_EQ(statusLine->GetStatusWidth(1), width);
}

// About once a second the interfaces are read again; when they changed,
// every row redraws and the warning image follows reachability.
TEST_F(DevicePaneTest, InterfaceCheckRedrawsReachabilityWhenTheInterfacesChange)
{
    OpenFrame();
    const int ipColumn = 2;
    bxUpdateDevice* outside = AddDevice(Ip(10, 0, 0, 5));
    bxUpdateDevice* inside = AddDevice(Ip(192, 168, 1, 50));
    EXPECT_EQ(CellImage(outside, ipColumn), bxUpdateDevice::IMAGE_WARNING);
    EXPECT_EQ(CellImage(inside, ipColumn), bxUpdateDevice::IMAGE_NONE);

    SetAdapters({{"eth0", "192.168.1.10", "255.255.255.0"}, {"eth1", "10.0.0.1", "255.0.0.0"}});
    for (int tick = 1; tick < 10; ++tick)
        InterfaceCheckTick();
    EXPECT_EQ(CellImage(outside, ipColumn), bxUpdateDevice::IMAGE_WARNING) << "not checked before a second";
    InterfaceCheckTick();
    EXPECT_EQ(CellImage(outside, ipColumn), bxUpdateDevice::IMAGE_NONE);
    EXPECT_EQ(Endpoint().GetInterfaces().addresses.size(), 2u);

    SetAdapters({{"eth1", "10.0.0.1", "255.0.0.0"}});
    for (int tick = 0; tick < 10; ++tick)
        InterfaceCheckTick();
    EXPECT_EQ(CellImage(outside, ipColumn), bxUpdateDevice::IMAGE_NONE);
    EXPECT_EQ(CellImage(inside, ipColumn), bxUpdateDevice::IMAGE_WARNING);
}

// A device that counts its own end.
class CountedDevice : public bxUpdateDevice {
public:
    explicit CountedDevice(int& destroyed) : m_Destroyed(destroyed) {}
    ~CountedDevice() override { ++m_Destroyed; }

private:
    int& m_Destroyed;
};

TEST_F(DevicePaneTest, ClosingDeletesEveryDeviceAndThePoolAndStoresNothing)
{
    OpenFrame();
    int destroyed = 0;
    for (int i = 0; i < 3; ++i)
        frame->GetPool().Add(new CountedDevice(destroyed));
    // Devices the endpoint found and listens to, one of them being updated
    // and one taken out of the list with "Remove".
    bxUpdateDevice* updated = AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    bxUpdateDevice* removed = AddDevice(Ip(192, 168, 1, 51));
    Endpoint().SetState(ST_NEXT_DEVICE);
    Endpoint().Ticks(1);
    ASSERT_EQ(Endpoint().Updates().GetCurrentDevice(), updated);
    updated->SetSelected(false, true);
    removed->SetSelected(true, true);
    frame->GetDeviceList()->RemoveSelected();
    ASSERT_EQ(frame->GetPool().GetCount(), 4u);

    CloseFrame();
    EXPECT_EQ(destroyed, 3);
    wxDir home(this->home.Path());
    wxString anything;
    EXPECT_FALSE(home.GetFirst(&anything, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN)) << anything;
}

}  // namespace
