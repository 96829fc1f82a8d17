// The filter field: debounce, the text before the caret, inline completion
// of column titles, the history, Refresh and the keys that send events.
#include "ListFixture.h"

#include "Lists/ListViewComboPopup.h"

#include <wx/combo.h>
#include <wx/dcscreen.h>
#include <wx/textctrl.h>

using namespace listtest;

namespace {

// The parent of the field: records the field's two events.
class FieldParent : public wxFrame {
public:
    FieldParent() : wxFrame(nullptr, wxID_ANY, "field", wxPoint(0, 0), wxSize(500, 200))
    {
        Bind(bxEVT_FILTER_CHANGED, [this](wxCommandEvent&) { ++changed; });
        Bind(bxEVT_FILTER_ENTER, [this](wxCommandEvent& event) { entered.push_back(event.GetString()); });
    }
    int changed = 0;
    std::vector<wxString> entered;
};

class FilterField : public testing::Test {
protected:
    void SetUp() override
    {
        parent = new FieldParent;
        field = new bxFilterComboCtrl(parent, wxID_ANY, &objects, wxString(), true, true);
        field->RegisterColumn("IP Address", "GenericIP Address");
        field->RegisterColumn("IP Mask", "GenericIP Mask");
        field->RegisterColumn("Name", "GenericName");
        parent->Show();
        ASSERT_TRUE(nfutest::RunEventLoopUntil([this] { return parent->IsShownOnScreen(); }, 5000));
    }
    void TearDown() override { delete parent; }

    wxTextCtrl* text() const { return field->GetTextField(); }
    // Types as the toolkit delivers it: the text changes at the caret.
    void Type(const wxString& typed) { text()->WriteText(typed); }
    void Key(int code, bool alt = false, bool shift = false)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.m_altDown = alt;
        key.m_shiftDown = shift;
        key.SetEventObject(text());
        text()->GetEventHandler()->ProcessEvent(key);
    }
    // The debounce timer, driven by the tests: no test waits for the clock.
    static wxTimer& Debounce(bxFilterComboCtrl& control) { return const_cast<wxTimer&>(control.GetDebounceTimer()); }
    // Handles what the field posted to itself (CallAfter).
    static void Pending() { wxTheApp->ProcessPendingEvents(); }
    // As if the debounce time had passed: the timer, if it runs, fires.
    static void RunOut(bxFilterComboCtrl& control)
    {
        Pending();
        if (Debounce(control).IsRunning())
            Debounce(control).Notify();
        Pending();
    }
    void Settle() { RunOut(*field); }
    wxColour ColourAt(long position) const
    {
        wxTextAttr style;
        text()->GetStyle(position, style);
        return style.GetTextColour();
    }

    bxObjectWithPropertiesPool objects;
    FieldParent* parent = nullptr;
    bxFilterComboCtrl* field = nullptr;
};

// Each change starts the one-shot timer anew; the filter is applied when it
// runs out, once, and not again for the same text.
TEST_F(FilterField, TypingAppliesTheFilterOnce200msAfterTheLastChange)
{
    wxTimer& debounce = Debounce(*field);
    Type("n");
    ASSERT_TRUE(debounce.IsRunning());
    EXPECT_TRUE(debounce.IsOneShot());
    EXPECT_EQ(debounce.GetInterval(), bxFilterComboCtrl::kDebounceMilliseconds);
    Type("a");
    // Whatever is left of the wait, the next change starts it again with
    // the whole 200 ms (a longer interval stands out).
    debounce.Start(60000, wxTIMER_ONE_SHOT);
    Type("m");
    EXPECT_EQ(debounce.GetInterval(), bxFilterComboCtrl::kDebounceMilliseconds);
    Pending();
    EXPECT_EQ(parent->changed, 0);  // never applied while the timer runs
    Settle();
    EXPECT_EQ(parent->changed, 1);
    EXPECT_EQ(field->GetEffectiveFilter(), "nam");
    EXPECT_FALSE(debounce.IsRunning());

    // The same text again applies nothing.
    text()->SetValue("nam");
    Settle();
    EXPECT_EQ(parent->changed, 1);
}

TEST_F(FilterField, OnlyTheTextBeforeTheCaretFilters)
{
    Record lamp("Lamp 1");
    Record other("other");
    objects.Append(&lamp);
    objects.Append(&other);

    text()->ChangeValue("=lampXYZ");
    text()->Replace(0, 0, "Name");  // a change: the debounce runs
    text()->SetInsertionPoint(9);   // caret after "Name=lamp"
    Settle();
    EXPECT_EQ(text()->GetValue(), "Name=lampXYZ");  // the text after the caret stays
    EXPECT_EQ(field->GetEffectiveFilter(), "Name=lamp");
    bxObjectWithPropertiesPool passed;
    field->GetFilteredObjects(&passed);
    ASSERT_EQ(passed.GetCount(), 1u);
    EXPECT_EQ(passed.GetFirst()->GetData(), &lamp);
    EXPECT_TRUE(field->Passes(&lamp));
    EXPECT_FALSE(field->Passes(&other));
}

