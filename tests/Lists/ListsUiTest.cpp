// The list views under real input: keys typed into the filter field and
// mouse clicks on rows and headers, as the toolkit delivers them.
#include "ListFixture.h"

#include <wx/textctrl.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

using namespace listtest;

namespace {

class ListsUi : public ListWindow {
protected:
    void Click(const wxPoint& client, wxWindow* window, int modifiers = 0)
    {
        sim.MouseMove(window->ClientToScreen(client));
        nfutest::RunEventLoopFor(50);
        if (modifiers)
            sim.KeyDown(WXK_CONTROL);
        sim.MouseClick();
        if (modifiers)
            sim.KeyUp(WXK_CONTROL);
        nfutest::RunEventLoopFor(150);
    }
    void ClickRow(const wxString& name, int modifiers = 0)
    {
        wxRect rect;
        ctrl()->GetItemRect(RowOf(name), rect);
        Click(wxPoint(rect.x + 30, rect.y + rect.height / 2), ctrl(), modifiers);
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

    ClickRow("alpha");
    EXPECT_TRUE(a->IsSelected());
    EXPECT_EQ(recorder.Count(bxEVT_OBJECT_SELECTED), 1u);

    ClickRow("bravo");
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
    ClickRow("b");
    sim.Char('a', wxMOD_CONTROL);
    nfutest::RunEventLoopFor(150);
    for (bxObjectWithProperties* object : pool->GetObjects())
        EXPECT_TRUE(object->IsSelected());
    EXPECT_EQ(SelectedRows().size(), 3u);
}

TEST_F(ListsUi, TypingIntoTheFilterFieldProposesAndNarrowsTheRows)
{
    Add("lamp", "192.168.1.1");
    Add("far", "10.0.0.1");
    wxTextCtrl* text = list->GetFilterField()->GetTextField();
    text->SetFocus();
    nfutest::RunEventLoopFor(50);
    sim.Text("ip");
    nfutest::RunEventLoopFor(400);
    EXPECT_EQ(text->GetValue(), "ip Address");
    EXPECT_EQ(list->GetFilterField()->GetPendingCompletion(), " Address");

    sim.Char(WXK_RIGHT);
    sim.Text("=10.");
    nfutest::RunEventLoopFor(400);
    EXPECT_EQ(text->GetValue(), "ip Address=10.");
    EXPECT_EQ(Column(0), std::vector<wxString>{"far"});

    sim.Char(WXK_RETURN);
    nfutest::RunEventLoopFor(100);
    EXPECT_EQ(text->GetValue(), "ip Address=10.");
    ASSERT_FALSE(list->GetFilterField()->GetHistory().empty());
    EXPECT_EQ(list->GetFilterField()->GetHistory()[0], "ip Address=10.");
}

TEST_F(ListsUi, ClickingAHeaderSortsDescendingThenAscending)
{
    for (const char* name : {"b", "c", "a"})
        Add(name);
    const wxPoint header(20, 8);  // the first column's heading
    Click(header, ctrl());
    EXPECT_EQ(Column(0), (std::vector<wxString>{"c", "b", "a"}));
    nfutest::RunEventLoopFor(600);  // not a double click
    Click(header, ctrl());
    EXPECT_EQ(Column(0), (std::vector<wxString>{"a", "b", "c"}));
}

}  // namespace

namespace {

TEST_F(ListsUi, ARightClickOnARowShowsTheColumnChooserAlone)
{
    Add("a");
    int menusOpened = 0;
    std::vector<int> firstItems;  // the first item's id of every menu opened
    list->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        ++menusOpened;
        if (event.GetMenu() && event.GetMenu()->GetMenuItemCount() > 0)
            firstItems.push_back(event.GetMenu()->FindItemByPosition(0)->GetId());
        event.Skip();
    });
    // Every menu that opens is closed again with Escape.
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { sim.Char(WXK_ESCAPE); });
    closer.Start(300);

    wxRect rect;
    ctrl()->GetItemRect(RowOf("a"), rect);
    sim.MouseMove(ctrl()->ClientToScreen(wxPoint(rect.x + 30, rect.y + rect.height / 2)));
    nfutest::RunEventLoopFor(50);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    nfutest::RunEventLoopFor(900);
    closer.Stop();

    // The toolkit may announce one menu more than once: what counts is
    // which menus opened.
    ASSERT_GE(menusOpened, 1);
    for (int first : firstItems)
        EXPECT_EQ(first, bxFilterList::ID_MENU_COLUMN_FIRST);
}

}  // namespace
