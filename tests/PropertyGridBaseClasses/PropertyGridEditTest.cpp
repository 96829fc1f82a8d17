// The grid at work on objects: building from one or several objects,
// applying an entry to each of them (confirmation, undo groups, running
// numbers, notifications), keeping in step with changes from elsewhere, and
// undo restoring what the grid changed. The grid's own events are sent, not
// simulated input.
#include "../Object/SampleObjects.h"
#include "TestTexts.h"
#include "PropertyGridBaseClasses/BoolProperty.h"
#include "PropertyGridBaseClasses/ColorProperty.h"
#include "PropertyGridBaseClasses/IntProperty.h"
#include "PropertyGridBaseClasses/MultiIntProperty.h"
#include "PropertyGridBaseClasses/PropertyGrid.h"
#include "PropertyGridBaseClasses/UndoController.h"
#include "PropertyGridBaseClasses/UniverseProperty.h"
#include "support/MessageBoxRecorder.h"
#include "support/ToolkitSession.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

#include <memory>

using nfutest::MessageBoxRecorder;
using nfutest::Names;
using nfutest::RecordingListener;

namespace {

// A string property that counts the right-clicks on its item.
class ClickableProperty : public bxStringProperty {
public:
    using bxStringProperty::bxStringProperty;
    // Keeps the arguments of the latest call, so a test can see that the click arrived, from which
    // grid and with which full label.
    void OnRightClick(wxPropertyGrid* grid, const wxString& label) override
    {
        clickedIn = grid;
        clickedLabel = label;
    }
    wxPropertyGrid* clickedIn = nullptr;
    wxString clickedLabel;
};

// A lamp with a property for every way the grid treats one.
class Lamp : public bxObjectWithProperties {
public:
    explicit Lamp(bxPropertyGrid* grid, const wxString& name = "Lamp", bool withExtra = false)
        : bxObjectWithProperties(grid),
          m_Generic(this, "Generic"),
          m_Name(this, "Name", wxPG_LABEL, 0, name),
          m_Address(this, "Address", wxPG_LABEL, bxPROP_CONTINUE_NUMBERING, 1),
          m_Mode(this, "Mode", wxPG_LABEL, bxPROP_CONFIRM, "auto"),
          m_Level(this, "Level", wxPG_LABEL, bxPROP_NOTIFY_OWNER, 0),
          m_Note(this, "Note", wxPG_LABEL, bxPROP_NO_UNDO, "-"),
          m_Key(this, "Key", wxPG_LABEL, bxPROP_PASSWORD, "k"),
          m_Serial(this, "Serial", wxPG_LABEL, bxPROP_DISABLED, "s"),
          m_Platform(this, "Platform", wxPG_LABEL, bxPROP_HIDDEN, 3),
          m_Clickable(this, "Clickable"),
          m_Position(this, "Position", Names({"X", "Y"})),
          m_Universe(this, "Universe"),
          m_Extra(this, "Extra")
    {
        // This number comes back as the code of the change event, which lets a listener tell which
        // property was changed.
        m_Name.SetChangeNumber(11);
        // Both ends belong to the range. An entry of 101 on a level of 100 is stored as 0, not cut
        // down to 100.
        m_Level.SetRange(0, 100);
        for (bxProperty* property :
             std::initializer_list<bxProperty*>{&m_Generic, &m_Name, &m_Address, &m_Mode, &m_Level, &m_Note, &m_Key,
                                                &m_Serial, &m_Platform, &m_Clickable, &m_Position, &m_Universe})
            AddProperty(property);
        // m_Extra is constructed in any case but registered only on request. Two lamps can so
        // differ in their set of properties, which is what the tests of shared properties need.
        if (withExtra)
            AddProperty(&m_Extra);
    }

    // Called for properties with bxPROP_NOTIFY_OWNER; the labels are collected in order, so a test
    // sees both how often and for what the hook ran.
    void OnPropertyChanged(const wxString& label) override { notified.Add(label); }

