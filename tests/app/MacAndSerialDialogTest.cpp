// The MAC address and serial dialog: the file it reads and remembers, what
// it proposes, how the serial control and the generic entries change the
// MAC address, and when OK may be pressed.
#include "DialogUserInterface.h"
#include "app/MacAndSerialDialog.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <functional>
#include <string>

namespace {

// Runs the MAC address and serial dialog on a macaddress.txt in a temporary home, while ui stands
// in for the file and message dialogs. A row holds a name, a hexadecimal base, the first and last
// serial, and a platform number, which is 0 for the generic entries. Tests first set up the
// remembered path or queue a file, because the dialog looks for its file while Make constructs it.
// ChangeSerial and ChooseGeneric then act as the user, and the labels, the OK button and GetResult
// show the outcome.
const std::string kFile =
    "// test devices\n"
    "macitem = \"Generic One\", 500000, 1, 100, 0\n"
    "macitem = \"Controller\", 2A0000, 1, 500, 12\n"
    "macitem = \"Node\", 100000, 0, 0, 7\n"
    "macitem = \"Generic Two\", 600000, 10, 20, 0\n"
    "macitem = \"\", 330000, 1, 100, 9\n";

// The first static text whose label starts with the prefix, or null.
wxStaticText* FindText(wxWindow* window, const wxString& prefix)
{
    // The search goes depth first: a child's own subtree comes before its next sibling, so the
    // first match in that order wins when labels share a prefix.
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            if (text->GetLabel().StartsWith(prefix))
                return text;
        if (wxStaticText* found = FindText(child, prefix))
            return found;
    }
    return nullptr;
}

class MacAndSerialDialogTest : public testing::Test {
protected:
    MacAndSerialDialogTest()
    {
        filePath = home.Path() + "/macaddress.txt";
        Write(kFile);
    }
    ~MacAndSerialDialogTest() override
    {
        if (dialog)
            dialog->Destroy();
    }

    void Write(const std::string& content)
    {
        // Mode "wb" replaces earlier content and keeps line ends as given. The file closes when
        // this method returns, so the dialog can read the complete text afterwards.
        wxFFile file(filePath, "wb");
        file.Write(content.data(), content.size());
    }

    // The settings as the program keeps them between runs.
    wxConfig Settings()
    {
        return wxConfig("Torvane_Firmware_Update_Settings", wxEmptyString, wxEmptyString, wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    }
    void Remember(const wxString& path)
    {
        // The local object writes its changes out when it is destroyed at the end of this method,
        // so a dialog made next finds the path in the stored settings.
        wxConfig settings = Settings();
        settings.Write("MAC_File", path);
    }
    // The default tells a missing entry from one that holds an empty path.
    wxString Remembered() { return Settings().Read("MAC_File", "(none)"); }

    bxMacAndSerialDialog* Make(uint16_t platform, uint16_t serial = 5)
    {
        // The output is captured and dropped to keep the test log readable. GoogleTest allows one
        // stdout capture at a time, so each must end before the next begins.
        testing::internal::CaptureStdout();
        dialog = new bxMacAndSerialDialog(nullptr, -1, platform, serial, "Set MAC Address and Serial");
        testing::internal::GetCapturedStdout();
        return dialog;
    }

    wxString Label(const wxString& prefix)
    {
        wxStaticText* text = FindText(dialog, prefix);
        // A missing label becomes a text, so a comparison fails readably instead of reading
        // through null. One test also expects this text, to show that the device label is absent.
        return text ? text->GetLabel() : wxString("(missing)");
    }
    bool OkEnabled() { return dialog->FindWindow(wxID_OK)->IsEnabled(); }
    wxSpinCtrl* Spin() { return dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(6000)); }
    // Null when there is no such control, which tests use to check that no choice is offered.
    wxChoice* Choice() { return dynamic_cast<wxChoice*>(dialog->FindWindow(6001)); }

