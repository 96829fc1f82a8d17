// Scan targets in the main window: the command in toolbar and menus, the
// list and pace kept in the settings and handed to the endpoint before the
// first scan, stored entries that no longer read, the sweep in the status
// line, and no unreachable warning for devices found through a target.
#include "FrameFixture.h"

#include "app/DeviceList.h"
#include "app/ScanTargetsDialog.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/protocol/UpdateProtocol.h"
#include "common/support/Settings.h"

#include <wx/app.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/variant.h>

#include <functional>
#include <memory>

namespace {

using namespace frametest;

class ScanTargetsFrameTest : public FrameTest {
protected:
    void Store(const wxString& key, const wxString& value)
    {
        std::unique_ptr<wxConfigBase> settings = bxSettings::Open();
        settings->Write(key, value);
        settings->Flush();
    }
    wxString Stored(const wxString& key)
    {
        return bxSettings::Open()->Read(key, "(none)");
    }
    std::vector<wxString> EndpointTargets() { return Endpoint().Discovery().GetScanTargets().Texts(); }

    // The window as it is once its construction's posted work has run.
    void OpenAndSettle()
    {
        OpenFrame();
        wxTheApp->ProcessPendingEvents();
    }

    // Ticks the endpoint until the condition holds (at most a minute of its time).
    bool TickUntil(const std::function<bool()>& done)
    {
        for (int tick = 0; tick < 600 && !done(); ++tick)
            Tick();
        return done();
    }
    void Tick()
    {
        testing::internal::CaptureStdout();  // the broadcasts' trace lines
        Endpoint().Ticks(1);
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(ScanTargetsFrameTest, TheCommandIsATool_AnEntryOfTheDeviceMenuAndOfTheListsContextMenu)
{
    OpenFrame();
    const wxToolBarToolBase* tool = frame->GetToolBar()->FindById(bxFirmwareUpdateFrame::ID_SCAN_TARGETS);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetLabel(), "Targets");
    EXPECT_EQ(tool->GetShortHelp(), "Scan targets: addresses behind a router that every scan asks");
    wxMenu* menu = nullptr;
    const wxMenuItem* item = frame->GetMenuBar()->FindItem(bxFirmwareUpdateFrame::ID_SCAN_TARGETS, &menu);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabel(), "Scan Targets...");
    EXPECT_EQ(menu, frame->GetMenuBar()->GetMenu(size_t(frame->GetMenuBar()->FindMenu("Device"))));
    EXPECT_TRUE(bxFirmwareUpdateFrame::ShortcutText(bxFirmwareUpdateFrame::ID_SCAN_TARGETS).empty());