    bxCategoryProperty m_Generic;
    bxStringProperty m_Name;
    bxUIntProperty m_Address;
    bxStringProperty m_Mode;
    bxIntProperty m_Level;
    bxStringProperty m_Note;
    bxStringProperty m_Key;
    bxStringProperty m_Serial;
    bxUIntProperty m_Platform;
    ClickableProperty m_Clickable;
    bxMultiIntProperty m_Position;
    bxUniverseProperty m_Universe;
    bxStringProperty m_Extra;
    wxArrayString notified;
};

class PropertyGridEditTest : public testing::Test {
protected:
    // The members are built in the order of their declaration: the frame before the grid that is
    // its child, and the grid before the lamps that are given a pointer to it.
    PropertyGridEditTest()
        : frame(new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(420, 520))),
          grid(new bxPropertyGrid(frame)),
          first(grid, "Lamp 1"),
          second(grid, "Lamp 2")
    {
        // Grid and lamps share one controller, so that the values of both lamps land in the group
        // of the same entry and one Undo restores them together.
        grid->SetUndoController(&undo);
        first.SetUndoController(&undo);
        second.SetUndoController(&undo);
        first.AddEventHandler(&listener);
        second.AddEventHandler(&listener);
    }
    ~PropertyGridEditTest() override
    {
        // The lamps are members and outlive the frame deleted below. They let go of the listener
        // and the grid first, since deleting the frame deletes the grid too and would leave them
        // with a dangling pointer.
        first.RemoveEventHandler(&listener);
        second.RemoveEventHandler(&listener);
        first.SetPropertyGrid(nullptr);
        second.SetPropertyGrid(nullptr);
        delete frame;  // the grid stops listening to the objects
    }

    void EditBoth()
    {
        // Selecting an object puts it into its grid. The explicit tick then builds the items at
        // once, so the tests need not wait for the refresh timer.
        first.SetSelected(true);
        second.SetSelected(true);
        grid->RefreshTick();
    }
    wxPGProperty* Item(const wxString& label) const { return grid->GetPropertyByName(label); }
    // The user's entry, through the grid's own change event; then the posted
    // notifications are delivered.
    void Enter(const wxString& label, const wxVariant& value)
    {
        // A failed assertion leaves only this helper, not the calling test: with no such item
        // nothing is entered, and the test goes on to its own checks.
        ASSERT_TRUE(Item(label)) << label;
        grid->ChangePropertyValue(label, value);
        wxTheApp->ProcessPendingEvents();
    }

    // Deleted by the destructor; the grid belongs to the frame as its child window and is not
    // deleted separately.
    wxFrame* frame;
    bxPropertyGrid* grid;
    bxUndoController undo;
    Lamp first, second;
    RecordingListener listener;
};

