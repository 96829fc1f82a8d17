// Undo and redo of recorded values, the group limit, forgetting objects and properties.
#include "../Object/SampleObjects.h"
#include "PropertyGridBaseClasses/UndoController.h"

#include <gtest/gtest.h>

#include <memory>

using nfutest::RecordingListener;
using nfutest::SampleDevice;

namespace {

// Runs undo and redo on one sample device whose controller and listener are shared by the tests of
// the fixture. A change is recorded in a fixed order: open a group, record the old value, then set
// the new one. Undo restores the values of the newest group and moves the group to the redo list,
// and Redo takes it back. The lists hold the newest group in front, which the checks by index rely
// on.
class UndoControllerTest : public testing::Test {
protected:
    UndoControllerTest() : device("before")
    {
        device.SetUndoController(&undo);
        device.AddEventHandler(&listener);
    }
    // The listener is destroyed before the device, so it has to be unregistered here, while both
    // still exist.
    ~UndoControllerTest() override { device.RemoveEventHandler(&listener); }

    // One user change: the old value recorded, then the new one set.
    void Change(bxStringProperty& property, const wxString& value)
    {
        undo.BeginUndoGroup();
        // The value is created before SetValue, as it must hold the old text. The controller takes
        // it over; nothing here frees it.
        undo.RecordUndo(&property, property.CreateUndoValue());
        property.SetValue(value);
    }

    // Declared first and so destroyed last: the device and its properties can still reach the
    // controller while they go away.
    bxUndoController undo;
    SampleDevice device;
    RecordingListener listener;
};

TEST_F(UndoControllerTest, UndoAndRedoRestoreWholeGroups)
{
    // The number comes back as the code of the event that Undo sends. The events of Redo carry -1
    // instead.
    device.m_Name.SetChangeNumber(7);
    undo.BeginUndoGroup();
    undo.RecordUndo(&device.m_Name, device.m_Name.CreateUndoValue());
    undo.RecordUndo(&device.m_Serial, device.m_Serial.CreateUndoValue());
    device.m_Name.SetValue("after");
    device.m_Serial.SetValue("99");

    undo.Undo();
    EXPECT_EQ(device.Name(), "before");
    EXPECT_EQ(device.m_Serial.GetValue(), "-");
    // One Undo covers both values of the group and sends one event for each, the name first, as it
    // was recorded first.
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[0].type, bxEVT_PROPERTY_CHANGED);
    EXPECT_EQ(listener.events[0].code, 7);
    EXPECT_EQ(listener.events[0].clientData, nullptr);
    EXPECT_TRUE(device.IsChangePending());
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_TRUE(undo.CanRedo());

    listener.events.clear();
    undo.Redo();
    EXPECT_EQ(device.Name(), "after");
    EXPECT_EQ(device.m_Serial.GetValue(), "99");
    EXPECT_EQ(listener.Codes(), (std::vector<int>{-1, -1}));
    EXPECT_TRUE(undo.CanUndo());

    undo.Undo();
    undo.Undo();  // nothing left: nothing happens
    EXPECT_EQ(device.Name(), "before");
}

TEST_F(UndoControllerTest, OnlyTheLastThirtyChangesCanBeUndone)
{
    // The 31st group pushes out the oldest one, which held "before". Thirty undos therefore end at
    // "v1".
    for (int i = 1; i <= 31; ++i)
        Change(device.m_Name, wxString::Format("v%d", i));
    EXPECT_EQ(undo.GetUndoList().size(), 30u);
    for (int i = 0; i < 30; ++i)
        undo.Undo();
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_EQ(device.Name(), "v1");
    EXPECT_EQ(undo.GetRedoList().size(), 30u);
}

TEST_F(UndoControllerTest, UnrecordableValuesAreFreedAtOnce)
{
    undo.RecordUndo(&device.m_Name, device.m_Name.CreateUndoValue());  // no group yet
    device.m_Serial.SetFlags(device.m_Serial.GetFlags() | bxPROP_NO_UNDO);
    undo.BeginUndoGroup();
    undo.RecordUndo(&device.m_Serial, device.m_Serial.CreateUndoValue());
    undo.RecordUndo(&device.m_Name, nullptr);
    // The group itself was opened and stays in the list, although neither value recorded into it
    // was kept.
    ASSERT_EQ(undo.GetUndoList().size(), 1u);
    EXPECT_TRUE(undo.GetUndoList().front().entries.empty());
}

TEST_F(UndoControllerTest, DiscardingGroups)
{
    Change(device.m_Name, "one");
    Change(device.m_Name, "two");
    Change(device.m_Name, "three");
    // Discarding drops the record and not the value: the name is still "three". The next Undo
    // applies the group of the second change and goes straight to "one".
    undo.DiscardNewestGroup();
    undo.Undo();
    EXPECT_EQ(device.Name(), "one");
    // A null list is accepted and leaves the groups alone; the next line removes the last one.
    undo.DiscardOldestGroup(nullptr);
    undo.DiscardOldestGroup(const_cast<bxUndoList*>(&undo.GetUndoList()));
    EXPECT_FALSE(undo.CanUndo());
    undo.Clear();
    EXPECT_FALSE(undo.CanRedo());
}

TEST_F(UndoControllerTest, DestroyedPropertiesAndObjectsAreForgotten)
{
    auto other = std::make_unique<SampleDevice>("other");
    other->SetUndoController(&undo);
    Change(other->m_Name, "changed");
    Change(device.m_Name, "mine");
    {
        bxStringProperty temporary(&device, "Temporary", wxPG_LABEL, 0, "t");
        Change(temporary, "t2");
    }
    ASSERT_EQ(undo.GetUndoList().size(), 3u);
    // The newest group belonged to the property that has just gone out of scope. It is emptied but
    // keeps its place, so the count stays 3 and an Undo on it changes nothing.
    EXPECT_TRUE(undo.GetUndoList()[0].entries.empty());

    other.reset();
    EXPECT_TRUE(undo.GetUndoList()[2].entries.empty());
    // What is left still undoes safely.
    undo.Undo();
    undo.Undo();
    undo.Undo();
    EXPECT_EQ(device.Name(), "before");
}

TEST_F(UndoControllerTest, ForgettingRemovesEntriesFromBothLists)
{
    Change(device.m_Name, "a");
    Change(device.m_Serial, "b");
    // Moves the serial's group to the redo list, so that the two calls below find one entry in
    // each list.
    undo.Undo();
    undo.ForgetProperty(&device.m_Serial);
    EXPECT_TRUE(undo.GetRedoList().front().entries.empty());
    undo.ForgetObject(&device);
    EXPECT_TRUE(undo.GetUndoList().front().entries.empty());
}

}  // namespace