    // SetValue sends no spin event, so one is built with the same number as its position and
    // processed at once.
    void ChangeSerial(int serial)
    {
        Spin()->SetValue(serial);
        wxSpinEvent event(wxEVT_SPINCTRL, 6000);
        event.SetPosition(serial);
        event.SetEventObject(Spin());
        testing::internal::CaptureStdout();
        Spin()->GetEventHandler()->ProcessEvent(event);
        testing::internal::GetCapturedStdout();
    }

    // Needs an existing choice and an index below its count. SetSelection sends no event either,
    // so the handler is reached through the one built here.
    void ChooseGeneric(int index)
    {
        Choice()->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, 6001);
        event.SetInt(index);
        event.SetEventObject(Choice());
        Choice()->GetEventHandler()->ProcessEvent(event);
    }

    // Declared first, so the temporary home is set up before the other members and outlives them.
    nfutest::TempHome home;
    dialogtest::DialogUserInterface ui;
    wxString filePath;
    bxMacAndSerialDialog* dialog = nullptr;
};

TEST_F(MacAndSerialDialogTest, ProposesTheNextSerialWithItsMacAddress)
{
    Remember(filePath);
    Make(12, 5);
    EXPECT_TRUE(ui.asked.empty()) << "the remembered file exists: no file dialog";
    // 5100 is wxID_OK. The result has this value from the start, before OK is pressed.
    EXPECT_EQ(dialog->GetResult(), 5100);
    EXPECT_EQ(dialog->GetTitle(), "Set MAC Address and Serial");
    EXPECT_EQ(dialog->GetSize(), wxSize(400, 200));

    EXPECT_EQ(Label("Device: "), "Device: Controller");
    // The last two bytes are serial - first + 1, here 5 - 1 + 1 = 5, and the byte before them
    // comes from the base 2A0000.
    EXPECT_EQ(Label("MAC Address: "), "MAC Address: 02:00:00:2A:00:05");
    EXPECT_EQ(Label("Serial: "), "Serial: 5");
    EXPECT_NE(FindText(dialog, "Serial:"), nullptr);
    EXPECT_EQ(Choice(), nullptr);
    ASSERT_NE(Spin(), nullptr);
    EXPECT_EQ(Spin()->GetValue(), 5);
    EXPECT_EQ(Spin()->GetMin(), 1);
    // The control is not limited to the entry's 1 to 500, so a serial outside it can be entered;
    // the device label and the disabled OK button report that.
    EXPECT_EQ(Spin()->GetMax(), 65535);
    EXPECT_TRUE(OkEnabled());
    EXPECT_EQ(dialog->FindWindow(wxID_CANCEL), nullptr);

    const uint8_t expected[6] = {0x02, 0x00, 0x00, 0x2A, 0x00, 0x05};
    // The length is given because the address contains zero bytes, which would end a C string
    // early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dialog->GetMacAddress()), 6),
              std::string(reinterpret_cast<const char*>(expected), 6));
    EXPECT_EQ(dialog->GetSerial(), 5);
}

TEST_F(MacAndSerialDialogTest, AsksForTheFileWhenNoneIsRememberedAndRemembersTheChoice)
{
    ui.QueueFile(filePath);
    Make(12);
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].message, "Select a macaddress.txt file");
    EXPECT_EQ(ui.asked[0].wildcard, "macaddress.txt (macaddress.txt)|*.txt");
    EXPECT_TRUE(ui.asked[0].style & wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(ui.asked[0].name, "filedlg");
    EXPECT_EQ(dialog->GetFilePath(), filePath);
    EXPECT_TRUE(OkEnabled());

    // Stored in the user's own settings file, not in the working directory.
    EXPECT_EQ(Remembered(), filePath);
#ifndef __WXMSW__  // Windows keeps them in the registry (tests/windows checks the key)
    EXPECT_TRUE(wxFileExists(home.Path() + "/.Torvane_Firmware_Update_Settings"));
#endif
    EXPECT_FALSE(wxFileExists(wxGetCwd() + "/.Torvane_Firmware_Update_Settings"));
    EXPECT_FALSE(wxFileExists(wxGetCwd() + "/Torvane_Firmware_Update_Settings"));
}