TEST_F(PropertyGridEditTest, DifferingValuesShowUnspecifiedAndAnEntrySetsEveryObject)
{
    EditBoth();
    // The lamps are called "Lamp 1" and "Lamp 2", so there is no common name to show. Their mode
    // is "auto" in both and appears as a normal value.
    EXPECT_TRUE(Item("GenericName")->IsValueUnspecified());
    EXPECT_EQ(Item("GenericName")->GetDisplayedString(), "<..>");
    EXPECT_EQ(grid->GetUnspecifiedValueAppearance().GetText(), "<..>");
    EXPECT_FALSE(Item("GenericMode")->IsValueUnspecified());

    // Selecting the lamps has already sent events, which would spoil the counts below.
    listener.events.clear();
    Enter("GenericName", wxVariant("Stage"));
    EXPECT_EQ(first.m_Name.GetValue(), "Stage");
    EXPECT_EQ(second.m_Name.GetValue(), "Stage");
    // The running number is the object's place within one entry, from 0 in order of selection.
    // Numbered values are derived from it.
    EXPECT_EQ(first.m_Name.GetRunningNumber(), 0);
    EXPECT_EQ(second.m_Name.GetRunningNumber(), 1);
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.Count(bxEVT_PROPERTY_CHANGED), 2u);
    EXPECT_EQ(listener.events[0].sender, &first);
    EXPECT_EQ(listener.events[1].sender, &second);
    // The grid passes itself as the source of the change. By this it tells its own changes from
    // those made elsewhere and does without a rebuild.
    EXPECT_EQ(listener.events[1].clientData, grid);
    // The change number given to m_Name in the Lamp constructor.
    EXPECT_EQ(listener.events[1].code, 11);
    EXPECT_FALSE(grid->IsRebuildNeeded());  // the grid's own change needs no rebuild

    // Continuing numbers: the second object follows the first by the step.
    Enter("GenericAddress", wxVariant(5L));
    EXPECT_EQ(first.m_Address.GetValue(), 5u);
    // The second lamp has running number 1 and gets 5 + 1 = 6. Without the numbering flag both
    // would hold 5.
    EXPECT_EQ(second.m_Address.GetValue(), 6u);
}

TEST_F(PropertyGridEditTest, AnEntryCorrectedByTheObjectsIsShownAsStored)
{
    // Both levels start at the upper end of the range, so the entry below is exactly one step past
    // it.
    first.m_Level.SetValue(100);
    second.m_Level.SetValue(100);
    EditBoth();
    Enter("GenericLevel", wxVariant(101L));  // past the end: both wrap to the start
    EXPECT_EQ(first.m_Level.GetValue(), 0);
    EXPECT_EQ(second.m_Level.GetValue(), 0);
    EXPECT_EQ(Item("GenericLevel")->GetValue().GetLong(), 0);  // the grid shows what was stored
}

TEST_F(PropertyGridEditTest, ConfirmationIsAskedOnceAndCancelChangesNothing)
{
    EditBoth();
    listener.events.clear();
    MessageBoxRecorder boxes(wxID_CANCEL);
    // Counted before the entry, to show that a cancelled change leaves no group behind, not even
    // an empty one.
    const size_t groups = undo.GetUndoList().size();
    Enter("GenericMode", wxVariant("manual"));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    // The question uses the bare name "Mode" without its category, and quotes the old and the new
    // value.
    EXPECT_EQ(boxes.Messages()[0].message, "Are you sure you want to change the Mode from 'auto' to 'manual'?");
    EXPECT_EQ(boxes.Messages()[0].caption, "Warning");
    // Only these bits are compared; the box may have further style bits set.
    EXPECT_EQ(boxes.Messages()[0].style & (wxOK | wxCANCEL | wxICON_WARNING), wxOK | wxCANCEL | wxICON_WARNING);
    EXPECT_EQ(first.m_Mode.GetValue(), "auto");
    EXPECT_EQ(second.m_Mode.GetValue(), "auto");
    EXPECT_EQ(listener.Count(bxEVT_PROPERTY_CHANGED), 0u);
    EXPECT_EQ(undo.GetUndoList().size(), groups);
    // The item has already taken "manual" while the objects still hold "auto". The rebuild brings
    // the stored value back into view.
    ASSERT_TRUE(grid->IsRebuildNeeded());
    grid->RefreshTick();
    EXPECT_EQ(Item("GenericMode")->GetValueAsString(0), "auto");

    boxes.Clear();
    boxes.QueueAnswer(wxID_OK);
    Enter("GenericMode", wxVariant("manual"));
    // One question covers the whole entry, although two objects are changed by it.
    EXPECT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(first.m_Mode.GetValue(), "manual");
    EXPECT_EQ(second.m_Mode.GetValue(), "manual");

    // Set on the first lamp only, yet it replaces the standard question for both, as the single
    // question comes from the first object.
    first.m_Mode.SetConfirmationText("Really?");
    boxes.Clear();
    Enter("GenericMode", wxVariant("off"));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].message, "Really?");
}

