// The list views under real input: keys typed into the filter field and
// mouse clicks on rows and headers, as the toolkit delivers them.
#include "ListFixture.h"

#include <wx/textctrl.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

using namespace listtest;

namespace {

// Input goes through the display, so each step waits until its effect
// shows (or five seconds have passed), never for a fixed time.
constexpr int kInputTimeoutMs = 5000;

class ListsUi : public ListWindow {
protected:
    void MoveTo(const wxPoint& screen)
    {
        sim.MouseMove(screen);
        EXPECT_TRUE(nfutest::RunEventLoopUntil([&] { return wxGetMousePosition() == screen; }, kInputTimeoutMs));
    }
    // Clicks and waits until `done` holds.
    void Click(const wxPoint& client, wxWindow* window, const std::function<bool()>& done, int modifiers = 0)
    {
        MoveTo(window->ClientToScreen(client));
        const int key = modifiers == wxMOD_SHIFT ? WXK_SHIFT : WXK_CONTROL;
        if (modifiers)
            sim.KeyDown(key);
        sim.MouseClick();
        if (modifiers)
            sim.KeyUp(key);
        EXPECT_TRUE(nfutest::RunEventLoopUntil(done, kInputTimeoutMs));
    }
    void ClickRow(const wxString& name, const std::function<bool()>& done, int modifiers = 0)
    {
        wxRect rect;
        ctrl()->GetItemRect(RowOf(name), rect);
        Click(wxPoint(rect.x + 30, rect.y + rect.height / 2), ctrl(), done, modifiers);
    }
    wxUIActionSimulator sim;
};

TEST_F(ListsUi, ClickingRowsSelectsTheirObjectsOneEventEach)
{
    Record* a = Add("alpha");
    Record* b = Add("bravo");
    Recorder recorder;
    a->AddEventHandler(&recorder);
    b->AddEventHandler(&recorder);

    ClickRow("alpha", [&] { return a->IsSelected(); });
    EXPECT_TRUE(a->IsSelected());
    EXPECT_EQ(recorder.Count(bxEVT_OBJECT_SELECTED), 1u);

    ClickRow("bravo", [&] { return b->IsSelected(); });
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(recorder.Count(bxEVT_OBJECT_SELECTED), 2u);
    EXPECT_EQ(recorder.Count(bxEVT_OBJECT_DESELECTED), 1u);
    a->RemoveEventHandler(&recorder);
    b->RemoveEventHandler(&recorder);
}

TEST_F(ListsUi, CtrlAOnTheListSelectsEverything)
{
    for (const char* name : {"a", "b", "c"})
        Add(name);
    ClickRow("b", [&] { return SelectedRows().size() == 1; });
    sim.Char('a', wxMOD_CONTROL);
    nfutest::RunEventLoopUntil([&] { return SelectedRows().size() == 3; }, kInputTimeoutMs);
    for (bxObjectWithProperties* object : pool->GetObjects())
        EXPECT_TRUE(object->IsSelected());
    EXPECT_EQ(SelectedRows().size(), 3u);
}

// The control announces a change of many rows' states at once without
// naming the rows; the objects follow all the same.
TEST_F(ListsUi, AClickAfterSelectingEverythingLeavesOnlyItsObjectSelected)
{
    for (const char* name : {"a", "b", "c", "d"})
        Add(name);
    ClickRow("b", [&] { return SelectedRows().size() == 1; });
    sim.Char('a', wxMOD_CONTROL);
    ASSERT_TRUE(nfutest::RunEventLoopUntil([&] { return SelectedRows().size() == 4; }, kInputTimeoutMs));

    ClickRow("c", [&] { return SelectedRows() == std::vector<wxString>{"c"}; });
    EXPECT_EQ(SelectedRows(), std::vector<wxString>{"c"});
    for (bxObjectWithProperties* object : pool->GetObjects())
        EXPECT_EQ(object->IsSelected(), static_cast<Record*>(object)->Name() == "c") << static_cast<Record*>(object)->Name();
}

TEST_F(ListsUi, ShiftClickSelectsTheObjectsOfTheRowsBetween)
{
    std::vector<Record*> records;
    for (const char* name : {"a", "b", "c", "d", "e"})
        records.push_back(Add(name));
    ClickRow("b", [&] { return records[1]->IsSelected(); });
    ClickRow("d", [&] { return records[2]->IsSelected() && records[3]->IsSelected(); }, wxMOD_SHIFT);
    EXPECT_EQ(SelectedRows(), (std::vector<wxString>{"b", "c", "d"}));
    const bool expected[] = {false, true, true, true, false};
    for (size_t n = 0; n < records.size(); ++n)
        EXPECT_EQ(records[n]->IsSelected(), expected[n]) << records[n]->Name();
}

// Each row of the range counts as selected by itself: a range over two kinds
// of object keeps the kind of its last rows.
TEST_F(ListsUi, ShiftClickOverTwoKindsKeepsTheKindOfTheLastRows)
{
    Record* dimmer = Add("d", "1.1.1.1", 0, "Dimmer");
    Record* lamp1 = Add("l1", "1.1.1.1", 0, "Lamp");
    Record* lamp2 = Add("l2", "1.1.1.1", 0, "Lamp");
    ClickRow("d", [&] { return dimmer->IsSelected(); });
    ClickRow("l2", [&] { return lamp2->IsSelected(); }, wxMOD_SHIFT);
    EXPECT_FALSE(dimmer->IsSelected());
    EXPECT_TRUE(lamp1->IsSelected());
    EXPECT_TRUE(lamp2->IsSelected());
    EXPECT_EQ(SelectedRows(), (std::vector<wxString>{"l1", "l2"}));
}

TEST_F(ListsUi, TypingIntoTheFilterFieldProposesAndNarrowsTheRows)
{
    Add("lamp", "192.168.1.1");
    Add("far", "10.0.0.1");
    wxTextCtrl* text = list->GetFilterField()->GetTextField();
    text->SetFocus();
    nfutest::RunEventLoopUntil([&] { return wxWindow::FindFocus() == text; }, kInputTimeoutMs);
    sim.Text("ip");
    nfutest::RunEventLoopUntil([&] { return text->GetValue() == "ip Address"; }, kInputTimeoutMs);
    EXPECT_EQ(text->GetValue(), "ip Address");
    EXPECT_EQ(list->GetFilterField()->GetPendingCompletion(), " Address");

    sim.Char(WXK_RIGHT);
    sim.Text("=10.");
    nfutest::RunEventLoopUntil([&] { return Column(0) == std::vector<wxString>{"far"}; }, kInputTimeoutMs);
    EXPECT_EQ(text->GetValue(), "ip Address=10.");
    EXPECT_EQ(Column(0), std::vector<wxString>{"far"});

    sim.Char(WXK_RETURN);
    nfutest::RunEventLoopUntil([&] { return !list->GetFilterField()->GetHistory().empty(); }, kInputTimeoutMs);
    EXPECT_EQ(text->GetValue(), "ip Address=10.");
    ASSERT_FALSE(list->GetFilterField()->GetHistory().empty());
    EXPECT_EQ(list->GetFilterField()->GetHistory()[0], "ip Address=10.");
}

TEST_F(ListsUi, ClickingAHeaderSortsDescendingThenAscending)
{
    for (const char* name : {"b", "c", "a"})
        Add(name);
    // The first column's heading, clicked twice; the second click lies
    // farther from the first than a double click may (the toolkit allows a
    // few pixels), so it counts as a click of its own at once.
    const std::vector<wxString> descending{"c", "b", "a"}, ascending{"a", "b", "c"};
    Click(wxPoint(20, 8), ctrl(), [&] { return Column(0) == descending; });
    EXPECT_EQ(Column(0), descending);
    Click(wxPoint(45, 8), ctrl(), [&] { return Column(0) == ascending; });
    EXPECT_EQ(Column(0), (std::vector<wxString>{"a", "b", "c"}));
}

}  // namespace