    std::unique_ptr<wxMenu> context(frame->GetDeviceList()->CreateContextMenu());
    ASSERT_NE(context->FindItem(bxFirmwareUpdateFrame::ID_SCAN_TARGETS), nullptr);
    EXPECT_EQ(context->FindItem(bxFirmwareUpdateFrame::ID_SCAN_TARGETS)->GetItemLabelText(), "Scan Targets...");
    // Chosen there with a row selected, it opens the dialog all the same.
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    wxCommandEvent chosen(wxEVT_MENU, bxFirmwareUpdateFrame::ID_SCAN_TARGETS);
    frame->GetDeviceList()->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(dialogs.OtherDialogTitles(), std::vector<wxString>{"Scan Targets"});
}

// What the dialog shows is the endpoint's list; OK stores the new list,
// which the endpoint takes at once and the next start reads back; Cancel
// changes nothing.
TEST_F(ScanTargetsFrameTest, OkStoresTheListAndHandsItToTheEndpointAndTheNextStartReadsItBack)
{
    Store("ScanTargets", "10.20.0.0/22");
    OpenAndSettle();
    std::vector<wxString> shown;
    auto answer = [&](int id, const std::vector<wxString>& typed) {
        dialogs.SetDialogHandler([&, id, typed](wxDialog* dialog) {
            auto* targets = dynamic_cast<bxScanTargetsDialog*>(dialog);
            if (!targets)
                return int(wxID_CANCEL);
            shown.clear();
            for (unsigned row = 0; row < targets->GetList()->GetCount(); ++row)
                shown.push_back(targets->GetList()->GetString(row));
            for (const wxString& text : typed) {
                targets->GetTextField()->SetValue(text);
                wxCommandEvent add(wxEVT_BUTTON, bxScanTargetsDialog::ID_ADD);
                targets->GetAddButton()->GetEventHandler()->ProcessEvent(add);
            }
            return id;
        });
    };

    answer(wxID_CANCEL, {"10.30.1.5"});
    EXPECT_TRUE(Command(bxFirmwareUpdateFrame::ID_SCAN_TARGETS));
    EXPECT_EQ(shown, std::vector<wxString>{L"10.20.0.0/22 \u2014 1022 addresses"});
    EXPECT_EQ(Stored("ScanTargets"), "10.20.0.0/22");
    EXPECT_EQ(EndpointTargets(), std::vector<wxString>{"10.20.0.0/22"});

    answer(wxID_OK, {"10.30.1.5", "10.40.0.10-10.40.0.19"});
    Command(bxFirmwareUpdateFrame::ID_SCAN_TARGETS);
    const std::vector<wxString> all{"10.20.0.0/22", "10.30.1.5", "10.40.0.10-10.40.0.19"};
    EXPECT_EQ(Stored("ScanTargets"), "10.20.0.0/22;10.30.1.5;10.40.0.10-10.40.0.19");
    EXPECT_EQ(EndpointTargets(), all);
    // The next scan sweeps them.
    Endpoint().SetState(ST_IDLE);
    Command(bxFirmwareUpdateFrame::ID_SCAN);
    EXPECT_EQ(Endpoint().Discovery().GetSweepProgress().addresses, 1022u + 1 + 10);

    CloseFrame();
    OpenAndSettle();
    EXPECT_EQ(EndpointTargets(), all);
    EXPECT_TRUE(ui.Messages().empty());

    // An emptied list is stored empty: scans go back to the broadcasts.
    dialogs.SetDialogHandler([](wxDialog* dialog) {
        auto* targets = dynamic_cast<bxScanTargetsDialog*>(dialog);
        for (int row = 2; targets && row >= 0; --row) {
            targets->GetList()->SetSelection(row);
            wxCommandEvent remove(wxEVT_BUTTON, bxScanTargetsDialog::ID_REMOVE);
            targets->GetRemoveButton()->GetEventHandler()->ProcessEvent(remove);
        }
        return int(wxID_OK);
    });
    Command(bxFirmwareUpdateFrame::ID_SCAN_TARGETS);
    EXPECT_EQ(Stored("ScanTargets"), "");
    EXPECT_TRUE(Endpoint().Discovery().GetScanTargets().Empty());
}

// Stored before the window opens: the endpoint has them, and the pace,
// when the first scan starts, which sweeps them at once.
TEST_F(ScanTargetsFrameTest, TheStoredTargetsAndPaceAreTheFirstScans)
{
    // A number (a DWORD in the registry) or a text that reads as one.
    const struct {
        wxVariant pace;  // null: none stored
        int expected;
    } paces[] = {{wxVariant(), 2000}, {wxVariant(500L), 500}, {wxVariant("750"), 750},
                 {wxVariant(0L), 2000}, {wxVariant(-5L), 2000}, {wxVariant("fast"), 2000}};
    for (const auto& c : paces) {
        SCOPED_TRACE(c.pace.MakeString());
        Store("ScanTargets", " 10.20.0.0/22 ;10.30.1.5");
        {
            std::unique_ptr<wxConfigBase> settings = bxSettings::Open();
            if (c.pace.IsNull())
                settings->DeleteEntry("SweepPace");
            else if (c.pace.GetType() == "long")
                settings->Write("SweepPace", c.pace.GetLong());
            else
                settings->Write("SweepPace", c.pace.GetString());
            settings->Flush();
        }
        OpenAndSettle();
        EXPECT_EQ(Endpoint().Discovery().GetSweepPace(), c.expected);
        EXPECT_EQ(EndpointTargets(), (std::vector<wxString>{"10.20.0.0/22", "10.30.1.5"}));
        EXPECT_EQ(Endpoint().GetState(), ST_SCANNING);
        const bxDiscovery::SweepProgress sweep = Endpoint().Discovery().GetSweepProgress();
        EXPECT_TRUE(sweep.active);
        EXPECT_EQ(sweep.addresses, 1023u);
        EXPECT_TRUE(ui.Messages().empty());
        Tick();
        bool askedTarget = false;
        for (const nfutest::SentDatagram& sent : Sent(bxProtocol::OP_INFO_REQUEST))
            askedTarget = askedTarget || sent.host == "10.20.0.1";
        EXPECT_TRUE(askedTarget);
        CloseFrame();
    }
}

// Settings written by hand or by another version: what no longer reads is
// left out, the user is told once which and why, and the settings keep
// the rest.
TEST_F(ScanTargetsFrameTest, StoredEntriesThatNoLongerReadAreDroppedAndTheUserToldOnce)
{
    Store("ScanTargets", "10.20.0.0/22;10.300.0.1; ;10.0.0.0/15;10.30.1.5;10.40.0.0/16");
    OpenFrame();
    EXPECT_EQ(EndpointTargets(), (std::vector<wxString>{"10.20.0.0/22", "10.30.1.5"}));
    EXPECT_TRUE(ui.Messages().empty()) << "told once the window is up, not while it is built";
    wxTheApp->ProcessPendingEvents();

    bxScanTarget unused;
    wxString malformed, tooLarge;
    bxScanTargets::Parse("10.300.0.1", unused, malformed);
    bxScanTargets::Parse("10.0.0.0/15", unused, tooLarge);
    const std::vector<UserEvent> messages = ui.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const wxString expected = "These stored scan targets are no longer valid and were left out:\n\n" + malformed + "\n" +
                              tooLarge + "\n10.40.0.0/16 would make the list hold more than 65536 addresses.";
    EXPECT_EQ(messages[0].text.utf8_string(), expected.utf8_string());
    EXPECT_EQ(messages[0].caption, "Scan Targets");
    EXPECT_EQ(messages[0].style, wxOK | wxICON_WARNING);
    EXPECT_EQ(Stored("ScanTargets"), "10.20.0.0/22;10.30.1.5");

    CloseFrame();
    ui.Clear();
    OpenAndSettle();
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(EndpointTargets(), (std::vector<wxString>{"10.20.0.0/22", "10.30.1.5"}));
}

// The status line counts the sweep's round: the addresses asked of those
// to ask and how many answered, then the silent ones asked again.
TEST_F(ScanTargetsFrameTest, TheStatusLineFollowsTheSweep)
{
    const struct {
        const char* targets;
        const char* firstRound;   // with the addresses asked and those that answered
        const char* againFormat;  // with the addresses asked
    } cases[] = {
        {"10.20.3.10-10.20.3.19", "Scanning for devices: %d of 10 addresses asked, %d answered",
         "Scanning for devices: asking again the 9 silent addresses: %d asked, 1 answered"},
        {"10.20.3.10-10.20.3.11", "Scanning for devices: %d of 2 addresses asked, %d answered",
         "Scanning for devices: asking again the 1 silent address: %d asked, 1 answered"},
        {"10.20.3.10", "Scanning for devices: %d of 1 address asked, %d answered", nullptr},
    };
    {
        std::unique_ptr<wxConfigBase> settings = bxSettings::Open();
        settings->Write("SweepPace", 20L);  // two addresses a tick
        settings->Flush();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.targets);
        Store("ScanTargets", c.targets);
        OpenAndSettle();
        const bxDiscovery& discovery = Endpoint().Discovery();
        Idle();
        EXPECT_EQ(StatusText(0), wxString::Format(c.firstRound, 0, 0));

        Tick();
        AddDevice(Ip(10, 20, 3, 10));  // its answer
        const int asked = int(discovery.GetSweepProgress().asked);
        EXPECT_GT(asked, 0);
        Idle();
        EXPECT_EQ(StatusText(0), wxString::Format(c.firstRound, asked, 1));
        if (c.againFormat) {
            ASSERT_TRUE(TickUntil([&] { return discovery.GetSweepProgress().round == 2; }));
            Idle();
            EXPECT_EQ(StatusText(0), wxString::Format(c.againFormat, int(discovery.GetSweepProgress().asked)));
        }
        ASSERT_TRUE(TickUntil([&] { return Endpoint().GetState() == ST_IDLE; }));
        Idle();
        EXPECT_EQ(StatusText(0), "Select one or more devices to update");
        CloseFrame();
    }
}

