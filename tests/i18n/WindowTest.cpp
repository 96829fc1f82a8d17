// The main window as a German user meets it: toolbar, device list, status
// line, every message box of its commands, the device dialogs and the file
// dialogs they ask for. The texts are German, so a catalogue that is not
// found fails these tests; the few texts that stay English by design stay
// English. Filters written with the English column titles keep working.
#include "German.h"
#include "NfuVersion.h"
#include "Fit.h"

#include "../app/FrameFixture.h"
#include "../app/NoDeviceCases.h"

#include "Lists/BaseListPropertyGrid.h"
#include "Lists/FilterComboCtrl.h"
#include "Network/NICSelectionDialog.h"
#include "app/DeviceList.h"
#include "app/IPSettingsDialog.h"
#include "app/MacAndSerialDialog.h"
#include "app/ScanTargetsDialog.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/support/Settings.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/listbox.h>
#include <wx/ffile.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <functional>
#include <memory>

namespace {

using namespace frametest;
using i18ntest::De;

// The german member is constructed after the FrameTest base and before the test body, so each test
// opens its window in the body, through OpenIdle or OpenFrame. At the end the member goes first,
// which restores the environment before the base is destroyed.
class GermanWindowTest : public FrameTest {
protected:
    // The window after its first scan, with the adapter 192.168.1.10/24.
    void OpenIdle()
    {
        OpenFrame();
        // An opened window is already searching, as the status line in ScanTargetsAreGerman shows.
        // Setting the state to idle ends that, so commands and status hints start from rest.
        Endpoint().SetState(ST_IDLE);
    }

    // The one message box of the last command, as text and caption.
    void ExpectOneMessage(const wxString& text, const wxString& caption)
    {
        const std::vector<UserEvent> messages = ui.Messages();
        // Guards the index below. A failure leaves only this helper, not the calling test.
        // Messages add up until ui.Clear(), so a test with several commands clears between them.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, text);
        EXPECT_EQ(messages[0].caption, caption);
    }