TEST_F(PropertyGridEditTest, OnlySharedPropertiesAreShownAndFlagsApply)
{
    Lamp withExtra(grid, "Lamp 3", true);
    withExtra.SetSelected(true);
    grid->RefreshTick();
    EXPECT_TRUE(Item("GenericExtra"));
    // While one object is edited, each of its properties can point to the item that shows it. With
    // several objects an item stands for more than one property, so the pointer is null further
    // down.
    EXPECT_EQ(withExtra.m_Name.GetGridProperty(), Item("GenericName"));  // one object: items noted
    EXPECT_FALSE(Item("GenericSerial")->IsEnabled());
    // A hidden property still gets an item, which can be found by its label but is not visible.
    EXPECT_FALSE(Item("GenericPlatform")->IsVisible());
    EXPECT_TRUE(Item("GenericKey")->GetAttribute("Password").GetBool());

    first.SetSelected(true);
    grid->RefreshTick();
    // The first lamp did not register this property, so an entry could not be applied to both
    // objects and the row is gone.
    EXPECT_FALSE(Item("GenericExtra"));
    EXPECT_EQ(withExtra.m_Name.GetGridProperty(), nullptr);
    EXPECT_FALSE(Item("GenericSerial")->IsEnabled());
    EXPECT_FALSE(Item("GenericKey")->IsValueUnspecified());  // equal values, though shown masked
    EXPECT_TRUE(Item("GenericKey")->GetAttribute("Password").GetBool());
    withExtra.SetSelected(false);
    // Deselecting takes the object out of the grid at once, without a tick. Removing it a second
    // time finds nothing and returns false.
    EXPECT_EQ(grid->GetObjectCount(), 1u);
    EXPECT_FALSE(grid->RemoveObject(&withExtra, true));
}

TEST_F(PropertyGridEditTest, OwnerHookAndNoUndoFlag)
{
    EditBoth();
    Enter("GenericLevel", wxVariant(7L));
    // The hook runs once in each object, with the full label.
    EXPECT_EQ(first.notified, Names({"GenericLevel"}));
    EXPECT_EQ(second.notified, Names({"GenericLevel"}));
    // The newest group stands at the front and has one entry for each lamp.
    EXPECT_EQ(undo.GetUndoList().front().entries.size(), 2u);

    Enter("GenericNote", wxVariant("n"));
    EXPECT_EQ(first.m_Note.GetValue(), "n");
    // The entry still opens a group of its own, so the front group is a new, empty one and not
    // that of the level.
    EXPECT_TRUE(undo.GetUndoList().front().entries.empty());  // 0x400: never recorded
    // The note lacks the flag for notifying the owner, so both lists still hold just the level.
    EXPECT_TRUE(first.notified.size() == 1 && second.notified.size() == 1);
}

TEST_F(PropertyGridEditTest, UndoRestoresAGridChangeAndKeepsThirtyOfThem)
{
    EditBoth();
    Enter("GenericName", wxVariant("Stage"));
    undo.Undo();
    // One undo gives each lamp its own former name back, although the entry had made them equal.
    EXPECT_EQ(first.m_Name.GetValue(), "Lamp 1");
    EXPECT_EQ(second.m_Name.GetValue(), "Lamp 2");
    EXPECT_TRUE(grid->IsRebuildNeeded());  // undo notifies without the grid as source
    grid->RefreshTick();
    EXPECT_TRUE(Item("GenericName")->IsValueUnspecified());

    // Starts from an empty list, so that the count below comes from the loop alone.
    undo.Clear();
    for (int i = 1; i <= 31; ++i)
        Enter("GenericName", wxVariant(wxString::Format("v%d", i)));
    // The 31st group pushes out the oldest, which led from the lamps' own names to "v1". The
    // oldest one left leads from "v1" to "v2", so undoing all 30 ends at "v1" and not at "Lamp 1".
    EXPECT_EQ(undo.GetUndoList().size(), 30u);
    while (undo.CanUndo())
        undo.Undo();
    EXPECT_EQ(first.m_Name.GetValue(), "v1");
    EXPECT_EQ(second.m_Name.GetValue(), "v1");
}

