// The list control: row selection coupled to the objects' selected flags,
// sorting through the properties' own comparison, column keys, Ctrl+A,
// activation and the mouse pass-on rule.
#include "ListFixture.h"

using namespace listtest;

namespace {

// An empty derivation: it gives the tests below their own suite name on top of ListWindow's
// set-up.
class BaseList : public ListWindow {};

TEST_F(BaseList, RowSelectionAndObjectFlagsFollowEachOtherWithOneEventPerChange)
{
    Record* a = Add("alpha");
    Record* b = Add("bravo");
    Recorder recorder;
    a->AddEventHandler(&recorder);
    b->AddEventHandler(&recorder);

    SelectRow(RowOf("alpha"));
    EXPECT_TRUE(a->IsSelected());
    SelectRow(RowOf("alpha"));  // no change, no event
    EXPECT_EQ(recorder.Count(bxEVT_OBJECT_SELECTED), 1u);

    b->SetSelected(true);
    EXPECT_EQ(SelectedRows(), (std::vector<wxString>{"alpha", "bravo"}));
    // One recorder listens to both records, so the counts add up: one event from the row selected
    // for "alpha", one from the flag set on "bravo".
    EXPECT_EQ(recorder.Count(bxEVT_OBJECT_SELECTED), 2u);

    a->SetSelected(false);
    EXPECT_EQ(SelectedRows(), std::vector<wxString>{"bravo"});
    SelectRow(RowOf("bravo"), false);
    EXPECT_FALSE(b->IsSelected());
    // One deselection began at the object and one at the row; each direction must send a single
    // event and not echo back as a second one.
    EXPECT_EQ(recorder.Count(bxEVT_OBJECT_DESELECTED), 2u);
    // The recorder is a local variable, so it has to be taken off the records before the test body
    // ends and leaves them a dangling pointer.
    a->RemoveEventHandler(&recorder);
    b->RemoveEventHandler(&recorder);
}

TEST_F(BaseList, DeselectAllDeselectsEveryObjectOnce)
{
    Recorder recorder;
    for (const char* name : {"a", "b", "c", "d"}) {
        Record* record = Add(name);
        record->AddEventHandler(&recorder);
        // "d" stays unselected, so the count of 3 below also shows that an object that was not
        // selected sends no event.
        if (wxString(name) != "d")
            record->SetSelected(true);
    }
    // Drops the three selection events of the set-up; otherwise the total checked below would be 6
    // instead of 3.
    recorder.heard.clear();

    ctrl()->DeselectAll();
    EXPECT_EQ(recorder.Count(bxEVT_OBJECT_DESELECTED), 3u);
    EXPECT_EQ(recorder.heard.size(), 3u);
    EXPECT_TRUE(SelectedRows().empty());
    for (bxObjectWithProperties* object : pool->GetObjects()) {
        EXPECT_FALSE(object->IsSelected());
        object->RemoveEventHandler(&recorder);
    }
}

TEST_F(BaseList, HeaderClicksSortDescendingThenAscendingByThePropertysOwnOrder)
{
    // Serial numbers compare as numbers: 9 before 10 before 100.
    Add("a", "1.1.1.1", 10);
    Add("b", "1.1.1.1", 9);
    Add("c", "1.1.1.1", 100);
    Record* selected = Add("d", "1.1.1.1", 50);
    selected->SetSelected(true);

    ClickHeader(3);
    // Compared as text, descending order would be 9, 50, 100, 10, so this result can come from a
    // numeric comparison but not from a textual one.
    EXPECT_EQ(Column(3), (std::vector<wxString>{"100", "50", "10", "9"}));
    EXPECT_FALSE(ctrl()->IsSortAscending());
    EXPECT_EQ(ctrl()->GetSortColumn(), 3);
    EXPECT_EQ(SelectedRows(), std::vector<wxString>{"d"});

    ClickHeader(3);
    EXPECT_EQ(Column(3), (std::vector<wxString>{"9", "10", "50", "100"}));
    // "d" was in row 1 and is now in row 2. A selection that stayed in its place would now be on
    // "a", whose serial number is 10.
    EXPECT_EQ(SelectedRows(), std::vector<wxString>{"d"});
    EXPECT_TRUE(selected->IsSelected());

    // One direction for the whole list: the next click, on another column,
    // sorts descending.
    ClickHeader(0);
    EXPECT_EQ(Column(0), (std::vector<wxString>{"d", "c", "b", "a"}));
}

TEST_F(BaseList, AColumnWithoutAMatchingPropertyComparesAllRowsEqual)
{
    Add("b");
    Add("a");
    Add("c");
    ctrl()->InsertColumn(ctrl()->GetColumnCount(), "No Such Property");
    // Taken after the new column is in, as the reference for both sorts. With all rows equal, a
    // sort must leave this order alone.
    const std::vector<wxString> before = Column(0);
    ctrl()->SortByColumn(ctrl()->GetColumnCount() - 1, false);
    EXPECT_EQ(Column(0), before);
    ctrl()->SortByColumn(99, false);  // beyond the keys: empty key
    EXPECT_EQ(Column(0), before);
}

TEST_F(BaseList, ColumnKeysStayInStepWithInsertionAndDeletion)
{
    const wxArrayString initial = ctrl()->GetColumnKeys();
    ASSERT_EQ(initial.size(), 4u);
    EXPECT_EQ(initial[0], "Name");

    ctrl()->InsertColumn(0, "First");
    ASSERT_EQ(ctrl()->GetColumnKeys().size(), 5u);
    EXPECT_EQ(ctrl()->GetColumnKeys()[0], "First");
    EXPECT_EQ(ctrl()->GetColumnKeys()[1], "Name");

    EXPECT_TRUE(ctrl()->DeleteColumn(0));
    EXPECT_EQ(ctrl()->GetColumnKeys(), initial);
    // Index 17 is far beyond the four columns: the call has to fail and must not remove a key
    // either.
    EXPECT_FALSE(ctrl()->DeleteColumn(17));
    EXPECT_EQ(ctrl()->GetColumnKeys(), initial);
}

// The control keeps selection by place: rows that arrive or go above a
// selected row must not hand its selection to a neighbour, and every object
// is found at its row however the rows moved.
TEST_F(BaseList, RowsKeepTheirSelectionAndAreFoundAsOthersArriveAndGoAbove)
{
    // Walks the rows and collects the names of the selected objects in row order, then compares
    // them with the rows the control shows as selected. A state left behind on a neighbour's row
    // therefore fails here. ASSERT_NE leaves the lambda, not the whole test; the step's name in
    // the message tells which change broke it.
    auto check = [&](const char* when) {
        std::vector<wxString> selected;
        for (long row = 0; row < ctrl()->GetItemCount(); ++row) {
            Record* record = static_cast<Record*>(ctrl()->GetRowObject(row));
            ASSERT_NE(record, nullptr) << when;
            EXPECT_EQ(ctrl()->FindRow(record), row) << when;
            EXPECT_EQ(ctrl()->GetItemText(row), record->Name()) << when;
            if (record->IsSelected())
                selected.push_back(record->Name());
        }
        EXPECT_EQ(SelectedRows(), selected) << when;
    };
    std::vector<Record*> records;
    for (const char* name : {"m", "x", "f", "t", "b", "q", "a", "k", "z", "c"}) {
        records.push_back(Add(name));
        if (records.size() == 1 || records.size() == 4)
            records.back()->SetSelected(true);  // "m" and "t"
        check(name);
    }
    EXPECT_EQ(SelectedRows(), (std::vector<wxString>{"m", "t"}));
#ifndef __WXMSW__  // Windows' list view selects the row it focuses; the focus stays where it keeps it
    // "k" is neither selected nor removed later, so the focus can be followed separately from the
    // selection.
    ctrl()->SetItemState(RowOf("k"), wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
#endif

    // The indexes follow the order of arrival above, not the rows. None of the three is selected,
    // so the selection must come through unchanged.
    for (Record* gone : {records[6], records[2], records[8]}) {  // "a", "f", "z"
        // The record leaves the pool before it is deleted, so that the pool does not hold a
        // pointer to a dead object.
        pool->Remove(gone, true, true, false);
        delete gone;
        check("after a removal");
    }
    EXPECT_EQ(SelectedRows(), (std::vector<wxString>{"m", "t"}));
#ifndef __WXMSW__
    // Searching from -1 includes row 0. RowOf is asked again, as the removals may have moved "k".
    EXPECT_EQ(ctrl()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), RowOf("k"));
#endif

    ClickHeader(0);  // descending: the states go with the rows
    check("sorted");
    EXPECT_EQ(SelectedRows(), (std::vector<wxString>{"t", "m"}));
#ifndef __WXMSW__
    EXPECT_EQ(ctrl()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), RowOf("k"));
#endif
    // Ten added and three removed; sorting must neither lose nor double a row.
    EXPECT_EQ(ctrl()->GetItemCount(), 7);
}

