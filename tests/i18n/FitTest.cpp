// German texts are longer than English ones: every label of the dialogs
// with fixed sizes gets the room it needs, in German as in English.
#include "Fit.h"
#include "German.h"

#include "../app/FrameFixture.h"

#include "Network/NICSelectionDialog.h"
#include "app/IPSettingsDialog.h"
#include "app/MacAndSerialDialog.h"
#include "app/RunResultsDialog.h"
#include "app/ScanTargetsDialog.h"
#include "support/TempHome.h"

#include "common/endpoint/UserInterface.h"

#include <wx/config.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/statusbr.h>

#include <functional>
#include <memory>

namespace {

using i18ntest::De;
using i18ntest::FindOverflows;

// Each dialog is checked in English too: a test that holds in English but
// not in German is about the translation.
const char* const kLanguages[] = {"de_DE.UTF-8", "C"};

template <typename Dialog>
void ExpectFits(const std::function<Dialog*()>& make, bool allControls)
{
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        i18ntest::LanguageScope scope(i18ntest::Environment{{"LANG", language}});
        ASSERT_TRUE(scope.Loaded()) << "no catalogue";
        testing::internal::CaptureStdout();
        std::unique_ptr<Dialog, void (*)(Dialog*)> dialog(make(), [](Dialog* d) { d->Destroy(); });
        testing::internal::GetCapturedStdout();
        for (const i18ntest::Overflow& overflow : FindOverflows(dialog.get(), allControls))
            ADD_FAILURE() << overflow;
    }
}

TEST(FitTest, TheLabelsOfSetIPFitTheirHundredPixels)
{
    ExpectFits<bxIPSettingsDialog>(
        [] { return new bxIPSettingsDialog(nullptr, wxID_ANY, 0xC0A80114, 0xFFFFFF00, 0xC0A80101, _("Set IP")); },
        false);
}

// 400 x 200 whatever it shows: the device's name, the generic entries, or a
// serial out of range.
TEST(FitTest, TheMacAndSerialDialogHoldsEverythingInItsFixedSize)
{
    nfutest::TempHome home;
    const wxString path = home.Path() + "/macaddress.txt";
    wxFFile(path, "wb").Write(wxString("macitem = \"Generic Controller\", 500000, 1, 100, 0\n"
                                       "macitem = \"Dimmer Rack 12 Channels\", 2A0000, 1, 500, 12\n"
                                       "macitem = \"\", 330000, 1, 100, 9\n"));
    wxConfig("Torvane_Firmware_Update_Settings", wxEmptyString, wxEmptyString, wxEmptyString,
             wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE)
        .Write("MAC_File", path);
    const struct {
        uint16_t platform;
        uint32_t serial;
    } cases[] = {{12, 7}, {12, 65535}, {9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        ExpectFits<bxMacAndSerialDialog>(
            [&c] {
                return new bxMacAndSerialDialog(nullptr, wxID_ANY, c.platform, uint16_t(c.serial),
                                                _("Set MAC Address and Serial"));
            },
            true);
    }
}

// Sized to its content: the list, its buttons (Add wide enough for
// Replace), the check line with the parser's longest reasons, the total
// and the note.
TEST(FitTest, TheScanTargetsDialogShowsItsTextsWhole)
{
    bxScanTargets targets;
    wxString error;
    ASSERT_TRUE(targets.Assign({"10.20.0.0/22", "172.16.100.1-172.16.100.254", "192.168.77.255"}, error)) << error;
    const struct {
        const char* typed;
        bool edit;  // the first target edited: Add reads Replace
    } cases[] = {{"", false},
                 {"10.40.0.0/24", false},
                 {"255.255.255.250-255.255.255.255", false},
                 {"10.0.0.0/15", false},
                 {"10.20.0.0/21", true},
                 {"not an address, nor a range, nor a block of addresses 10.20.30", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ExpectFits<bxScanTargetsDialog>(
            [&] {
                auto* dialog = new bxScanTargetsDialog(nullptr, targets, bxScanTargets::DEFAULT_PACE);
                if (c.edit) {
                    dialog->GetList()->SetSelection(0);
                    wxCommandEvent edit(wxEVT_BUTTON, bxScanTargetsDialog::ID_EDIT);
                    dialog->GetEditButton()->GetEventHandler()->ProcessEvent(edit);
                }
                dialog->GetTextField()->SetValue(c.typed);
                return dialog;
            },
            true);
    }
}

// The results of 64 devices with the longest names the protocol allows and
// long messages: the dialog stays within the screen (the list scrolls) and
// its counts and buttons read whole.
TEST(FitTest, TheResultsOfSixtyFourDevicesFitTheScreen)
{
    std::vector<bxUpdateRecord> records(64);
    for (size_t n = 0; n < records.size(); ++n) {
        bxUpdateRecord& record = records[n];
        record.name = wxString::Format("Moving Head %05u", unsigned(n));  // 17 characters
        record.addressText = wxString::Format("10.77.0.%u", unsigned(10 + n));
        record.serialText = wxString::Format("%u", unsigned(1000 + n));
        record.firmwareBefore = "1.4.2";
        record.outcome = n % 4 == 3 ? bxUpdateOutcome::Failed : bxUpdateOutcome::Updated;
        if (record.outcome == bxUpdateOutcome::Failed)
            record.message = _("unable to connect to device");
        else
            record.firmwareAfter = "1.5.0";
        record.seconds = 95.5;
    }
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        i18ntest::LanguageScope scope(i18ntest::Environment{{"LANG", language}});
        ASSERT_TRUE(scope.Loaded()) << "no catalogue";
        std::unique_ptr<bxRunResultsDialog, void (*)(bxRunResultsDialog*)> dialog(
            new bxRunResultsDialog(nullptr, records), [](bxRunResultsDialog* d) { d->Destroy(); });
        const wxRect screen = wxDisplay(0u).GetClientArea();
        EXPECT_LE(dialog->GetSize().x, screen.width);
        EXPECT_LE(dialog->GetSize().y, screen.height);
        EXPECT_EQ(dialog->GetList()->GetItemCount(), 64);
        for (const i18ntest::Overflow& overflow : FindOverflows(dialog.get(), true))
            if (overflow.what != "wxListView")  // scrolls
                ADD_FAILURE() << overflow;
    }
}

// Long adapter descriptions, as Windows gives them.
class InterfaceDialogFitTest : public frametest::FrameTest {};

TEST_F(InterfaceDialogFitTest, TheInterfaceDialogHoldsItsChoicesAndItsNotice)
{
    SetAdapters({{"Intel(R) Ethernet Connection I219-LM", "192.168.100.100", "255.255.255.0"},
                 {"Realtek PCIe GbE Family Controller #2", "10.77.100.100", "255.255.0.0"}});
    ExpectFits<bxNICSelectionDialog>([] { return new bxNICSelectionDialog(nullptr, _("Select Network Interface")); },
                                     true);
    SetAdapters({});
    ExpectFits<bxNICSelectionDialog>([] { return new bxNICSelectionDialog(nullptr, _("Select Network Interface")); },
                                     true);
}

// The firmware file dialog, opened for real (its extra control is made as it
// opens), is looked at once it is up and then cancelled.
class FirmwareDialogLook : public wxModalDialogHook {
public:
    FirmwareDialogLook()
    {
        Register();
        m_Timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
    }
    ~FirmwareDialogLook() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        m_Dialog = dynamic_cast<wxFileDialog*>(dialog);
        if (!m_Dialog)
            return wxID_CANCEL;
        m_Timer.StartOnce(300);
        return wxID_NONE;  // shown
    }
    void Exit(wxDialog*) override {}

    std::vector<wxString> labels;
    std::vector<i18ntest::Overflow> overflows;

private:
    void Look()
    {
        if (wxWindow* extra = m_Dialog->GetExtraControl()) {
            for (wxWindow* child : i18ntest::Descendants(extra))
                if (auto* label = dynamic_cast<wxStaticText*>(child))
                    labels.push_back(label->GetLabel());
            overflows = FindOverflows(extra, true);
        }
        m_Dialog->EndModal(wxID_CANCEL);
    }

    wxFileDialog* m_Dialog = nullptr;
    wxTimer m_Timer;
};