TEST_F(PropertyGridEditTest, ADestroyedObjectLeavesTheGridAtTheNextTick)
{
    // Held by a pointer so that it can be destroyed in the middle of the test, while still
    // selected.
    auto gone = std::make_unique<Lamp>(grid, "Gone");
    Lamp kept(grid, "Kept", true);
    gone->SetSelected(true);
    kept.SetSelected(true);
    grid->RefreshTick();
    // The object about to go has no such property. Its row can therefore appear only after a
    // rebuild with the other object alone, which makes it the sign to wait for.
    ASSERT_FALSE(Item("GenericExtra"));
    ASSERT_TRUE(Item("GenericName")->IsValueUnspecified());

    gone.reset();
    // The object leaves the grid's list as it is destroyed; the items follow with the rebuild.
    EXPECT_EQ(grid->GetObjectCount(), 1u);
    // The refresh timer itself builds the grid anew from what is left.
    EXPECT_TRUE(nfutest::RunEventLoopUntil([&] { return Item("GenericExtra") != nullptr; }, 2000));
    EXPECT_EQ(Item("GenericName")->GetValueAsString(0), "Kept");
}

TEST_F(PropertyGridEditTest, ChangesFromElsewhere)
{
    first.SetSelected(true);
    grid->RefreshTick();
    // Properties start out as changed. Clearing the marks here lets the events below carry over
    // only what is changed from now on.
    first.ClearChanged();

    // With a text: the values are taken over in place, without a rebuild.
    wxPGProperty* nameItem = Item("GenericName");
    first.m_Name.SetValue("Renamed");
    first.m_Serial.SetFlags(0);
    // The null source says that the change does not come from the grid, and the text makes it a
    // change of values only.
    first.SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, "values");
    EXPECT_FALSE(grid->IsRebuildNeeded());
    grid->RefreshTick();
    // The same item as before, which proves that the rows were updated and not built again.
    EXPECT_EQ(Item("GenericName"), nameItem);
    EXPECT_EQ(nameItem->GetValueAsString(0), "Renamed");
    // Taking the value over also clears the property's mark and the object's pending change, so
    // the next tick does not repeat the work.
    EXPECT_FALSE(first.m_Name.IsChanged());
    EXPECT_FALSE(first.IsChangePending());

    // An unsigned value beyond the signed range shows as it is, also where
    // a long has 32 bits.
    first.m_Address.SetValue(4000000000u);
    first.SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, "values");
    grid->RefreshTick();
    EXPECT_EQ(Item("GenericAddress")->GetValueAsString(0), "4000000000");

    // Flags reach the item only with a value change.
    first.m_Serial.SetValue("s2");
    first.SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, "values");
    grid->RefreshTick();
    EXPECT_TRUE(Item("GenericSerial")->IsEnabled());

    // Without a text: built anew at the next tick.
    first.SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
    EXPECT_TRUE(grid->IsRebuildNeeded());
    grid->RefreshTick();
    EXPECT_FALSE(grid->IsRebuildNeeded());
    // Looked up by its label again, because nameItem must not be used once the items have been
    // built anew.
    EXPECT_NE(Item("GenericName"), nullptr);
}