    // Before the fixture's window: the window is built in German.
    i18ntest::German german;
};

// Takes one window through its states, from an empty list over a listed and a selected device to
// scanning and writing, and compares the status line at each stop.
TEST_F(GermanWindowTest, ToolbarListAndStatusLineAreGermanAndTheTitleIsNot)
{
    // Stops here when the catalogue is missing, since the German comparisons below would then all
    // fail for that one reason.
    ASSERT_TRUE(german.Loaded());
    OpenIdle();
    EXPECT_EQ(frame->GetTitle(), "Network Firmware Update " NFU_VERSION);

    const struct {
        int id;
        const char* label;
        const char* help;
    } tools[] = {
        {bxFirmwareUpdateFrame::ID_SCAN, "Suchen", "Nach Geräten suchen (F5)"},
        {bxFirmwareUpdateFrame::ID_IDENTIFY, "Identifizieren", "Ausgewählte Geräte identifizieren (Strg+I)"},
        {bxFirmwareUpdateFrame::ID_FLASH, "Aktualisieren", "Firmware aufspielen (Strg+Umschalt+U)"},
        {bxFirmwareUpdateFrame::ID_STOP, "Anhalten", "Kein weiteres Gerät beginnen (Strg+Umschalt+X)"},
        {bxFirmwareUpdateFrame::ID_SET_IP, "IP setzen", "IP-Adresse setzen (Strg+P)"},
        {bxFirmwareUpdateFrame::ID_EXIT, "Beenden", "Programm beenden (Strg+Q)"},
        {bxFirmwareUpdateFrame::ID_SCAN_TARGETS, "Suchziele",
         "Suchziele: Adressen hinter einem Router, die jede Suche fragt"},
        {bxFirmwareUpdateFrame::ID_SELECT_INTERFACE, "Schnittstelle wählen",
         "Die Netzwerkschnittstelle wählen, über die die Geräte erreichbar sind (Strg+N)"},
    };
    wxToolBar* toolBar = frame->GetToolBar();
    ASSERT_NE(toolBar, nullptr);
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.label);
        const wxToolBarToolBase* found = toolBar->FindById(tool.id);
        ASSERT_NE(found, nullptr);
        // The table holds UTF-8 bytes, and wxString would read a plain char pointer in the current
        // locale's encoding. Texts with umlauts or German quotes therefore go through De(), while
        // plain ASCII ones can be compared directly.
        EXPECT_EQ(found->GetLabel(), De(tool.label));
        EXPECT_EQ(found->GetShortHelp(), De(tool.help));
    }
    // Every tool shows: none goes into the toolbar's overflow menu.
    EXPECT_GE(frame->GetClientSize().x, toolBar->GetBestSize().x);

    bxDeviceList* list = frame->GetDeviceList();
    EXPECT_EQ(list->GetName(), De("Geräte"));
    const wxArrayString titles = list->GetShownTitles();
    ASSERT_EQ(titles.size(), 5u);
    EXPECT_EQ(titles[0], "Name");
    EXPECT_EQ(titles[1], "Firmware");
    EXPECT_EQ(titles[2], "IP-Adresse");
    EXPECT_EQ(titles[3], "Seriennummer");
    EXPECT_EQ(titles[4], "Aktualisierung");
    // The pointer owns the menu and deletes it when the test ends.
    std::unique_ptr<wxMenu> menu(list->CreateContextMenu());
    // GetItemLabelText leaves out mnemonics and accelerators, so a changed shortcut does not break
    // these comparisons.
    EXPECT_EQ(menu->FindItem(bxFilterList::ID_MENU_REMOVE)->GetItemLabelText(), "Entfernen");
    EXPECT_EQ(menu->FindItem(bxFirmwareUpdateFrame::ID_SCREENSHOT)->GetItemLabelText(), "Bildschirmfoto...");
    EXPECT_EQ(menu->FindItem(bxFirmwareUpdateFrame::ID_MAC_SERIAL)->GetItemLabelText(),
              "MAC-Adresse und Seriennummer setzen...");
    EXPECT_EQ(list->GetFilterField()->GetRefreshButton()->GetLabel(), "Neu anwenden");

    // The status line is read only after Idle(), here and after each change of state below.
    Idle();
    EXPECT_EQ(StatusText(0), De("Klicken Sie auf „Suchen“, um Geräte zu finden"));
    EXPECT_EQ(StatusText(1), De("Geräte: 0"));
    bxUpdateDevice* device = AddDevice(Ip(192, 168, 1, 50));
    // Every column finds its property under the translated label.
    const long row = list->GetListCtrl()->FindRow(device);
    // The cells follow the title order checked above. AddDevice got only an address, so the name
    // Dimmer, firmware 1.0 and serial 100 are the fixture's defaults; later tests count on that
    // serial too.
    EXPECT_EQ(list->GetListCtrl()->GetItemText(row, 0), "Dimmer");
    EXPECT_EQ(list->GetListCtrl()->GetItemText(row, 1), "1.0");
    EXPECT_EQ(list->GetListCtrl()->GetItemText(row, 2), "192.168.1.50");
    EXPECT_EQ(list->GetListCtrl()->GetItemText(row, 3), "100");
    Idle();
    EXPECT_EQ(StatusText(0), De("Wählen Sie ein oder mehrere Geräte zum Aktualisieren"));
    EXPECT_EQ(StatusText(1), De("Geräte: 1"));
    device->SetSelected(true, true);
    Idle();
    EXPECT_EQ(StatusText(0), De("Klicken Sie auf „Aktualisieren“"));
    Endpoint().SetState(ST_SCANNING);
    Idle();
    EXPECT_EQ(StatusText(0), De("Suche nach Geräten"));
    // The percentage written is shown as it always was.
    Endpoint().SetState(ST_WRITING);
    Idle();
    // Only the start is compared, because the percentage follows it.
    EXPECT_TRUE(StatusText(0).StartsWith("Writing ")) << StatusText(0);
    Endpoint().SetState(ST_IDLE);
}