// The count and the expected firmware beside the file choice show their
// labels and fields whole.
TEST(FitTest, TheFirmwareDialogShowsTheDeviceCountAndTheExpectedFirmwareWhole)
{
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        i18ntest::LanguageScope scope(i18ntest::Environment{{"LANG", language}});
        FirmwareDialogLook look;
        int parallel = 12;
        wxString expected = "2.10.4-rc1";
        bxGetUserInterface().ChooseFirmwareFile(nullptr, _("Select new Firmware"), wxString(), "Firmware (*dfu)|*dfu",
                                                wxFD_OPEN, "filedlg", parallel, expected);
        EXPECT_EQ(look.labels,
                  language[0] == 'd'
                      ? (std::vector<wxString>{De("Gleichzeitig aktualisierte Geräte"), De("Firmware nach dem Update")})
                      : (std::vector<wxString>{"Devices updated at once", "Firmware after the update"}));
        for (const i18ntest::Overflow& overflow : look.overflows)
            ADD_FAILURE() << overflow;
    }
}

// The right field of the status line keeps its 140 pixels for every count
// whose English text fits; only counts that make the English text grow it
// may make the German one grow it.
class StatusLineFitTest : public frametest::FrameTest {};

TEST_F(StatusLineFitTest, TheDeviceCountFitsItsFieldWhereverTheEnglishOneDoes)
{
    OpenFrame();
    wxStatusBar* statusLine = frame->GetStatusBar();
    auto needed = [statusLine](const char* language, int count) {
        i18ntest::LanguageScope scope(i18ntest::Environment{{"LANG", language}});
        return statusLine->GetTextExtent(wxString::Format(_("Devices Found: %d"), count)).x +
               bxFirmwareUpdateFrame::COUNT_FIELD_MARGIN;
    };
    bool someFit = false;
    for (int count : {0, 9, 42, 99, 999, 9999}) {
        const int english = needed("C", count);
        const int german = needed("de_DE.UTF-8", count);
        if (english > bxFirmwareUpdateFrame::COUNT_FIELD_WIDTH)
            continue;
        someFit = true;
        EXPECT_LE(german, bxFirmwareUpdateFrame::COUNT_FIELD_WIDTH)
            << count << " devices: German needs " << german << " px, English " << english;
    }
    EXPECT_TRUE(someFit) << "the field is too narrow even in English";
    CloseFrame();

    i18ntest::German german;
    OpenFrame();
    Idle();
    EXPECT_EQ(StatusText(1), De("Geräte: 0"));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusWidth(1), bxFirmwareUpdateFrame::COUNT_FIELD_WIDTH);
}

}  // namespace