TEST_F(PropertyGridEditTest, ExpansionAndRightClicksReachTheProperties)
{
    EditBoth();
    wxPGProperty* position = Item("GenericPosition");
    for (wxEventType type : {wxEVT_PG_ITEM_EXPANDED, wxEVT_PG_RIGHT_CLICK}) {
        wxPropertyGridEvent event(type, grid->GetId());
        event.SetEventObject(grid);
        // The right-click goes to the property that records it, the expansion to the one with
        // child rows.
        event.SetProperty(type == wxEVT_PG_RIGHT_CLICK ? Item("GenericClickable") : position);
        grid->GetEventHandler()->ProcessEvent(event);
    }
    // The state is stored in the property of every edited object, not just in the grid's item, and
    // so can outlast a rebuild.
    EXPECT_TRUE(first.m_Position.IsExpanded());
    EXPECT_TRUE(second.m_Position.IsExpanded());
    EXPECT_EQ(second.m_Clickable.clickedIn, grid);
    EXPECT_EQ(second.m_Clickable.clickedLabel, "GenericClickable");

    wxPropertyGridEvent collapsed(wxEVT_PG_ITEM_COLLAPSED, grid->GetId());
    collapsed.SetEventObject(grid);
    collapsed.SetProperty(position);
    grid->GetEventHandler()->ProcessEvent(collapsed);
    EXPECT_FALSE(first.m_Position.IsExpanded());

    // One object edited: an expanded property is shown expanded.
    second.SetSelected(false);
    first.m_Position.SetExpanded(true);
    grid->RefreshTick();
    EXPECT_TRUE(Item("GenericPosition")->IsExpanded());
}

TEST_F(PropertyGridEditTest, MultiValueRowsAcrossObjects)
{
    first.m_Position.SetValue(1, 0);
    second.m_Position.SetValue(1, 0);
    second.m_Position.SetValue(9, 1);
    first.m_Universe.SetCombined(517);
    second.m_Universe.SetCombined(517);
    EditBoth();
    // X is 1 in both lamps, while Y is 0 in one and 9 in the other. A single differing child is
    // enough to leave the parent row unspecified as well.
    EXPECT_FALSE(Item("GenericPosition.X")->IsValueUnspecified());
    EXPECT_TRUE(Item("GenericPosition.Y")->IsValueUnspecified());
    EXPECT_TRUE(Item("GenericPosition")->IsValueUnspecified());
    // Both lamps hold 517, which is 0x205, so the row shows a normal text; it ends in 0x05.
    EXPECT_EQ(Item("GenericUniverse")->GetValueAsString(0), "Art-Net Universe 0x05");

    // "1/10" means start at 1 and add 10 for each further object, which gives X = 1 and 1 + 10 =
    // 11. The star leaves Y as it is in each lamp, 0 and 9.
    Enter("GenericPosition", wxVariant("1/10,*"));
    EXPECT_EQ(first.m_Position.GetValueAsString(0), "X=1,Y=0,");
    EXPECT_EQ(second.m_Position.GetValueAsString(0), "X=11,Y=9,");

    // The row is set back to the number text after each object: the next
    // object still reads what was typed.
    Enter("GenericUniverse.Universe ID", wxVariant("x20"));
    // A leading x marks the entry as hexadecimal: x20 is 32. No numbering applies here, so both
    // lamps get the same number.
    EXPECT_EQ(first.m_Universe.GetNumber(), 32);
    EXPECT_EQ(second.m_Universe.GetNumber(), 32);
    // The decimal number shown is one higher than the stored one, 32 + 1 = 33, while the
    // hexadecimal one is the stored number itself.
    EXPECT_EQ(Item("GenericUniverse.Universe ID")->GetValueAsString(0), "33 (0x20)");
}

// A colour and a switch, alone in a grid.
class Swatch : public bxObjectWithProperties {
public:
    explicit Swatch(bxPropertyGrid* grid)
        : bxObjectWithProperties(grid), m_Look(this, "Look"), m_Colour(this, "Colour", wxPG_LABEL, 0, *wxBLUE),
          m_On(this, "On")
    {
        AddProperty(&m_Look);
        AddProperty(&m_Colour);
        AddProperty(&m_On);
    }
    bxCategoryProperty m_Look;
    bxColorProperty m_Colour;
    bxBoolProperty m_On;
};