TEST_F(GermanWindowTest, CommandsWithoutSelectedDeviceSayItInGermanButMacAndSerialInEnglish)
{
    OpenIdle();
    AddDevice(Ip(192, 168, 1, 50));  // listed, not selected
    for (const NoDeviceCase& c : kNoDeviceCases) {
        SCOPED_TRACE(c.command);
        // All the cases share one window, so the record is emptied before each command; otherwise
        // the second case would already find two messages.
        ui.Clear();
        Command(c.command);
        ExpectOneMessage(De(c.germanText), De(c.germanCaption));
    }
}

TEST_F(GermanWindowTest, ScanUpdateAndSetIPAskAndWarnInGerman)
{
    OpenIdle();
    // The third argument selects the device, unlike in the test before, so the commands have
    // something to work on.
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    Command(bxFirmwareUpdateFrame::ID_SCAN);
    ExpectOneMessage(De("Geräteliste leeren?"), De("Bestätigen"));
    // Whatever the scan command did to the state, the update below starts from idle.
    Endpoint().SetState(ST_IDLE);

    // An unreachable device: the warning, then the firmware file dialog.
    ui.Clear();
    DeviceInfo unreachable;
    unreachable.serial = 101;
    AddDevice(Ip(10, 1, 1, 1), unreachable, true);
    Command(bxFirmwareUpdateFrame::ID_FLASH);
    // The events are kept in order, so this also checks that the warning comes before the file
    // dialog.
    ASSERT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(ui.events[0].text, De("Ein oder mehrere Geräte können wahrscheinlich nicht aktualisiert werden. Bitte "
                                    "prüfen Sie die IP-Einstellungen"));
    EXPECT_EQ(ui.events[0].caption, "Warnung");
    EXPECT_EQ(ui.events[1].kind, UserEvent::OPEN_FILE);
    EXPECT_EQ(ui.events[1].text, De("Neue Firmware wählen"));

    // Set IP: the dialog in German, and a static address that does not read.
    ui.Clear();
    wxString title;
    std::vector<wxString> labels;
    // The handler stands in for the user and its return value is the dialog's result. It only
    // copies texts into locals that outlive the command; the checks come afterwards, as ASSERT
    // macros need a function returning void.
    dialogs.SetDialogHandler([&](wxDialog* dialog) {
        auto* ipDialog = dynamic_cast<bxIPSettingsDialog*>(dialog);
        if (!ipDialog)
            return int(wxID_CANCEL);
        title = ipDialog->GetTitle();
        wxRadioBox* mode = ipDialog->GetModeBox();
        // The mode box comes first, then the static texts in the order Descendants gives them; the
        // expected list below relies on that order.
        labels = {mode->GetLabel(), mode->GetString(0), mode->GetString(1)};
        for (wxWindow* child : i18ntest::Descendants(ipDialog))
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                labels.push_back(text->GetLabel());
        mode->SetSelection(bxIPSettingsDialog::MODE_STATIC);
        // Three numbers instead of four do not make an address. Static mode is set first, and OK
        // then has to lead to the message instead of a change.
        ipDialog->GetAddressField()->ChangeValue("192.168.1");
        return int(wxID_OK);
    });
    Command(bxFirmwareUpdateFrame::ID_SET_IP);
    EXPECT_EQ(title, "IP setzen");
    EXPECT_EQ(labels, (std::vector<wxString>{"IP-Modus", "Dynamisch", "Statisch", "IP-Adresse", "Netzmaske",
                                             "Gateway"}));
    ExpectOneMessage(De("Ungültige Adresse"), "Warnung");
}

