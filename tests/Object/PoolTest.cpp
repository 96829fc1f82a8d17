// Pools: capacity, ordering, the notification codes, selection and filtered queries.
#include "Object/Pool.h"
#include "SampleObjects.h"

#include <gtest/gtest.h>

#include <memory>

using nfutest::RecordingListener;
using nfutest::SampleDevice;

namespace {

// Drives a pool with three named objects and compares the resulting order and the notification
// codes with what each call should cause. The fixture's listener hears the pool, not the objects;
// tests that need the objects' own events register a second listener on them. Most setup passes
// false for notification, so the recorded codes belong to the call under test. The pool holds
// plain pointers and deletes an object only when asked, so listeners local to a test must be
// detached from objects or pools that outlive them.
class PoolTest : public testing::Test {
protected:
    PoolTest() : pool(100), a("a"), b("b"), c("c") { pool.AddEventHandler(&listener); }

    // Reads the order through the object names. The cast relies on the tests putting nothing but
    // SampleDevice objects into the pool.
    std::vector<wxString> Order() const
    {
        std::vector<wxString> names;
        for (bxObjectWithProperties* object : pool.GetObjects())
            names.push_back(static_cast<SampleDevice*>(object)->Name());
        return names;
    }
    // Gives the order a, b, c without notifying, so the listener's record is still empty
    // afterwards.
    void Fill()
    {
        pool.Add(&a, false);
        pool.Add(&b, false);
        pool.Add(&c, false);
    }