TEST(PropertyGridItemsTest, AColourChangedElsewhereIsShownAndASwitchIsReadFromItsValue)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "grid");
    auto* grid = new bxPropertyGrid(frame);
    Swatch swatch(grid);
    swatch.SetSelected(true);
    grid->RefreshTick();
    // From here on only the colour counts as changed, so the update below is about that item
    // alone.
    swatch.ClearChanged();

    swatch.m_Colour.SetValue(wxColour(200, 100, 50));
    swatch.SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, "values");
    grid->RefreshTick();
    wxPGProperty* colourItem = grid->GetPropertyByName("LookColour");
    ASSERT_TRUE(colourItem);
    EXPECT_NE(colourItem->GetDisplayedString(), "<..>");
    ASSERT_FALSE(colourItem->IsValueUnspecified());
    // Checked before the value is taken out below, since that extraction relies on the variant
    // holding a plain wxColour.
    ASSERT_EQ(colourItem->GetValue().GetType(), "wxColour");
    wxColour shown;
    shown << colourItem->GetValue();
    EXPECT_EQ(shown, wxColour(200, 100, 50));

    // A toolkit that translates its texts shows another word than "True"
    // for a ticked box; the switch still follows the box.
    wxPGChoiceEntry& trueEntry = wxPGGlobalVars->m_boolChoices.Item(1);
    const wxString trueText = trueEntry.GetText();
    trueEntry.SetText("Wahr");
    grid->ChangePropertyValue("LookOn", wxVariant(true));
    wxTheApp->ProcessPendingEvents();
    trueEntry.SetText(trueText);
    EXPECT_TRUE(swatch.m_On.GetValue());
    // The way back is tried with the usual word restored, to show that the switch can also be
    // turned off.
    grid->ChangePropertyValue("LookOn", wxVariant(false));
    wxTheApp->ProcessPendingEvents();
    EXPECT_FALSE(swatch.m_On.GetValue());

    // The swatch outlives the frame and must drop its pointer before the grid is deleted with it.
    swatch.SetPropertyGrid(nullptr);
    delete frame;
}

TEST(UndoReplayTest, AnObjectDestroyedWhileItsGroupIsRestoredIsSkipped)
{
    bxUndoController undo;
    nfutest::SampleDevice first("a");
    auto second = std::make_unique<nfutest::SampleDevice>("b");
    first.SetUndoController(&undo);
    second->SetUndoController(&undo);
    // Without a grid the test opens the group itself; both values recorded next belong to it.
    undo.BeginUndoGroup();
    // CreateUndoValue takes the value as it is now, "a", so it has to run before the name is
    // changed below.
    undo.RecordUndo(&first.m_Name, first.m_Name.CreateUndoValue());
    undo.RecordUndo(&second->m_Name, second->m_Name.CreateUndoValue());
    first.m_Name.SetValue("a2");

    // Hearing the first restore, a listener destroys the second object.
    RecordingListener listener;
    // Runs inside Undo, between the two entries of the group. A further event does no harm, as
    // resetting an empty pointer does nothing.
    listener.reaction = [&](wxCommandEvent&) { second.reset(); };
    first.AddEventHandler(&listener);
    undo.Undo();
    // The listener is declared after the first device and is destroyed before it, so it is taken
    // off while both exist.
    first.RemoveEventHandler(&listener);
    EXPECT_EQ(first.m_Name.GetValue(), "a");
    EXPECT_FALSE(second);
    ASSERT_EQ(undo.GetRedoList().size(), 1u);
    // Redo gets an entry only for what was really restored: the first device's name. The entry of
    // the destroyed one is dropped and leaves no pointer to it behind.
    EXPECT_EQ(undo.GetRedoList().front().entries.size(), 1u);
}

}  // namespace