// A device behind a router lies outside the computer's subnets; found
// through a target it is reached through the router, so the update does
// not warn of it. Its row keeps the warning triangle.
TEST_F(ScanTargetsFrameTest, NoUnreachableWarningForDevicesFoundThroughATarget)
{
    Store("ScanTargets", "10.20.3.0/24");
    OpenAndSettle();
    Endpoint().SetState(ST_IDLE);
    bxUpdateDevice* behindRouter = AddDevice(Ip(10, 20, 3, 15), DeviceInfo(), true);
    ASSERT_TRUE(behindRouter->IsFoundThroughTarget());
    const int ipColumn = 2;
    EXPECT_EQ(CellImage(behindRouter, ipColumn), bxUpdateDevice::IMAGE_WARNING);

    Command(bxFirmwareUpdateFrame::ID_FLASH);
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].kind, UserEvent::OPEN_FILE) << ui.events[0].text;
    EXPECT_EQ(CellImage(behindRouter, ipColumn), bxUpdateDevice::IMAGE_WARNING);

    // Beside a device outside every subnet and every target: the warning.
    ui.Clear();
    AddDevice(Ip(10, 99, 0, 5), DeviceInfo(), true);
    Command(bxFirmwareUpdateFrame::ID_FLASH);
    ASSERT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(ui.events[0].text, "One or more devices probably cannot be updated. Please check the IP settings");
    EXPECT_EQ(ui.events[1].kind, UserEvent::OPEN_FILE);
}

}  // namespace
