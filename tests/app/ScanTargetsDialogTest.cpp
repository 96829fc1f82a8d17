// The scan targets dialog: what its check line says of the text as it is
// typed, when Add may be pressed (a valid target within the limit, not
// listed yet), how Add, Edit and Remove change the list, and what OK and
// Cancel give back in a real modal run.
#include "app/ScanTargetsDialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <functional>
#include <vector>

namespace {

bxScanTargets Targets(const std::vector<wxString>& texts)
{
    bxScanTargets targets;
    wxString error;
    EXPECT_TRUE(targets.Assign(texts, error)) << error;
    return targets;
}

// The parser's reason for refusing a text.
wxString ParseError(const wxString& text)
{
    bxScanTarget target;
    wxString error;
    EXPECT_FALSE(bxScanTargets::Parse(text, target, error)) << text;
    return error;
}

class ScanTargetsDialogTest : public testing::Test {
protected:
    ~ScanTargetsDialogTest() override
    {
        if (dialog)
            dialog->Destroy();
    }

    bxScanTargetsDialog* Make(const std::vector<wxString>& texts = {})
    {
        if (dialog)
            dialog->Destroy();
        dialog = new bxScanTargetsDialog(nullptr, Targets(texts), 2000);
        return dialog;
    }

    // As the user types: the field sends its text event.
    void Type(const wxString& text) { dialog->GetTextField()->SetValue(text); }

    // A button the user can press only while it is enabled.
    ::testing::AssertionResult Press(int id)
    {
        auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(id));
        if (!button)
            return ::testing::AssertionFailure() << "no button " << id;
        if (!button->IsEnabled())
            return ::testing::AssertionFailure() << "\"" << button->GetLabel() << "\" is disabled";
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        return ::testing::AssertionSuccess();
    }

    void Choose(int row)
    {
        wxListBox* list = dialog->GetList();
        list->SetSelection(row);
        wxCommandEvent event(wxEVT_LISTBOX, bxScanTargetsDialog::ID_LIST);
        event.SetInt(row);
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    }

    std::vector<wxString> Lines() const
    {
        std::vector<wxString> lines;
        for (unsigned row = 0; row < dialog->GetList()->GetCount(); ++row)
            lines.push_back(dialog->GetList()->GetString(row));
        return lines;
    }

    bool AddEnabled() const { return dialog->GetAddButton()->IsEnabled(); }

    bxScanTargetsDialog* dialog = nullptr;
};

TEST_F(ScanTargetsDialogTest, TheCheckLineSaysWhatTheTypedTextHoldsOrWhyItCannotBeAdded)
{
    const wxString prompt =
        "Type an address (10.20.3.255), a range (10.20.3.10-10.20.3.99) or a block (10.20.0.0/22).";
    const struct {
        const char* typed;
        bool addable;
        wxString says;
    } cases[] = {
        {"", false, prompt},
        {"   ", false, prompt},
        {"10.20.3.255", true, "10.20.3.255 holds 1 address."},
        {"  10.20.3.10-10.20.3.99 ", true, "10.20.3.10-10.20.3.99 holds 90 addresses."},
        {"10.20.0.0/22", true, "10.20.0.0/22 holds 1022 addresses."},
        {"10.20.3", false, ParseError("10.20.3")},
        {"10.20.3.99-10.20.3.10", false, ParseError("10.20.3.99-10.20.3.10")},
        {"10.0.0.0/15", false, ParseError("10.0.0.0/15")},
        {"127.0.0.1", false, ParseError("127.0.0.1")},
        // The same addresses as a listed target, however written.
        {"10.30.1.5", false, "The list holds these addresses already: 10.30.1.5."},
        {"10.40.0.1-10.40.0.2", false, "The list holds these addresses already: 10.40.0.0/30."},
        // Overlapping a listed target is no repetition.
        {"10.40.0.2-10.40.0.3", true, "10.40.0.2-10.40.0.3 holds 2 addresses."},
    };
    Make({"10.30.1.5", "10.40.0.0/30"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.typed);
        EXPECT_EQ(dialog->GetCheckText(), c.says);
        EXPECT_EQ(AddEnabled(), c.addable);
    }
}