TEST_F(BaseList, DeletingARowDeselectsItsObjectOnlyWhenAsked)
{
    Record* a = Add("a");
    Record* b = Add("b");
    a->SetSelected(true);
    b->SetSelected(true);

    ctrl()->DeleteItem(RowOf("a"), true);
    EXPECT_FALSE(a->IsSelected());
    // The row is looked up again, as deleting "a" may have moved "b". This time the flag is false,
    // so the object stays selected although its row is gone.
    ctrl()->DeleteItem(RowOf("b"), false);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(ctrl()->GetItemCount(), 0);
}

TEST_F(BaseList, CtrlASelectsEveryRowsObjectWithOneEventForEachNotSelectedBefore)
{
    Recorder recorder;
    for (const char* name : {"a", "b", "c"})
        Add(name)->AddEventHandler(&recorder);
    // One of the three is selected beforehand and its event cleared, so Ctrl+A may send just two
    // more.
    static_cast<Record*>(pool->GetFirst())->SetSelected(true);
    recorder.heard.clear();

    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'A';
    key.m_controlDown = true;
    key.SetEventObject(ctrl());
    // The event goes straight to the control's handler, so the test needs neither a real key press
    // nor the keyboard focus.
    ctrl()->GetEventHandler()->ProcessEvent(key);

    EXPECT_EQ(recorder.Count(bxEVT_OBJECT_SELECTED), 2u);
    EXPECT_EQ(SelectedRows().size(), 3u);
    for (bxObjectWithProperties* object : pool->GetObjects()) {
        EXPECT_TRUE(object->IsSelected());
        object->RemoveEventHandler(&recorder);
    }

    // A plain A is no command.
    pool->DeselectAll();
    // The selection was emptied just above, so a plain A that wrongly selected rows would show up.
    key.m_controlDown = false;
    ctrl()->GetEventHandler()->ProcessEvent(key);
    EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(BaseList, ActivatingARowActivatesItsObject)
{
    Record* a = Add("a");
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, ctrl()->GetId());
    activated.SetEventObject(ctrl());
    // The handler learns the row from the event's index, so it must be set by hand in an event
    // made here.
    activated.m_itemIndex = RowOf("a");
    ctrl()->GetEventHandler()->ProcessEvent(activated);
    EXPECT_EQ(a->activations, 1);
}