TEST_F(MacAndSerialDialogTest, ARememberedFileThatIsGoneIsAskedForAgain)
{
    Remember(home.Path() + "/moved/macaddress.txt");
    ui.QueueFile(filePath);
    Make(12);
    EXPECT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(Remembered(), filePath);
    EXPECT_EQ(Label("Device: "), "Device: Controller");
}

TEST_F(MacAndSerialDialogTest, WithoutAFileItSaysSoAndOkStaysDisabled)
{
    Make(12);  // the file dialog is cancelled
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Could not open MAC Address file: ");
    EXPECT_EQ(ui.messages[0].caption, "Message");
    EXPECT_FALSE(OkEnabled());
    ASSERT_NE(Choice(), nullptr) << "no device name: the (empty) choice of generic entries";
    EXPECT_EQ(Choice()->GetCount(), 0u);
    EXPECT_EQ(Remembered(), "(none)");
    // Without an entry there is no base, and the serial 5 is not put into the address either.
    EXPECT_EQ(Label("MAC Address: "), "MAC Address: 02:00:00:00:00:00");
}

TEST_F(MacAndSerialDialogTest, NoMatchingEntryShowsOutOfRangeAndDisablesOk)
{
    Remember(filePath);
    Make(44);
    // No row has platform 44, so an unknown platform gets the same text as a serial outside its
    // range.
    EXPECT_EQ(Label("Device: "), "Device: Serial Out of Range!");
    EXPECT_EQ(Choice(), nullptr);
    EXPECT_FALSE(OkEnabled());
    EXPECT_EQ(dialog->GetMacBase(), 0u);
}

TEST_F(MacAndSerialDialogTest, ChangingTheSerialReadsTheFileAgainEachTime)
{
    Remember(filePath);
    Make(7);
    EXPECT_EQ(Label("Device: "), "Device: Node");

    // Node's row gives 0 and 0 as its limits, which act as 1 to 4000: serial 4000 is accepted and
    // gives 0x0FA0, while 4001 is refused.
    ChangeSerial(4000);
    EXPECT_EQ(Label("Device: "), "Device: Node");
    EXPECT_EQ(Label("MAC Address: "), "MAC Address: 02:00:00:10:0F:A0");
    EXPECT_EQ(Label("Serial: "), "Serial: 4000");
    EXPECT_TRUE(OkEnabled());

    ChangeSerial(4001);
    EXPECT_EQ(Label("Device: "), "Device: Serial Out of Range!");
    EXPECT_EQ(Label("Serial: "), "Serial: 4001");
    EXPECT_FALSE(OkEnabled());

    Write("macitem = \"Renamed\", 110000, 4000, 4100, 7\n");
    ChangeSerial(4002);
    EXPECT_EQ(Label("Device: "), "Device: Renamed");
    // 4002 - 4000 + 1 = 3, counted from the first serial of the row just written.
    EXPECT_EQ(Label("MAC Address: "), "MAC Address: 02:00:00:11:00:03");
    EXPECT_TRUE(OkEnabled());

    // The file vanishes: the MAC address shown no longer fits the serial.
    wxRemoveFile(filePath);
    // 4003 lies within the 4000 to 4100 read last, so it is the missing file that disables OK
    // here, not the range.
    ChangeSerial(4003);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Could not open MAC Address file: " + filePath);
    EXPECT_FALSE(OkEnabled());
}