TEST_F(ScanTargetsDialogTest, AddIsRefusedWhenTheListWouldHoldMoreThanTheLimit)
{
    Make({"10.0.0.0/17", "10.1.0.0/17"});  // 2 x 32,766 addresses
    EXPECT_EQ(dialog->GetTotalText(), "65532 addresses in all, of at most 65536.");

    Type("10.2.0.1-10.2.0.4");  // exactly to the limit
    EXPECT_TRUE(AddEnabled());
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_ADD));
    EXPECT_EQ(dialog->GetTotalText(), "65536 addresses in all, of at most 65536.");

    Type("10.2.0.9");
    EXPECT_FALSE(AddEnabled());
    EXPECT_EQ(dialog->GetCheckText(), "With 10.2.0.9 the list would hold 65537 addresses, more than 65536.");
    EXPECT_FALSE(Press(bxScanTargetsDialog::ID_ADD));
    EXPECT_EQ(dialog->GetTargets().Targets().size(), 3u);

    // The target being edited does not count against its replacement.
    Choose(0);
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_EDIT));
    EXPECT_EQ(dialog->GetTextField()->GetValue(), "10.0.0.0/17");
    EXPECT_TRUE(AddEnabled());
    Type("10.0.0.0/16");
    EXPECT_FALSE(AddEnabled());
    EXPECT_EQ(dialog->GetCheckText(), "With 10.0.0.0/16 the list would hold 98304 addresses, more than 65536.");
    Type("10.0.0.0/18");
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_ADD));
    EXPECT_EQ(dialog->GetTargets().Texts(), (std::vector<wxString>{"10.0.0.0/18", "10.1.0.0/17", "10.2.0.1-10.2.0.4"}));
    EXPECT_EQ(dialog->GetTotalText(), "49152 addresses in all, of at most 65536.");
}

TEST_F(ScanTargetsDialogTest, AddEditAndRemoveKeepTheListAndItsCounts)
{
    Make();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(dialog->GetTotalText(), "No scan targets: scans ask the broadcast addresses only.");
    EXPECT_FALSE(dialog->GetEditButton()->IsEnabled());
    EXPECT_FALSE(dialog->GetRemoveButton()->IsEnabled());

    Type("10.20.0.0/22");
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_ADD));
    EXPECT_EQ(dialog->GetTextField()->GetValue(), "");
    EXPECT_FALSE(AddEnabled());
    // Enter in the field adds as well.
    Type(" 10.30.1.5");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, bxScanTargetsDialog::ID_TEXT);
    enter.SetEventObject(dialog->GetTextField());
    dialog->GetTextField()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(Lines(), (std::vector<wxString>{L"10.20.0.0/22 \u2014 1022 addresses", L"10.30.1.5 \u2014 1 address"}));
    EXPECT_EQ(dialog->GetTotalText(), "1023 addresses in all, of at most 65536.");
    EXPECT_EQ(dialog->GetList()->GetSelection(), 1) << "the target just added";

    // Edit: the selected target into the field, Add becomes Replace and
    // puts the text in its place.
    Choose(0);
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_EDIT));
    EXPECT_EQ(dialog->GetTextField()->GetValue(), "10.20.0.0/22");
    EXPECT_EQ(dialog->GetAddButton()->GetLabel(), "Replace");
    Type("10.20.4.0/24");
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_ADD));
    EXPECT_EQ(Lines(), (std::vector<wxString>{L"10.20.4.0/24 \u2014 254 addresses", L"10.30.1.5 \u2014 1 address"}));
    EXPECT_EQ(dialog->GetAddButton()->GetLabel(), "Add");
    EXPECT_EQ(dialog->GetEditedIndex(), -1);

    // Emptying the field ends the editing: the next text is added.
    Choose(1);
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_EDIT));
    Type("");
    EXPECT_EQ(dialog->GetAddButton()->GetLabel(), "Add");
    Type("10.50.0.1");
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_ADD));
    EXPECT_EQ(dialog->GetTargets().Texts(), (std::vector<wxString>{"10.20.4.0/24", "10.30.1.5", "10.50.0.1"}));

    // Removing the target being edited ends the editing; its text stays
    // in the field, to be added again.
    Choose(1);
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_EDIT));
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_REMOVE));
    EXPECT_EQ(dialog->GetEditedIndex(), -1);
    EXPECT_EQ(dialog->GetTextField()->GetValue(), "10.30.1.5");
    EXPECT_EQ(dialog->GetCheckText(), "10.30.1.5 holds 1 address.");
    EXPECT_EQ(dialog->GetTargets().Texts(), (std::vector<wxString>{"10.20.4.0/24", "10.50.0.1"}));
    // Removing one below the edited target keeps the edit on its target.
    Choose(1);
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_EDIT));
    Choose(0);
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_REMOVE));
    EXPECT_EQ(dialog->GetEditedIndex(), 0);
    Type("10.50.0.2");
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_ADD));
    EXPECT_EQ(Lines(), (std::vector<wxString>{L"10.50.0.2 \u2014 1 address"}));
    Choose(0);
    ASSERT_TRUE(Press(bxScanTargetsDialog::ID_REMOVE));
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(dialog->GetRemoveButton()->IsEnabled());
    EXPECT_EQ(dialog->GetTotalText(), "No scan targets: scans ask the broadcast addresses only.");
}

