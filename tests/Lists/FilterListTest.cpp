// The filter list: columns from a prototype, rows that follow the pool,
// the objects and the filter, removal, the column chooser, images,
// colours, and what happens to objects that leave or die.
#include "ListFixture.h"

#include <wx/menu.h>

using namespace listtest;

namespace {

// Checks a filter list from the outside: records go into a pool, and the tests read back which
// rows, columns, images and selection the list shows. The base fixture gives each test a fresh
// pool, frame and list. Commands, clicks and keys are built as events and handed straight to the
// handlers, so their effects are checked at once without waiting. At the end the fixture deletes
// the frame, then clears the pool, which deletes the records in it. A test that deletes the frame
// or the pool itself must therefore leave a null frame or a new pool behind.
class FilterList : public ListWindow {};

TEST_F(FilterList, ColumnsComeFromThePrototypesListPropertiesAndFitTheirTitles)
{
    EXPECT_EQ(Texts(list->GetShownTitles()), (std::vector<wxString>{"Name", "Firmware", "IP Address", "Serial Nr"}));
    // A label joins the category's name and the property's: "Generic" and "IP Address" give
    // "GenericIP Address". Record::GetListItem compares against this same key, while headings and
    // menus use the short title.
    EXPECT_EQ(list->GetShownLabels()[2], "GenericIP Address");
    EXPECT_EQ(list->GetAvailableTitles(), list->GetShownTitles());
    ASSERT_EQ(ctrl()->GetColumnCount(), 4);
    for (int column = 0; column < 4; ++column) {
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        ctrl()->GetColumn(column, heading);
        EXPECT_EQ(heading.GetText(), list->GetShownTitles()[column]);
        // A column starts as wide as its title's text plus 70 pixels, so a title 60 pixels wide
        // gives a column of 130.
        EXPECT_EQ(ctrl()->GetColumnWidth(column), list->GetTextExtent(heading.GetText()).x + 70);
    }
    // The filter can name a column by its title.
    EXPECT_EQ(list->GetFilterField()->GetFilter().GetColumnTitles().size(), 4u);
    EXPECT_EQ(list->GetName(), "Devices");
}

TEST_F(FilterList, OnlyTheFirstColumnGrowsToFitALongValue)
{
    const int firmwareWidth = ctrl()->GetColumnWidth(1);
    const wxString longName = "a name far longer than any column title would ever be";
    Add(longName);
    // The row's picture (16 pixels) stands before the name: both fit.
    EXPECT_GE(ctrl()->GetColumnWidth(0), list->GetTextExtent(longName).x + 16 + 8);
    EXPECT_LE(ctrl()->GetColumnWidth(0), list->GetTextExtent(longName).x + 16 + 32);
    EXPECT_EQ(ctrl()->GetColumnWidth(1), firmwareWidth);
}

TEST_F(FilterList, RowsFollowThePoolInAscendingOrderOfTheFirstColumn)
{
    // The names arrive out of order, so the ascending rows below can't come from the order of
    // adding.
    Record* charlie = Add("charlie", "192.168.1.3", 3);
    Add("alpha", "192.168.1.1", 1);
    Record* bravo = Add("bravo", "192.168.1.2", 2);
    EXPECT_EQ(Column(0), (std::vector<wxString>{"alpha", "bravo", "charlie"}));
    EXPECT_EQ(Column(2), (std::vector<wxString>{"192.168.1.1", "192.168.1.2", "192.168.1.3"}));
    EXPECT_EQ(ctrl()->GetRowObject(RowOf("bravo")), bravo);
    EXPECT_TRUE(list->IsListening(bravo));

    // Adding an object that is already there moves it in the pool; it keeps one row.
    pool->Add(bravo);
    EXPECT_EQ(ctrl()->GetItemCount(), 3);

    bravo->m_Firmware.SetValue("2.0");
    // Here the pool announces the change, where Rename sends an event from the object itself; the
    // row has to follow both ways.
    pool->NotifyChanged(bravo);
    EXPECT_EQ(ctrl()->GetItemText(RowOf("bravo"), 1), "2.0");

    // The record outlives this removal: the list is asked about it afterwards, and the test, now
    // its only owner, deletes it.
    pool->Remove(charlie, true, true, false);
    EXPECT_EQ(Column(0), (std::vector<wxString>{"alpha", "bravo"}));
    EXPECT_FALSE(list->IsListening(charlie));  // it left the pool
    delete charlie;

    pool->Clear(true, true, false);
    EXPECT_EQ(ctrl()->GetItemCount(), 0);
    list->RebuildRows();
    EXPECT_EQ(ctrl()->GetItemCount(), 0);
}

TEST_F(FilterList, TheFilterDecidesWhichObjectsGetRowsAsTheyArriveAndChange)
{
    Add("lamp 1");
    // Matching ignores case: "Lamp 2" passes this filter as "lamp 1" does, while "switch" gets no
    // row.
    Filter("Name=lamp");
    Record* other = Add("switch");
    Record* lamp = Add("Lamp 2");
    EXPECT_EQ(Column(0), (std::vector<wxString>{"lamp 1", "Lamp 2"}));

    // Rename sends a property change event, on which the list applies the filter to this object
    // again.
    other->Rename("lamp 3");  // now passes: gets a row
    EXPECT_EQ(Column(0), (std::vector<wxString>{"lamp 1", "Lamp 2", "lamp 3"}));
    lamp->Rename("dimmer");  // no longer passes: loses it
    EXPECT_EQ(Column(0), (std::vector<wxString>{"lamp 1", "lamp 3"}));
    lamp->Rename("lamp 2b");
    EXPECT_EQ(ctrl()->GetItemCount(), 3);

    // All three names pass the old filter by now, so the count stays at 3 when the filter is
    // emptied.
    Filter("");
    EXPECT_EQ(ctrl()->GetItemCount(), 3);
}

TEST_F(FilterList, ARebuildReturnsToAscendingOrderAndKeepsTheSelection)
{
    for (const char* name : {"a", "b", "c"})
        Add(name);
    static_cast<Record*>(pool->GetFirst())->SetSelected(true);
    // The rows start ascending, so the first click on this heading turns them to descending.
    ClickHeader(0);
    EXPECT_EQ(Column(0), (std::vector<wxString>{"c", "b", "a"}));

    // The filter text was empty already; applying it again still rebuilds the rows, and that drops
    // the descending order.
    Filter("");
    EXPECT_EQ(Column(0), (std::vector<wxString>{"a", "b", "c"}));
    // The rebuild deselected the objects of its rows, as it empties them first.
    EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(FilterList, AltEnterFiltersAndSelectsEveryObjectThatPasses)
{
    Record* a = Add("lamp a");
    Record* b = Add("lamp b");
    Record* c = Add("switch");
    // ChangeValue sends no text event, so the filter takes effect only through the refresh event
    // sent below.
    list->GetFilterField()->GetTextField()->ChangeValue("lamp");
    list->GetFilterField()->GetTextField()->SetInsertionPointEnd();
    wxCommandEvent refresh(wxEVT_BUTTON, bxFilterComboCtrl::ID_REFRESH_BUTTON);
    list->GetFilterField()->GetRefreshButton()->GetEventHandler()->ProcessEvent(refresh);

    wxKeyEvent altEnter(wxEVT_KEY_DOWN);
    altEnter.m_keyCode = WXK_RETURN;
    altEnter.m_altDown = true;
    list->GetFilterField()->GetTextField()->GetEventHandler()->ProcessEvent(altEnter);

    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(c->IsSelected());
    EXPECT_EQ(SelectedRows(), (std::vector<wxString>{"lamp a", "lamp b"}));
    // The request to select everything is spent by one filter pass; otherwise later filtering
    // would go on selecting objects.
    EXPECT_FALSE(list->GetFilterField()->IsSelectAllOnNextFilter());
}

TEST_F(FilterList, RemoveTakesTheSelectedObjectsOutOfThePoolDeselectedFirst)
{
    Record* a = Add("a");
    Record* b = Add("b");
    Record* c = Add("c");
    a->SetSelected(true);
    c->SetSelected(true);
    Recorder recorder;
    // One recorder listens to the pool and to both objects, so its single list shows the order of
    // events across all three senders.
    pool->AddEventHandler(&recorder);
    a->AddEventHandler(&recorder);
    c->AddEventHandler(&recorder);
    const int aliveBefore = Record::alive;

    Menu(bxFilterList::ID_MENU_REMOVE);

    EXPECT_EQ(Column(0), std::vector<wxString>{"b"});
    ASSERT_EQ(pool->GetCount(), 1u);
    EXPECT_EQ(pool->GetFirst(), b);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(c->IsSelected());
    // Both deselections come before the first removal.
    ASSERT_EQ(recorder.heard.size(), 4u);
    EXPECT_EQ(recorder.heard[0].type, bxEVT_OBJECT_DESELECTED);
    EXPECT_EQ(recorder.heard[1].type, bxEVT_OBJECT_DESELECTED);
    EXPECT_EQ(recorder.heard[2].code, bxPOOL_REMOVED);
    EXPECT_EQ(recorder.heard[3].code, bxPOOL_REMOVED);
    // The recorder lives on the stack, so it must be unhooked from everything that could still
    // send to it before the test returns.
    pool->RemoveEventHandler(&recorder);
    a->RemoveEventHandler(&recorder);
    c->RemoveEventHandler(&recorder);

    // Nobody owns them now but the list, which keeps them alive until the
    // pool is cleared.
    EXPECT_FALSE(list->IsListening(a));
    EXPECT_EQ(list->GetRemovedObjects().GetCount(), 2u);
    EXPECT_EQ(Record::alive, aliveBefore);
    pool->Clear(true, true, false);
    // Three records go: "b", which was still in the pool, and "a" and "c", which the list was
    // holding.
    EXPECT_EQ(Record::alive, aliveBefore - 3);
    EXPECT_EQ(list->GetRemovedObjects().GetCount(), 0u);
}

TEST_F(FilterList, RemovedObjectsAreDeletedWithTheListUnlessTheyWentBackOrDied)
{
    Record* back = Add("back");
    Record* dies = Add("dies");
    Record* kept = Add("kept");
    pool->SelectAll();
    list->RemoveSelected();
    EXPECT_EQ(list->GetRemovedObjects().GetCount(), 3u);

    pool->Add(back);  // back in the pool: the pool's owner deletes it
    EXPECT_EQ(ctrl()->GetItemCount(), 1);
    delete dies;      // deleted elsewhere: forgotten, not deleted twice
    EXPECT_EQ(list->GetRemovedObjects().GetCount(), 1u);
    EXPECT_TRUE(list->GetRemovedObjects().Holds(kept));

    // Counted after "dies" is gone, so two records are left: "back" in the pool and "kept" with
    // the list. Deleting the frame deletes the list, which may take only "kept" with it.
    const int alive = Record::alive;
    delete frame;
    frame = nullptr;
    EXPECT_EQ(Record::alive, alive - 1);  // kept
    EXPECT_TRUE(pool->Contains(back));
}

TEST_F(FilterList, RemovedObjectsGoOnlyWithAClearThatDeletesThePoolsObjects)
{
    Record* removed = Add("removed");
    Record* stays = Add("stays");
    removed->SetSelected(true);
    list->RemoveSelected();
    const int alive = Record::alive;

    // A clear that keeps the pool's objects keeps the removed one as well.
    pool->Clear(true, false, false);
    EXPECT_EQ(Record::alive, alive);
    ASSERT_TRUE(list->GetRemovedObjects().Holds(removed));
    EXPECT_EQ(removed->Name(), "removed");
    EXPECT_FALSE(pool->IsClearDeletingObjects());

    // The next clear deletes the pool's objects, and the removed one with them.
    pool->Add(stays);
    pool->Clear(true, true, false);
    EXPECT_EQ(Record::alive, alive - 2);
    EXPECT_EQ(list->GetRemovedObjects().GetCount(), 0u);
}

TEST_F(FilterList, TheColumnChooserHidesAColumnAndShowsItAgainAtTheEnd)
{
    Add("a", "192.168.1.1", 7);
    // An odd width that the column must not get back: shown again, it is measured from its title
    // afresh.
    ctrl()->SetColumnWidth(1, 333);
    std::unique_ptr<wxMenu> menu(list->CreateColumnMenu());
    ASSERT_EQ(menu->GetMenuItemCount(), 4u);
    // Menu ids count through the available columns, not the shown ones. Firmware is number 1 and
    // keeps that id while hidden, so the same command brings it back.
    EXPECT_TRUE(menu->IsChecked(bxFilterList::ID_MENU_COLUMN_FIRST + 1));
    EXPECT_EQ(menu->GetLabelText(bxFilterList::ID_MENU_COLUMN_FIRST + 1), "Firmware");

    Menu(bxFilterList::ID_MENU_COLUMN_FIRST + 1);
    EXPECT_EQ(Texts(list->GetShownTitles()), (std::vector<wxString>{"Name", "IP Address", "Serial Nr"}));
    EXPECT_EQ(ctrl()->GetColumnCount(), 3);
    // With Firmware gone, Serial Nr moves from column 3 to column 2, and its cells move with it.
    EXPECT_EQ(ctrl()->GetItemText(0, 2), "7");
    menu.reset(list->CreateColumnMenu());
    EXPECT_FALSE(menu->IsChecked(bxFilterList::ID_MENU_COLUMN_FIRST + 1));

    Menu(bxFilterList::ID_MENU_COLUMN_FIRST + 1);
    EXPECT_EQ(Texts(list->GetShownTitles()),
              (std::vector<wxString>{"Name", "IP Address", "Serial Nr", "Firmware"}));
    EXPECT_EQ(ctrl()->GetColumnKeys(), list->GetShownTitles());
    EXPECT_EQ(ctrl()->GetColumnWidth(3), list->GetTextExtent("Firmware").x + 70);
    EXPECT_EQ(ctrl()->GetItemText(0, 3), "1.0");

    Menu(bxFilterList::ID_MENU_COLUMN_FIRST + 99);  // no such column: nothing
    EXPECT_EQ(ctrl()->GetColumnCount(), 4);
}

TEST_F(FilterList, TheContextMenuOffersRemove)
{
    std::unique_ptr<wxMenu> menu(list->CreateContextMenu());
    ASSERT_EQ(menu->GetMenuItemCount(), 1u);
    EXPECT_EQ(menu->GetLabelText(bxFilterList::ID_MENU_REMOVE), "Remove");
}

TEST_F(FilterList, RowsShowTheWarningImageOnAnUnreachableAddressInTheListColours)
{
    Add("far", "10.0.0.5");
    Add("near", "192.168.1.5");
    auto imageOf = [&](const wxString& name, int column) {
        wxListItem item;
        item.SetId(RowOf(name));
        item.SetColumn(column);
        // GetItem fills in only the fields named in the mask, so without this the image index
        // would not be read.
        item.SetMask(wxLIST_MASK_IMAGE);
        ctrl()->GetItem(item);
        return item.GetImage();
    };
    // Image 0 is the warning and image 1 the transparent one. Record gives 0 to addresses that
    // begin with "10.", and its name column takes 1 in every row.
    EXPECT_EQ(imageOf("far", 2), 0);
    EXPECT_EQ(imageOf("near", 2), 1);
    EXPECT_EQ(imageOf("far", 0), 1);

    wxImageList* images = list->GetRowImages();
    ASSERT_EQ(images->GetImageCount(), 2);
    const wxImage warning = images->GetBitmap(0).ConvertToImage();
    const wxImage transparent = images->GetBitmap(1).ConvertToImage();
    EXPECT_EQ(warning.GetSize(), wxSize(16, 16));
    EXPECT_TRUE(warning.IsTransparent(0, 0));
    EXPECT_FALSE(warning.IsTransparent(8, 10));
    EXPECT_GT(warning.GetRed(4, 12), 200);  // yellow-orange body
    EXPECT_LT(warning.GetBlue(4, 12), 60);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            ASSERT_TRUE(transparent.IsTransparent(x, y));

    EXPECT_EQ(list->GetBackgroundColour(), wxColour(30, 30, 30));
    EXPECT_EQ(list->GetForegroundColour(), wxColour(150, 150, 150));
    EXPECT_EQ(ctrl()->GetBackgroundColour(), wxColour(30, 30, 30));
    EXPECT_EQ(ctrl()->GetItemTextColour(RowOf("far")), wxColour(150, 150, 150));
}

TEST_F(FilterList, SelectingARowDeselectsObjectsOfAnotherDescriptionExceptGroups)
{
    Record* lamp1 = Add("l1", "1.1.1.1", 0, "Lamp");
    Record* lamp2 = Add("l2", "1.1.1.1", 0, "Lamp");
    SelectRow(RowOf("l2"));  // one kind so far: nothing to deselect
    Record* dimmer = Add("d", "1.1.1.1", 0, "Dimmer");
    Record* group = Add("g", "1.1.1.1", 0, "Group");
    // Selecting through the objects leaves both lamps selected together; the rule about
    // descriptions is put to the test by the row selected next.
    lamp1->SetSelected(true);
    lamp2->SetSelected(true);
    EXPECT_TRUE(lamp1->IsSelected());

    SelectRow(RowOf("d"));
    EXPECT_FALSE(lamp1->IsSelected());
    EXPECT_FALSE(lamp2->IsSelected());
    EXPECT_TRUE(dimmer->IsSelected());

    SelectRow(RowOf("g"));  // a group goes with anything
    EXPECT_TRUE(dimmer->IsSelected());
    EXPECT_TRUE(group->IsSelected());
}

TEST_F(FilterList, AnObjectDestroyedWhileShownLosesItsRow)
{
    Add("a");
    Record* gone = Add("gone");
    delete gone;  // still in the pool, but announced its end
    EXPECT_EQ(Column(0), std::vector<wxString>{"a"});
    // The pool still lists the deleted record, which was added last. Its entry must go before the
    // fixture clears the pool, or the record would be deleted a second time.
    pool->RemoveLast();  // "a" stays, for the pool to delete
}

TEST_F(FilterList, TheDestructorWritesATraceLineOnlyWhenThePoolNoLongerListsIt)
{
    Add("a");
    testing::internal::CaptureStdout();
    delete frame;
    frame = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The list must have unhooked itself from each object and from the pool, as these outlive it
    // and would otherwise send events to a dead handler.
    for (bxObjectWithProperties* object : pool->GetObjects())
        EXPECT_TRUE(object->GetEventHandlers().IsEmpty());
    EXPECT_TRUE(pool->GetEventHandlers().IsEmpty());

    frame = new wxFrame(nullptr, wxID_ANY, "again");
    list = new bxFilterList(frame, wxID_ANY, pool, nullptr, "Devices");
    // Taking the list off the pool's handlers behind its back makes its destructor fail to find
    // itself there, which is the case that writes the line.
    pool->RemoveEventHandler(list);
    testing::internal::CaptureStdout();
    delete frame;
    frame = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Remove Ref m_ObjectPool failed\n");
}

TEST_F(FilterList, APoolDestroyedBeforeTheListLeavesItEmptyAndSafe)
{
    Add("a");
    pool->Clear(true, true, false);
    delete pool;
    // The list knows nothing of this new pool. It was built on the old one, so the rebuild below
    // has to cope with having no pool.
    pool = new bxPool(10);  // for TearDown
    EXPECT_EQ(ctrl()->GetItemCount(), 0);
    list->RebuildRows();
    EXPECT_EQ(ctrl()->GetItemCount(), 0);
    testing::internal::CaptureStdout();
    delete frame;
    frame = nullptr;
    // The pool that listed it is gone, so the list's destructor takes the same path as when its
    // handler was removed by hand.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Remove Ref m_ObjectPool failed\n");
}

}  // namespace