TEST_F(FilterField, TheBaseFilterIsAlwaysPartOfTheEffectiveFilter)
{
    bxFilterComboCtrl based(parent, wxID_ANY, &objects, "Name=lamp", false, false);
    EXPECT_EQ(based.GetEffectiveFilter(), "Name=lamp");
    EXPECT_EQ(based.GetRefreshButton(), nullptr);
    based.GetTextField()->ChangeValue("ip");
    based.GetTextField()->SetInsertionPointEnd();
    based.GetTextField()->SetValue("ip ");  // change notification, caret at the end
    based.GetTextField()->SetInsertionPointEnd();
    RunOut(based);
    EXPECT_EQ(based.GetEffectiveFilter(), "ip,Name=lamp");
    EXPECT_TRUE(based.GetPendingCompletion().empty());  // completion is off here
}

TEST_F(FilterField, TypingIpProposesTheRestOfATitleInLightGreyAndRightAcceptsIt)
{
    Type("ip");
    Settle();
    EXPECT_EQ(text()->GetValue(), "ip Address");
    EXPECT_EQ(field->GetPendingCompletion(), " Address");
    EXPECT_EQ(text()->GetInsertionPoint(), 2);
    EXPECT_EQ(ColourAt(1), *wxBLACK);
    EXPECT_EQ(ColourAt(3), wxColour(192, 192, 192));
    EXPECT_EQ(field->GetEffectiveFilter(), "ip");
    const int changed = parent->changed;

    Key(WXK_RIGHT);
    EXPECT_EQ(parent->changed, changed + 1);
    EXPECT_TRUE(field->GetPendingCompletion().empty());
    EXPECT_EQ(text()->GetInsertionPoint(), 10);
    EXPECT_EQ(ColourAt(3), *wxBLACK);
    EXPECT_EQ(field->GetEffectiveFilter(), "ip Address");
}

TEST_F(FilterField, LeftRejectsTheProposal)
{
    Type("ip");
    Settle();
    const int changed = parent->changed;
    Key(WXK_LEFT);
    EXPECT_EQ(text()->GetValue(), "ip");
    EXPECT_TRUE(field->GetPendingCompletion().empty());
    EXPECT_EQ(text()->GetInsertionPoint(), 1);
    EXPECT_EQ(parent->changed, changed + 1);
    Settle();
    EXPECT_EQ(text()->GetValue(), "ip");  // nothing proposed again
}

TEST_F(FilterField, UpAndDownCycleBetweenTheCandidatesWithWrap)
{
    Type("ip");
    Settle();
    ASSERT_EQ(field->GetCandidateCount(), 2);
    const std::vector<std::pair<int, wxString>> steps = {
        {WXK_UP, "ip Mask"}, {WXK_UP, "ip Address"}, {WXK_DOWN, "ip Mask"}, {WXK_DOWN, "ip Address"},
        {WXK_DOWN, "ip Mask"},
    };
    for (const auto& [key, shown] : steps) {
        Key(key);
        Settle();
        EXPECT_EQ(text()->GetValue(), shown) << "after key " << key;
        EXPECT_EQ(text()->GetInsertionPoint(), 2);
        EXPECT_EQ(field->GetEffectiveFilter(), "ip");
    }
}

TEST_F(FilterField, NoProposalOverTextTheUserTypedAfterTheCaret)
{
    text()->ChangeValue("=192");
    text()->SetInsertionPoint(0);
    Type("ip");
    Settle();
    EXPECT_EQ(text()->GetValue(), "ip=192");
    EXPECT_TRUE(field->GetPendingCompletion().empty());
}

TEST_F(FilterField, DeletingTheTypedPrefixTakesTheProposalAway)
{
    Type("ip");
    Settle();
    text()->Remove(0, 2);  // " Address" is left, all of it proposed text
    text()->SetInsertionPoint(0);
    Settle();
    EXPECT_EQ(text()->GetValue(), "");
    EXPECT_EQ(field->GetEffectiveFilter(), "");
}

TEST_F(FilterField, EnterCommitsTheTextToTheHistoryWithoutALineBreak)
{
    Type("Name=lamp");
    Settle();
    Type("\n");
    Pending();
    EXPECT_EQ(text()->GetValue(), "Name=lamp");
    ASSERT_EQ(field->GetHistory().size(), 1u);
    EXPECT_EQ(field->GetHistory()[0], "Name=lamp");
    EXPECT_EQ(field->GetHistoryList()->GetItemCount(), 1);

    // Enter right after typing commits what was typed, even before the
    // debounce applied it; with a proposal showing, the proposal is dropped.
    text()->ChangeValue("");
    Type("ip");
    Type("\n");
    Pending();
    EXPECT_EQ(field->GetHistory()[0], "ip");
    Settle();
    text()->SetInsertionPoint(2);
    Type("\r\n");
    Pending();
    EXPECT_EQ(text()->GetValue(), "ip");
    EXPECT_EQ(field->GetHistory().size(), 2u);
}