TEST_F(BaseList, OnlyALeftButtonReleaseTravelsUpToTheParentWindows)
{
    int heardByFrame = 0;
    // Both handlers raise the same counter, so its value tells how many of the two events got
    // through. Mouse events do not propagate to parents by themselves in wxWidgets; what the frame
    // hears was passed on by the control.
    frame->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) { ++heardByFrame; event.Skip(); });
    frame->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) { ++heardByFrame; event.Skip(); });

    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetControlDown(true);
    down.SetEventObject(ctrl());
    ctrl()->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(heardByFrame, 0);
    // The control remembers the Ctrl state of the last button event: set by this press, cleared by
    // the release below, which carries no Ctrl.
    EXPECT_TRUE(ctrl()->IsControlKeyDown());

    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(ctrl());
    ctrl()->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(heardByFrame, 1);
    EXPECT_FALSE(ctrl()->IsControlKeyDown());
}

TEST(BaseListOrder, SortedInsertionPlacesRowsByTheirFirstTextIgnoringCaseFirst)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "order");
    auto* list = new bxBaseList(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_SORT_ASCENDING);
    list->InsertColumn(0, "Text");
    for (const char* text : {"delta", "Bravo", "alpha", "bravo", "Charlie", "alpha"}) {
        wxListItem item;
        item.SetText(text);
        // The count is read before the insertion, so "delta" gets 1 and the two "alpha" get 3 and
        // 6.
        item.SetData(list->GetItemCount() + 1);  // order of arrival
        list->InsertItemInOrder(item);
    }
    std::vector<wxString> texts;
    std::vector<long> arrival;
    for (long row = 0; row < list->GetItemCount(); ++row) {
        texts.push_back(list->GetItemText(row));
        arrival.push_back(static_cast<long>(list->GetItemData(row)));
    }
    // Case decides only between texts that are otherwise equal: "bravo" comes before "Bravo"
    // although it arrived later. A plain comparison by character code would put "Bravo" and
    // "Charlie" ahead of "alpha".
    EXPECT_EQ(texts, (std::vector<wxString>{"alpha", "alpha", "bravo", "Bravo", "Charlie", "delta"}));
    EXPECT_EQ(arrival[0], 3);  // equal texts keep their order of arrival
    EXPECT_EQ(arrival[1], 6);
    // Destroys the list along with the frame, its parent, so the list needs no delete of its own.
    frame->Destroy();
}

}  // namespace