TEST_F(GermanWindowTest, MacAndSerialAsksForItsFileAndShowsItsDialogInGerman)
{
    OpenIdle();
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    wxString title;
    std::vector<wxString> texts;
    dialogs.SetDialogHandler([&](wxDialog* dialog) {
        if (!dynamic_cast<bxMacAndSerialDialog*>(dialog))
            return int(wxID_CANCEL);
        title = dialog->GetTitle();
        for (wxWindow* child : i18ntest::Descendants(dialog))
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                texts.push_back(text->GetLabel());
        return int(wxID_CANCEL);
    });

    // No file known and none chosen: the file dialog, then the box.
    Command(bxFirmwareUpdateFrame::ID_MAC_SERIAL);
    ASSERT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(ui.events[0].kind, UserEvent::OPEN_FILE);
    EXPECT_EQ(ui.events[0].text, De("Eine Datei macaddress.txt wählen"));
    // The text ends after the colon and the blank because no path was chosen.
    EXPECT_EQ(ui.events[1].text, De("Die MAC-Adressdatei kann nicht geöffnet werden: "));
    EXPECT_EQ(ui.events[1].caption, "Meldung");
    // The dialog was shown even though no address file could be opened.
    EXPECT_EQ(title, "MAC-Adresse und Seriennummer setzen");

    // The recorder's Cancel leaves the dialog's result at OK, so the first
    // assignment went out: its answer is awaited for 30 seconds.
    Endpoint().Ticks(301);

    // A file whose range does not hold the serial.
    const wxString path = home.Path() + "/macaddress.txt";
    // The device has the default serial 100, outside 500 to 600. The temporary file object closes
    // at the end of the statement, so the content is on disk before the command reads it.
    wxFFile(path, "wb").Write(wxString("macitem = \"Controller\", 2A0000, 500, 600, 12\n"));
    ui.Clear();
    // Supplies the answer to the next file dialog; without an entry, as in the first run, nothing
    // is chosen.
    ui.files = {path};
    // The handler is still installed and appends, so texts of the first run would spoil the count
    // of four.
    texts.clear();
    Command(bxFirmwareUpdateFrame::ID_MAC_SERIAL);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], De("Gerät: Seriennummer außerhalb des Bereichs!"));
    EXPECT_EQ(texts[1], "Seriennr.:");
    EXPECT_TRUE(texts[2].StartsWith("MAC-Adresse: ")) << texts[2];
    EXPECT_EQ(texts[3], "Seriennr.: 1");
}

// The dialog, the stored entries that no longer read, and the sweep in the
// status line, with the German plural forms.
TEST_F(GermanWindowTest, ScanTargetsAreGerman)
{
    {
        // Written and flushed before the window opens, since the window reads the stored targets
        // while it starts.
        std::unique_ptr<wxConfigBase> settings = bxSettings::Open();
        // The /22 has 1024 addresses, less network and broadcast 1022. The second entry runs from
        // .1 back to .0 and is dropped, and the third adds one address, which gives the 1023
        // expected below.
        settings->Write("ScanTargets", "10.20.0.0/22;10.20.9.1-10.20.9.0;10.30.1.5");
        settings->Flush();
    }
    OpenFrame();
    // Runs the events queued while the window opened, so that a message posted from there has
    // appeared before the check.
    wxTheApp->ProcessPendingEvents();
    ExpectOneMessage(De("Diese gespeicherten Suchziele sind nicht mehr gültig und wurden weggelassen:\n\n"
                        "Der Bereich 10.20.9.1-10.20.9.0 läuft rückwärts."),
                     "Suchziele");
    Idle();
    EXPECT_EQ(StatusText(0), De("Suche nach Geräten: 0 von 1023 Adressen gefragt, 0 geantwortet"));
    // GetItemLabel would include a mnemonic or an accelerator, so this also shows that the entry
    // has neither.
    EXPECT_EQ(frame->GetMenuBar()->FindItem(bxFirmwareUpdateFrame::ID_SCAN_TARGETS)->GetItemLabel(), "Suchziele...");

    std::vector<wxString> lines;
    wxString title, total, check, add;
    dialogs.SetDialogHandler([&](wxDialog* dialog) {
        auto* targets = dynamic_cast<bxScanTargetsDialog*>(dialog);
        if (!targets)
            return int(wxID_CANCEL);
        title = targets->GetTitle();
        for (unsigned row = 0; row < targets->GetList()->GetCount(); ++row)
            lines.push_back(targets->GetList()->GetString(row));
        // Read before the new text is typed, so the total covers the stored targets alone.
        total = targets->GetTotalText();
        // SetValue sends a text event, which ChangeValue would not; the check text read next
        // depends on the new entry.
        targets->GetTextField()->SetValue("10.40.0.0/24");
        check = targets->GetCheckText();
        add = targets->GetAddButton()->GetLabel();
        return int(wxID_CANCEL);
    });
    Command(bxFirmwareUpdateFrame::ID_SCAN_TARGETS);
    EXPECT_EQ(title, "Suchziele");
    // The two rows cover the plural and the singular form. Wide literals carry the dash without
    // depending on the locale's encoding.
    EXPECT_EQ(lines, (std::vector<wxString>{L"10.20.0.0/22 \u2014 1022 Adressen", L"10.30.1.5 \u2014 1 Adresse"}));
    EXPECT_EQ(total, De("1023 Adressen insgesamt, von höchstens 65536."));
    // A /24 has 256 addresses, less network and broadcast 254.
    EXPECT_EQ(check, "10.40.0.0/24 umfasst 254 Adressen.");
    EXPECT_EQ(add, De("Hinzufügen"));
}