// Shown modally for real: the steps run once the dialog's loop runs.
TEST_F(ScanTargetsDialogTest, InAModalRunOkGivesTheListWithTheTextLeftInTheFieldAndCancelNothing)
{
    const struct {
        const char* how;
        std::function<void()> steps;
        int result;
        std::vector<wxString> targets;
        bool stayedOpen;  // after OK was pressed
    } cases[] = {
        {"typed, added, OK",
         [this] {
             Type("10.20.0.0/22");
             Press(bxScanTargetsDialog::ID_ADD);
             Press(wxID_OK);
         },
         wxID_OK,
         {"10.30.1.5", "10.20.0.0/22"},
         false},
        {"typed and OK without Add",
         [this] {
             Type("10.20.0.0/22");
             Press(wxID_OK);
         },
         wxID_OK,
         {"10.30.1.5", "10.20.0.0/22"},
         false},
        {"removed, OK",
         [this] {
             Choose(0);
             Press(bxScanTargetsDialog::ID_REMOVE);
             Press(wxID_OK);
         },
         wxID_OK,
         {},
         false},
        {"a bad text at OK keeps the dialog open",
         [this] {
             Type("10.20.0.0/33");
             Press(wxID_OK);
         },
         0,  // closed by Cancel below
         {"10.30.1.5"},
         true},
        {"typed, added, Cancel",
         [this] {
             Type("10.20.0.0/22");
             Press(bxScanTargetsDialog::ID_ADD);
             Press(wxID_CANCEL);
         },
         wxID_CANCEL,
         {"10.30.1.5", "10.20.0.0/22"},  // the dialog's list; the caller takes it only at OK
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Make({"10.30.1.5"});
        bool open = false;
        wxTheApp->CallAfter([&] {
            c.steps();
            // Ended or not: Windows leaves the loop only after this returns.
            open = dialog->GetReturnCode() != wxID_OK && dialog->GetReturnCode() != wxID_CANCEL;
            if (open)
                Press(wxID_CANCEL);
        });
        const int result = dialog->ShowModal();
        EXPECT_EQ(open, c.stayedOpen);
        EXPECT_EQ(result, c.stayedOpen ? int(wxID_CANCEL) : c.result);
        EXPECT_EQ(dialog->GetTargets().Texts(), c.targets);
        if (c.stayedOpen) {
            EXPECT_EQ(dialog->GetCheckText(), ParseError("10.20.0.0/33"));
        }
    }
}

TEST_F(ScanTargetsDialogTest, TheDialogIsResizableAndNeverSmallerThanItsContent)
{
    Make({"10.20.0.0/22"});
    EXPECT_EQ(dialog->GetTitle(), "Scan Targets");
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_NE(dialog->FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dialog->FindWindow(wxID_CANCEL), nullptr);
    const wxSize start = dialog->GetClientSize();
    EXPECT_GE(start.x, dialog->GetSizer()->GetMinSize().x);
    EXPECT_GE(start.y, dialog->GetSizer()->GetMinSize().y);
    // Long texts make messages longer than the room kept for them: the
    // dialog grows to show them whole, and does not shrink again.
    wxString spaced;
    for (int i = 0; i < 16; ++i)
        spaced += "9 9 ";
    for (const wxString& typed : {wxString('9', 64), spaced, wxString()}) {  // the field takes 64 characters
        SCOPED_TRACE(typed);
        Type(typed);
        const wxSize client = dialog->GetClientSize();
        EXPECT_GE(client.x, dialog->GetSizer()->GetMinSize().x);
        EXPECT_GE(client.y, dialog->GetSizer()->GetMinSize().y);
        EXPECT_GE(client.x, start.x);
        EXPECT_GE(client.y, start.y);
        const wxSize best = dialog->GetCheckLine()->GetBestSize();
        EXPECT_GE(dialog->GetCheckLine()->GetSize().x, best.x);
        EXPECT_GE(dialog->GetCheckLine()->GetSize().y, best.y);
    }
}

}  // namespace