    RecordingListener listener;  // outlives the pool, which announces its destruction
    bxPool pool;
    SampleDevice a, b, c;
};

using Names = std::vector<wxString>;

TEST_F(PoolTest, RefusesBeyondCapacityWithoutNotifying)
{
    bxPool small(2);
    small.AddEventHandler(&listener);
    EXPECT_TRUE(small.Add(&a));
    EXPECT_TRUE(small.Prepend(&b));
    // Drops the two events from filling the pool, so that an empty record below proves the
    // refusals silent.
    listener.events.clear();

    EXPECT_FALSE(small.Add(&c));
    EXPECT_FALSE(small.Prepend(&c));
    // The capacity is tested before the earlier entry is taken out.
    EXPECT_FALSE(small.Add(&a));
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(small.GetCount(), 2u);
    EXPECT_FALSE(small.Contains(&c));
}

TEST_F(PoolTest, AddingAgainMovesTheObjectUnlessDuplicatesAreKept)
{
    Fill();
    // Moves a from the front to the end, b c a. The listener hears a single 6002 and no 6003 for
    // the entry taken out.
    EXPECT_TRUE(pool.Add(&a));
    EXPECT_EQ(Order(), (Names{"b", "c", "a"}));
    EXPECT_EQ(listener.Codes(), (std::vector<int>{6002}));

    EXPECT_TRUE(pool.Prepend(&c, false));
    EXPECT_EQ(Order(), (Names{"c", "b", "a"}));

    // The third argument keeps the earlier entry, so c now stands at both ends.
    EXPECT_TRUE(pool.Add(&c, false, true));
    EXPECT_EQ(Order(), (Names{"c", "b", "a", "c"}));
}

TEST_F(PoolTest, EachChangeIsAnnouncedWithItsCodeAndObject)
{
    struct Case {
        const char* what;
        std::function<void(bxPool&, SampleDevice&)> change;
        int code;
        // True where the event concerns one object and carries it as client data; changes to the
        // whole pool carry null.
        bool objectAsClientData;
    };
    const Case cases[] = {
        {"Add", [](bxPool& p, SampleDevice& o) { p.Add(&o); }, 6002, true},
        {"Prepend", [](bxPool& p, SampleDevice& o) { p.Prepend(&o); }, 6002, true},
        {"Remove", [](bxPool& p, SampleDevice& o) { p.Remove(&o); }, 6003, true},
        {"NotifyChanged", [](bxPool& p, SampleDevice& o) { p.NotifyChanged(&o); }, 6004, true},
        {"Clear", [](bxPool& p, SampleDevice&) { p.Clear(); }, 6005, false},
        {"EndUpdate", [](bxPool& p, SampleDevice&) { p.EndUpdate(); }, 6006, false},
        {"BeginUpdate", [](bxPool& p, SampleDevice&) { p.BeginUpdate(false); }, 6007, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        bxPool target(10);
        SampleDevice object("x");
        // The object is already inside, so Remove has something to take out, while Add and Prepend
        // move it and still send just one event.
        target.Add(&object, false);
        RecordingListener heard;
        target.AddEventHandler(&heard);
        test.change(target, object);
        ASSERT_EQ(heard.events.size(), 1u);
        EXPECT_EQ(heard.events[0].type, bxEVT_POOL);
        EXPECT_EQ(heard.events[0].code, test.code);
        EXPECT_EQ(heard.events[0].sender, &target);
        EXPECT_EQ(heard.events[0].clientData, test.objectAsClientData ? &object : nullptr);
        // The listener was declared after the pool and goes first, so it must be detached before
        // the pool announces its own destruction.
        target.RemoveEventHandler(&heard);
    }
}

TEST_F(PoolTest, BeginUpdateCanBePosted)
{
    pool.BeginUpdate(true);
    EXPECT_TRUE(listener.events.empty());
    pool.ProcessPendingEvents();
    EXPECT_EQ(listener.Codes(), (std::vector<int>{6007}));
}

TEST_F(PoolTest, RemoveTakesEntriesFromTheFrontAndDeletesOnlyWhenAsked)
{
    pool.Add(&a, false);
    pool.Add(&b, false);
    pool.Add(&a, false, true);
    // With the third argument true only the first entry goes: a b a becomes b a, with one 6003.
    pool.Remove(&a, true, true);
    EXPECT_EQ(Order(), (Names{"b", "a"}));
    EXPECT_EQ(listener.Codes(), (std::vector<int>{6003}));

    pool.Add(&a, false, true);
    listener.events.clear();
    // By default all entries of the object go: b a a becomes b, and each one taken out sends its
    // own 6003.
    pool.Remove(&a);
    EXPECT_EQ(Order(), (Names{"b"}));
    EXPECT_EQ(listener.Codes(), (std::vector<int>{6003, 6003}));

    listener.events.clear();
    pool.Remove(&c);  // not in the pool
    EXPECT_TRUE(listener.events.empty());

    // Created without an owner because the pool deletes it below. It is listed twice, yet the
    // watcher must hear exactly one destruction.
    auto* doomed = new SampleDevice("doomed");
    RecordingListener watcher;
    doomed->AddEventHandler(&watcher);
    pool.Add(doomed, false);
    pool.Add(doomed, false, true);
    pool.Remove(doomed, true, false, true);  // gone: the pool no longer lists it
    EXPECT_EQ(watcher.Count(bxEVT_OBJECT_DESTROYED), 1u);
    EXPECT_EQ(Order(), (Names{"b"}));
}

TEST_F(PoolTest, ClearAnnouncesOnceAfterThePoolIsEmpty)
{
    Fill();
    a.SetSelected(true, false);
    c.SetSelected(true, false);
    RecordingListener objectListener;
    pool.AddEventHandlerToAll(&objectListener);
    // Starts at a value the pool never has here, so the zero below can only come from the
    // reaction.
    size_t countWhenCleared = 99;
    listener.reaction = [&](wxCommandEvent&) { countWhenCleared = pool.GetCount(); };

    // Notifies, deletes nothing and deselects. Of the three objects a and c were selected, hence
    // two deselection events.
    pool.Clear(true, false, true);
    EXPECT_EQ(listener.Codes(), (std::vector<int>{6005}));
    EXPECT_EQ(countWhenCleared, 0u);
    EXPECT_FALSE(a.IsSelected());
    EXPECT_FALSE(c.IsSelected());
    // Only the selected objects report their deselection.
    EXPECT_EQ(objectListener.Count(bxEVT_OBJECT_DESELECTED), 2u);
    // The reaction refers to a local variable of this test, and the pool announces its destruction
    // after the test body has ended. Left registered, the listener would write to a variable that
    // is gone.
    pool.RemoveEventHandler(&listener);
    for (SampleDevice* object : {&a, &b, &c})
        object->RemoveEventHandler(&objectListener);
}

TEST_F(PoolTest, ClearWithDeletionDeletesEachObjectOnce)
{
    RecordingListener watcher;
    auto* first = new SampleDevice("1");
    auto* second = new SampleDevice("2");
    first->AddEventHandler(&watcher);
    second->AddEventHandler(&watcher);
    pool.Add(first, false);
    pool.Add(second, false);
    pool.Add(first, false, true);  // a kept duplicate must not be deleted twice
    // Notification is off and deletion on. The list is first, second, first, and the watcher hears
    // two destructions for the three entries.
    pool.Clear(false, true);
    EXPECT_TRUE(pool.IsEmpty());
    EXPECT_EQ(watcher.Count(bxEVT_OBJECT_DESTROYED), 2u);
    // Asking an emptied pool about an object it deleted looks at no object.
    EXPECT_FALSE(pool.Contains(first));
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(PoolTest, NextAndPreviousWithAndWithoutWrap)
{
    Fill();
    SampleDevice absent("absent");
    struct Case {
        bxObjectWithProperties* result;
        bxObjectWithProperties* expected;
    };
    // The order is a, b, c. For an object not in the pool the two directions differ: Next gives
    // null even with wrap, while Previous with wrap gives the last entry, c.
    const Case cases[] = {
        {pool.Next(&a, false), &b},        {pool.Next(&c, false), nullptr},
        {pool.Next(&c, true), &a},         {pool.Next(&absent, true), nullptr},
        {pool.Previous(&b, false), &a},    {pool.Previous(&a, false), nullptr},
        {pool.Previous(&a, true), &c},     {pool.Previous(&absent, true), &c},
        {pool.Previous(&absent, false), nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].result, cases[i].expected) << "case " << i;
}

TEST_F(PoolTest, InsertAfterAndRemoveAtTheEnds)
{
    SampleDevice d("d"), e("e"), f("f");
    Fill();
    // Puts d behind a and e behind c. An anchor that is not in the pool sends the new object, f,
    // to the end.
    pool.InsertAfter(&a, &d);
    pool.InsertAfter(&c, &e);
    SampleDevice absent("absent");
    pool.InsertAfter(&absent, &f);
    EXPECT_EQ(Order(), (Names{"a", "d", "b", "c", "e", "f"}));
    EXPECT_TRUE(listener.events.empty());

    pool.RemoveFirst();
    pool.RemoveLast();
    EXPECT_EQ(Order(), (Names{"d", "b", "c", "e"}));
    EXPECT_TRUE(pool.Contains(&d));
    EXPECT_FALSE(pool.Contains(&a));
    // Asks for the neighbour again, since removing both ends must leave the order between the
    // remaining entries intact.
    EXPECT_EQ(pool.Next(&c, false), &e);
}

TEST_F(PoolTest, SelectionQueriesAndBulkSelection)
{
    Fill();
    EXPECT_EQ(pool.GetFirstSelected(), nullptr);
    b.SetSelected(true, false);
    c.SetSelected(true, false);
    bxObjectWithPropertiesPool selected;
    pool.GetSelected(&selected);
    ASSERT_EQ(selected.GetCount(), 2u);
    EXPECT_EQ(selected[0], &b);
    EXPECT_EQ(pool.GetFirstSelected(), &b);
    // Selection and filter must both hold: b is selected first but has another name, so c is the
    // answer.
    EXPECT_EQ(pool.GetFirstSelected("GenericName==c"), &c);

    RecordingListener objectListener;
    pool.AddEventHandlerToAll(&objectListener);
    pool.SelectAll();
    EXPECT_EQ(objectListener.Count(bxEVT_OBJECT_SELECTED), 1u);  // only a was not selected
    pool.DeselectSelected();
    EXPECT_EQ(objectListener.Count(bxEVT_OBJECT_DESELECTED), 3u);
    pool.SelectAll(false);
    pool.DeselectAll(false);
    // One selection and three deselections were heard before; the two calls with false add nothing
    // to these four.
    EXPECT_EQ(objectListener.events.size(), 4u);
    EXPECT_EQ(pool.GetFirstSelected(), nullptr);
    pool.RemoveEventHandlerFromAll(&objectListener);
    EXPECT_FALSE(a.HasEventHandler(&objectListener));
}

TEST_F(PoolTest, FilteredQueries)
{
    Fill();
    bxObjectWithPropertiesPool list;
    SampleDevice earlier("earlier");
    // An entry already in the list stays in front of the results, here because it passes the
    // filter too.
    list.Append(&earlier);
    pool.GetFiltered(&list, "GenericName!=b");
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list[0], &earlier);
    EXPECT_EQ(list[1], &a);
    EXPECT_EQ(list[2], &c);

    // The index counts passing objects only: a is 0 and c is 1, so 2 gives null. Without a filter
    // 2 is c, counted over a, b, c.
    EXPECT_EQ(pool.GetFilteredItem(1, "GenericName!=b"), &c);
    EXPECT_EQ(pool.GetFilteredItem(2, "GenericName!=b"), nullptr);
    EXPECT_EQ(pool.GetFilteredItem(-1, wxString()), nullptr);
    EXPECT_EQ(pool.GetFilteredItem(2, wxString()), &c);
    EXPECT_EQ(pool.GetFiltered(nullptr, wxString()), nullptr);
}

TEST_F(PoolTest, AnObjectMayBeInSeveralPools)
{
    auto other = std::make_unique<bxPool>(10);
    Fill();
    other->Add(&b);
    other->Add(&a);
    other->Add(&b, false, true);
    // The other pool holds b a b at this point and must keep both entries of b, as membership
    // belongs to each pool separately.
    pool.Remove(&b);
    EXPECT_FALSE(pool.Contains(&b));
    EXPECT_TRUE(other->Contains(&b));
    EXPECT_EQ(other->Next(&a, false), &b);
    // Takes out only the first b, leaving a b, so the pool still contains b through its second
    // entry.
    other->Remove(&b, false, true);
    EXPECT_EQ(other->GetFirst(), &a);
    EXPECT_TRUE(other->Contains(&b));

    // A pool that is gone (with objects still in it) leaves them free to
    // join any other pool.
    other.reset();
    bxPool third(10);
    EXPECT_FALSE(third.Contains(&a));
    EXPECT_TRUE(third.Add(&a));
    EXPECT_TRUE(third.Add(&b));
    EXPECT_EQ(third.Next(&a, false), &b);
    EXPECT_TRUE(pool.Contains(&a));
    // The reverse check: leaving the first pool must not end the membership in the third.
    pool.Remove(&a);
    EXPECT_TRUE(third.Contains(&a));
}

TEST_F(PoolTest, DestroyingThePoolLeavesItsObjectsAlive)
{
    RecordingListener watcher;
    a.AddEventHandler(&watcher);
    {
        bxPool temporary(5);
        temporary.Add(&a);
    }
    EXPECT_EQ(watcher.Count(bxEVT_OBJECT_DESTROYED), 0u);
    // The watcher is local while a belongs to the fixture and is destroyed later, so it has to be
    // detached here.
    a.RemoveEventHandler(&watcher);
}

}  // namespace