TEST_F(FilterField, TheHistoryKeepsTheTwentyMostRecentDistinctEntries)
{
    for (int i = 1; i <= 21; ++i)
        field->AddToHistory(wxString::Format(" filter %d ", i));
    field->AddToHistory("   ");
    ASSERT_EQ(field->GetHistory().size(), 20u);
    EXPECT_EQ(field->GetHistory()[0], "filter 21");
    EXPECT_EQ(field->GetHistory()[19], "filter 2");  // filter 1 pushed out

    field->AddToHistory("filter 5");  // known: moves to the front
    EXPECT_EQ(field->GetHistory()[0], "filter 5");
    EXPECT_EQ(field->GetHistory().size(), 20u);
    EXPECT_EQ(field->GetHistoryList()->GetItemText(0), "filter 5");
    EXPECT_EQ(field->GetHistoryList()->GetItemCount(), 20);
    // Every text that went into the history stays a completion candidate.
    EXPECT_NE(field->GetCompletionCandidates().Index("filter 1"), wxNOT_FOUND);
}

TEST_F(FilterField, ChoosingAHistoryEntryFiltersByItAtOnce)
{
    field->AddToHistory("Name=lamp");
    field->AddToHistory("Name=dimmer");
    field->GetHistoryList()->Select(1);
    field->GetHistoryList()->ChooseSelectedRow();  // what a click in the pop-up does

    EXPECT_EQ(parent->changed, 1);
    EXPECT_EQ(text()->GetValue(), "Name=lamp");
    EXPECT_EQ(field->GetHistory()[0], "Name=lamp");
    EXPECT_EQ(field->GetEffectiveFilter(), "Name=lamp");
    Settle();
    EXPECT_EQ(text()->GetValue(), "Name=lamp");
    EXPECT_EQ(field->GetEffectiveFilter(), "Name=lamp");
}

TEST_F(FilterField, RefreshAppliesTheTextEvenWhenUnchanged)
{
    wxCommandEvent refresh(wxEVT_BUTTON, bxFilterComboCtrl::ID_REFRESH_BUTTON);
    field->GetRefreshButton()->GetEventHandler()->ProcessEvent(refresh);
    field->GetRefreshButton()->GetEventHandler()->ProcessEvent(refresh);
    EXPECT_EQ(parent->changed, 2);
    EXPECT_EQ(field->GetRefreshButton()->GetLabel(), "Refresh");
    EXPECT_EQ(field->GetRefreshButton()->GetToolTipText(), "Reapply the filter");
}

TEST_F(FilterField, ShiftEnterSendsTheTextBeforeTheCaretAndAltEnterAsksToSelectAll)
{
    text()->ChangeValue("Name=lamp extra");
    text()->SetInsertionPoint(9);
    Key(WXK_RETURN, false, true);
    EXPECT_EQ(parent->entered, std::vector<wxString>{"Name=lamp"});
    EXPECT_EQ(text()->GetValue(), "Name=lamp extra");

    Key(WXK_RETURN, true, false);
    EXPECT_EQ(parent->changed, 1);
    EXPECT_TRUE(field->IsSelectAllOnNextFilter());
}

TEST_F(FilterField, SizesFollowTheScreenResolution)
{
    const double scale = wxScreenDC().GetPPI().x / 100.0;
    EXPECT_EQ(text()->GetSize().y, static_cast<int>(22 * scale));
    wxWindow* history = field->FindWindow(bxFilterComboCtrl::ID_HISTORY_BUTTON);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->GetSize(), wxSize(static_cast<int>(28 * scale), static_cast<int>(22 * scale)));
    EXPECT_FALSE(field->GetHistoryCombo()->IsShown());
}

TEST_F(FilterField, TheHistoryOpensBelowTheFieldAsWideAsThePanel)
{
    field->AddToHistory("Name=lamp");
    parent->SetSize(wxSize(600, 200));
    field->SetSize(wxSize(560, 30));
    field->OpenHistory();
    ASSERT_TRUE(nfutest::RunEventLoopUntil(
        [this] { return field->GetHistoryCombo()->IsPopupShown() && field->GetHistoryCombo()->GetPopupWindow()->IsShownOnScreen(); },
        5000));
    EXPECT_EQ(field->GetHistoryList()->GetColumnWidth(0), 560 - 25);
    const wxRect popup = field->GetHistoryCombo()->GetPopupWindow()->GetScreenRect();
    const wxRect fieldRect = text()->GetScreenRect();
    EXPECT_GE(popup.GetTop(), fieldRect.GetBottom());
    field->GetHistoryCombo()->Dismiss();
}

}  // namespace