namespace {

TEST_F(ListsUi, ARightClickOnARowShowsTheColumnChooserAlone)
{
    Add("a");
    int menusOpened = 0, menusClosed = 0;
    std::vector<int> firstItems;  // the first item's id of every menu opened
    list->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        ++menusOpened;
        if (event.GetMenu() && event.GetMenu()->GetMenuItemCount() > 0)
            firstItems.push_back(event.GetMenu()->FindItemByPosition(0)->GetId());
        event.Skip();
    });
    list->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& event) {
        ++menusClosed;
        event.Skip();
    });
    // Every menu that opens is closed again with Escape.
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { sim.Char(WXK_ESCAPE); });
    closer.Start(300);

    wxRect rect;
    ctrl()->GetItemRect(RowOf("a"), rect);
    MoveTo(ctrl()->ClientToScreen(wxPoint(rect.x + 30, rect.y + rect.height / 2)));
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(nfutest::RunEventLoopUntil([&] { return menusOpened >= 1 && menusClosed >= 1; }, kInputTimeoutMs));
    closer.Stop();

    // The toolkit may announce one menu more than once: what counts is
    // which menus opened.
    ASSERT_GE(menusOpened, 1);
    for (int first : firstItems)
        EXPECT_EQ(first, bxFilterList::ID_MENU_COLUMN_FIRST);
}

}  // namespace
