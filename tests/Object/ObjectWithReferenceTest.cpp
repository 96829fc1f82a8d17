// Listener registration and the three ways an object notifies its listeners.
#include "Object/ObjectWithReference.h"
#include "SampleObjects.h"

#include <gtest/gtest.h>

#include <memory>

using nfutest::RecordingListener;

namespace {

// Registers recording listeners on an object and checks what reaches them when it sends at once,
// posts for later or is destroyed. Each listener stores the fields of every event it hears, then
// runs its optional reaction inside the same call, so a test can change the registration or
// inspect the sender in the middle of a notification. Posted events wait until
// ProcessPendingEvents is called on the object. A listener still registered when the object goes
// hears one more event, so it must exist until then or be removed first.
TEST(ObjectWithReferenceTest, RegistersEachHandlerOnce)
{
    RecordingListener a, b;  // listeners outlive what they listen to
    bxObjectWithReference object;
    object.AddEventHandler(&a);
    object.AddEventHandler(&a);
    object.AddEventHandler(&b);
    object.AddEventHandler(nullptr);
    EXPECT_EQ(object.GetEventHandlers().GetCount(), 2u);

    EXPECT_TRUE(object.RemoveEventHandler(&a));
    EXPECT_FALSE(object.HasEventHandler(&a));
    EXPECT_FALSE(object.RemoveEventHandler(&a));
    EXPECT_FALSE(object.RemoveEventHandler(nullptr));
    EXPECT_EQ(object.GetEventHandlers().GetCount(), 1u);

    object.RemoveAllEventHandlers();
    EXPECT_TRUE(object.GetEventHandlers().IsEmpty());
    object.SendEvent(bxEVT_POOL, nullptr, 1, wxString());
    EXPECT_TRUE(b.events.empty());
}

TEST(ObjectWithReferenceTest, SendEventBuildsTheNotification)
{
    RecordingListener listener;
    bxObjectWithReference object;
    object.AddEventHandler(&listener);
    // Only the address counts: the listener must get this very pointer back as client data.
    int payload = 0;
    object.SendEvent(bxEVT_POOL, &payload, 6004, "note");

    ASSERT_EQ(listener.events.size(), 1u);
    const nfutest::HeardEvent& heard = listener.events[0];
    EXPECT_EQ(heard.type, bxEVT_POOL);
    EXPECT_EQ(heard.id, -1);
    EXPECT_EQ(heard.sender, &object);
    EXPECT_EQ(heard.clientData, &payload);
    EXPECT_EQ(heard.code, 6004);
    EXPECT_EQ(heard.text, "note");
}

TEST(ObjectWithReferenceTest, ListenersMayChangeTheListWhileBeingNotified)
{
    RecordingListener first, second, third, late;
    bxObjectWithReference object;
    object.AddEventHandler(&first);
    object.AddEventHandler(&second);
    object.AddEventHandler(&third);
    first.reaction = [&](wxCommandEvent&) {
        object.RemoveEventHandler(&first);
        object.AddEventHandler(&late);
    };
    // Removes a listener whose turn in the same round is still to come, the case where walking the
    // live list would skip it.
    second.reaction = [&](wxCommandEvent&) { object.RemoveEventHandler(&third); };

    object.SendEvent(bxEVT_POOL, nullptr, 1, wxString());
    // Every listener of the list as it was is called once; the changes count
    // from the next notification.
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_EQ(second.events.size(), 1u);
    EXPECT_EQ(third.events.size(), 1u);
    EXPECT_TRUE(late.events.empty());

    // After the first round the list holds second and late. So first and third stay at one event,
    // second reaches two and late hears its first.
    object.SendEvent(bxEVT_POOL, nullptr, 2, wxString());
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_EQ(second.events.size(), 2u);
    EXPECT_EQ(third.events.size(), 1u);
    EXPECT_EQ(late.events.size(), 1u);
}

// Posting calls no listener by itself. One pass over the object's queue then delivers the event to
// both listeners, with the object as sender.
TEST(ObjectWithReferenceTest, PostEventArrivesThroughThePendingQueue)
{
    RecordingListener a, b;
    bxObjectWithReference object;
    object.AddEventHandler(&a);
    object.AddEventHandler(&b);
    object.PostEvent(bxEVT_POOL, nullptr, 6007, "later");
    EXPECT_TRUE(a.events.empty());
    EXPECT_TRUE(b.events.empty());

    object.ProcessPendingEvents();
    ASSERT_EQ(a.events.size(), 1u);
    ASSERT_EQ(b.events.size(), 1u);
    EXPECT_EQ(a.events[0].code, 6007);
    EXPECT_EQ(a.events[0].text, "later");
    EXPECT_EQ(b.events[0].sender, &object);

    object.PostEvent(bxEVT_POOL, nullptr, 1, wxString());
    // Drops the queued event, so the pass that follows finds nothing and the count for a stays at
    // one.
    object.DeletePendingEvents();
    object.ProcessPendingEvents();
    EXPECT_EQ(a.events.size(), 1u);
}

TEST(ObjectWithReferenceTest, DestructionIsAnnouncedInRegistrationOrderBeforeTheMemoryGoes)
{
    auto object = std::make_unique<bxObjectWithReference>();
    // Kept for the comparison after the reset, when the pointer may be compared but no longer
    // followed.
    bxObjectWithReference* address = object.get();
    // Declared after the object, these would go before it at the end of the scope. The explicit
    // reset below destroys the object while both still exist.
    RecordingListener a, b;
    // Registered as b, then a, against the order of declaration, so that only the registration
    // order gives the expected result.
    object->AddEventHandler(&b);
    object->AddEventHandler(&a);
    std::vector<RecordingListener*> order;
    // Both reactions combine their finding into this flag, so one listener found missing turns it
    // false for good.
    bool stillListed = true;
    for (RecordingListener* listener : {&a, &b}) {
        listener->reaction = [&, listener](wxCommandEvent& event) {
            order.push_back(listener);
            // The object's base part is still alive while it announces.
            auto* sender = static_cast<bxObjectWithReference*>(event.GetEventObject());
            stillListed = stillListed && sender->HasEventHandler(listener);
        };
    }
    object.reset();

    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], &b);
    EXPECT_EQ(order[1], &a);
    EXPECT_TRUE(stillListed);
    for (const RecordingListener* listener : {&a, &b}) {
        ASSERT_EQ(listener->events.size(), 1u);
        EXPECT_EQ(listener->events[0].type, bxEVT_OBJECT_DESTROYED);
        EXPECT_EQ(listener->events[0].sender, address);
        EXPECT_EQ(listener->events[0].code, -1);
        EXPECT_EQ(listener->events[0].clientData, nullptr);
        EXPECT_TRUE(listener->events[0].text.empty());
    }
}

TEST(ObjectWithReferenceTest, EventTypesAreDistinct)
{
    const wxEventType types[] = {bxEVT_OBJECT_DESTROYED, bxEVT_POOL, bxEVT_OBJECT_SELECTED, bxEVT_OBJECT_DESELECTED,
                                 bxEVT_PROPERTY_CHANGED};
    for (size_t i = 0; i < std::size(types); ++i) {
        EXPECT_NE(types[i], wxEVT_NULL);
        // Starting at i + 1 compares each pair once and no type with itself.
        for (size_t j = i + 1; j < std::size(types); ++j)
            EXPECT_NE(types[i], types[j]);
    }
}

TEST(ObjectWithReferenceTest, ObjectsAreCreatableByClassName)
{
    for (const char* name : {"bxObject", "bxObjectWithReference"}) {
        // The caller owns the created object. An unknown class name gives null, hence the ASSERT
        // before the first use.
        std::unique_ptr<wxObject> object(wxCreateDynamicObject(name));
        ASSERT_TRUE(object) << name;
        EXPECT_EQ(wxString(object->GetClassInfo()->GetClassName()), name);
        EXPECT_TRUE(object->IsKindOf(wxCLASSINFO(bxObject)));
    }
}

}  // namespace