TEST_F(MacAndSerialDialogTest, AnEntryWithoutNameOffersTheGenericEntriesAboveIt)
{
    Remember(filePath);
    Make(9);
    EXPECT_EQ(Label("Device: "), "(missing)");
    ASSERT_NE(Choice(), nullptr);
    ASSERT_EQ(Choice()->GetCount(), 2u);
    EXPECT_EQ(Choice()->GetString(0), "Generic One");
    EXPECT_EQ(Choice()->GetString(1), "Generic Two");
    EXPECT_TRUE(OkEnabled());
    EXPECT_EQ(Label("MAC Address: "), "MAC Address: 02:00:00:33:00:05");

    // Serial 5 is below Generic Two's first serial 10: no range check.
    ChooseGeneric(1);
    EXPECT_EQ(dialog->GetDeviceName(), "Generic Two");
    EXPECT_EQ(dialog->GetMacBase(), 0x600000u);
    // 5 - 10 + 1 is -4, which wraps to 0xFFFC in the last two bytes; the 60 before them stays
    // unchanged, with no borrow.
    EXPECT_EQ(Label("MAC Address: "), "MAC Address: 02:00:00:60:FF:FC");
    ChooseGeneric(0);
    EXPECT_EQ(Label("MAC Address: "), "MAC Address: 02:00:00:50:00:05");
    EXPECT_EQ(Label("Serial: "), "Serial: 5");

    // The list keeps what it shows while the serial changes.
    ChangeSerial(6);
    // The serial change reads the file again, so entries appended a second time would make the
    // count 4.
    ASSERT_EQ(Choice()->GetCount(), 2u);
    ChooseGeneric(1);
    EXPECT_EQ(dialog->GetDeviceName(), "Generic Two");
}

TEST_F(MacAndSerialDialogTest, ClosingTheWindowOrEscapeMeansNoAssignment)
{
    Remember(filePath);
    Make(12);
    EXPECT_EQ(dialog->GetResult(), wxID_OK);
    // The dialog has to survive Close, since its result is read afterwards and Destroy follows
    // separately.
    dialog->Close();
    EXPECT_EQ(dialog->GetResult(), -1);
    dialog->Destroy();

    Make(12);
    // wxWidgets offers a key to the window as a char hook before normal key handling. The
    // constructor sets no key code, so it is filled in by hand.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(escape);
    EXPECT_EQ(dialog->GetResult(), -1);
}

TEST_F(MacAndSerialDialogTest, InAModalRunOnlyOkLeavesTheResultAtOk)
{
    Remember(filePath);
    struct Case {
        const char* how;
        std::function<void(bxMacAndSerialDialog*)> end;
        int result;
    };
    const Case cases[] = {
        {"OK button",
         [](bxMacAndSerialDialog* d) {
             wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
             click.SetEventObject(d->FindWindow(wxID_OK));
             d->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
         },
         wxID_OK},
        {"close box", [](bxMacAndSerialDialog* d) { d->Close(); }, -1},
        {"Escape",
         [](bxMacAndSerialDialog* d) {
             wxKeyEvent escape(wxEVT_CHAR_HOOK);
             escape.m_keyCode = WXK_ESCAPE;
             escape.SetEventObject(d);
             d->GetEventHandler()->ProcessEvent(escape);
         },
         -1},
    };
    for (const Case& c : cases) {
        Make(12);
        bxMacAndSerialDialog* shown = dialog;
        // The call is queued and runs once ShowModal's event loop is going, so the dialog is ended
        // from inside its modal run. Capturing by reference works because ShowModal does not
        // return before that, while c and shown still exist.
        wxTheApp->CallAfter([&] { c.end(shown); });
        testing::internal::CaptureStdout();
        shown->ShowModal();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(shown->GetResult(), c.result) << c.how;
        EXPECT_FALSE(shown->IsModal()) << c.how;
        dialog->Destroy();
        dialog = nullptr;
    }
}

TEST_F(MacAndSerialDialogTest, PressingOkKeepsTheResult)
{
    Remember(filePath);
    Make(12);
    wxButton* ok = static_cast<wxButton*>(dialog->FindWindow(wxID_OK));
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(dialog->GetResult(), 5100);
}

}  // namespace