TEST_F(GermanWindowTest, TheInterfaceDialogIsGerman)
{
    // The adapters are set before the window opens, and their order is the order of the choices,
    // so index 1 below is eth1.
    SetAdapters({{"eth0", "192.168.1.10", "255.255.255.0"}, {"eth1", "10.77.0.1", "255.255.255.0"}});
    OpenFrame();
    bxNICSelectionDialog& dialog = frame->GetInterfaceDialog();
    EXPECT_EQ(dialog.GetTitle(), De("Netzwerkschnittstelle wählen"));
    ASSERT_NE(dialog.GetChoiceBox(), nullptr);
    EXPECT_EQ(dialog.GetChoiceBox()->GetLabel(), "Netzwerkschnittstellen");
    EXPECT_EQ(dialog.GetChoiceBox()->GetString(1), "eth1 (IP: 10.77.0.1, Broadcast-Adresse: 10.77.0.255)");
    // This text exists even with two adapters listed; the test reads its label, not whether it
    // shows.
    EXPECT_EQ(dialog.GetNoAdapterText()->GetLabel(), "Keine Netzwerkadapter angeschlossen.");
    dialog.Hide();
}

// The filter names columns by their German titles and, for filters written
// down before, by the English ones; a name that is neither matches nothing.
TEST_F(GermanWindowTest, TheFilterAcceptsGermanAndEnglishColumnTitles)
{
    OpenIdle();
    // Both devices keep the default serial 100 and differ in name and address, so a serial filter
    // takes both or neither.
    bxUpdateDevice* lab = AddDevice(Ip(10, 77, 0, 5), DeviceInfo{"Lab"});
    bxUpdateDevice* office = AddDevice(Ip(192, 168, 1, 50), DeviceInfo{"Office"});
    bxFilterComboCtrl* field = frame->GetDeviceList()->GetFilterField();
    const struct {
        const char* filter;
        bool lab, office;
    } cases[] = {
        {"ip address=10.77", true, false},
        {"IP-Adresse=10.77", true, false},
        {"ip-adresse=192.168", false, true},
        {"Serial Nr==100", true, true},
        {"Seriennummer==100", true, true},
        {"seriennummer==101", false, false},
        {"name=lab", true, false},
        {"Adresse=10.77", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // ChangeValue sends no text event, so it is the button event below that applies the
        // filter.
        field->GetTextField()->ChangeValue(De(c.filter));
        field->GetTextField()->SetInsertionPointEnd();
        wxCommandEvent refresh(wxEVT_BUTTON, bxFilterComboCtrl::ID_REFRESH_BUTTON);
        // ProcessEvent runs the handler before it returns, so the next lines already see the new
        // filter.
        field->GetRefreshButton()->GetEventHandler()->ProcessEvent(refresh);
        EXPECT_EQ(frame->GetDeviceList()->PassesFilter(lab), c.lab);
        EXPECT_EQ(frame->GetDeviceList()->PassesFilter(office), c.office);
    }
}

}  // namespace
