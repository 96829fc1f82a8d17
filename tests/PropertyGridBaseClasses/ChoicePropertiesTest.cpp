// Enumerations, editable enumerations, categories and button rows.
#include "../Object/SampleObjects.h"
#include "GridFixture.h"
#include "PropertyGridBaseClasses/ButtonEnumProperty.h"
#include "PropertyGridBaseClasses/ButtonProperty.h"
#include "PropertyGridBaseClasses/EditEnumProperty.h"
#include "PropertyGridBaseClasses/EnumProperty.h"
#include "PropertyGridBaseClasses/ObjectFactory.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"
#include "support/AssertCapture.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/xml/xml.h>

#include <memory>

namespace {

// Checks the properties that choose from a list of numbered entries, plus category and button
// rows, by feeding each one a value and reading back value, index, text, XML or record bytes. The
// recorders for message boxes and asserts must be alive before the call they are to observe, so
// they are declared ahead of it. Properties live on the stack, while grid items belong to the
// grid. Choices() labels every value with its own decimal digits, so a typed number matches label
// and value alike; tests where the two must differ build their lists by hand.
wxPGChoices Choices(std::initializer_list<int> values)
{
    wxPGChoices choices;
    for (int value : values)
        choices.Add(wxString::Format("%d", value), value);
    return choices;
}

// An owner that names its enumeration's choices itself.
class Owner : public nfutest::SampleDevice {
public:
    // Clearing first keeps a second call from doubling the list. Value 7 sits at index 2, so a
    // test can tell a value from an index, and the counter shows how often the property asked.
    void UpdateChoices(bxProperty*, wxPGChoices& choices) override
    {
        ++updates;
        choices.Clear();
        choices.Add("Off", 0);
        choices.Add("On", 1);
        choices.Add("Auto", 7);
    }
    int updates = 0;
};

// Every case starts at index 2 of {10, 20, 30} with the range 5 to 100. "20" is listed and selects
// index 1; "50" is only in range and becomes a free value with index -1; "2" is refused and 30
// stays. "5" shows that the lower bound itself is allowed, and "30" that entering the current
// value is no change.
TEST(EditEnumPropertyTest, EntriesSelectAChoiceOrBecomeFreeValues)
{
    struct Case {
        const char* entry;
        int value;
        int index;
        const char* text;
        bool changed;
        const char* message;
    } const cases[] = {
        {"20", 20, 1, "20", true, nullptr},
        {"50", 50, -1, "50", true, nullptr},
        {"2", 30, 2, "30", false, "Please fill in a number between 5 and 100"},
        {"101", 30, 2, "30", false, "Please fill in a number between 5 and 100"},
        {"abc", 30, 2, "30", false, nullptr},
        {"", 30, 2, "30", false, nullptr},
        {"5", 5, -1, "5", true, nullptr},
        {"30", 30, 2, "30", false, nullptr},
    };
    for (const Case& test : cases) {
        // A recorder for each case, so that the count below holds that case's boxes alone.
        nfutest::MessageBoxRecorder boxes;
        bxEditEnumProperty edit(nullptr, "Rate", wxPG_LABEL, 0, Choices({10, 20, 30}), 2);
        edit.SetRange(5, 100);
        // Lowered after the set-up, so that IsChanged() reports the effect of the entry and
        // nothing earlier.
        edit.SetChanged(false);
        edit.SetValue(wxVariant(test.entry));
        EXPECT_EQ(edit.GetValue(), test.value) << test.entry;
        EXPECT_EQ(edit.GetChoiceIndex(), test.index) << test.entry;
        EXPECT_EQ(edit.GetText(), test.text) << test.entry;
        EXPECT_EQ(edit.IsChanged(), test.changed) << test.entry;
        // A null message means no box may appear: text without a number is dropped silently, while
        // a number out of range is reported.
        if (test.message) {
            ASSERT_EQ(boxes.Messages().size(), 1u) << test.entry;
            EXPECT_EQ(boxes.Messages()[0].message, test.message);
            EXPECT_EQ(boxes.Messages()[0].caption, "Message");
            EXPECT_TRUE(boxes.Messages()[0].style & wxOK);
            EXPECT_TRUE(boxes.Messages()[0].style & wxCENTRE);
        } else {
            EXPECT_TRUE(boxes.Messages().empty()) << test.entry;
        }
    }
}

TEST(EditEnumPropertyTest, NumbersTextsAndLabels)
{
    wxPGChoices named;
    named.Add("Low", 1);
    named.Add("High", 2);
    bxEditEnumProperty edit(nullptr, "Level", wxPG_LABEL, 0, named, 0);
    edit.SetValue(wxVariant("High"));  // the grid hands over a chosen entry's label
    EXPECT_EQ(edit.GetValue(), 2);
    EXPECT_EQ(edit.GetChoiceIndex(), 1);
    // A number selects by value, not by index: 1 gives "Low", whereas index 1 would be "High".
    edit.SetValue(wxVariant(1L));
    EXPECT_EQ(edit.GetText(), "Low");

    edit.SetRange(0, 10);
    nfutest::MessageBoxRecorder boxes;
    // SetNumber() words its refusal differently from a typed entry ("a value" instead of "a
    // number"), and the old value 1 stays.
    edit.SetNumber(11);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].message, "Please fill in a value between 0 and 10");
    EXPECT_EQ(edit.GetValue(), 1);
    edit.SetNumber(2);
    EXPECT_EQ(edit.GetText(), "High");
    // Leading blanks are skipped and reading stops after the digits, so this is 7, which no choice
    // has.
    edit.SetText(" 7 apples");
    EXPECT_EQ(edit.GetValue(), 7);
    EXPECT_EQ(edit.GetText(), "7");
    EXPECT_EQ(edit.GetChoiceIndex(), -1);

    // With numeric text off, a label moves only the index. Index 0 and value 7 then disagree, so
    // neither may be derived from the other in this mode.
    edit.SetNumericText(false);
    edit.SetText("Low");
    EXPECT_EQ(edit.GetChoiceIndex(), 0);
    EXPECT_EQ(edit.GetValue(), 7);  // the value stays
    // The argument is a value and the result its index, or -1 if no choice has it.
    EXPECT_EQ(edit.FindChoice(2), 1);
    EXPECT_EQ(edit.FindChoice(3), -1);
}

TEST(EditEnumPropertyTest, XmlRecordsAndOrder)
{
    bxEditEnumProperty edit(nullptr, "Rate", wxPG_LABEL, 0, Choices({10, 20}), 1);
    edit.SetIndex(1);
    wxXmlNode listed(wxXML_ELEMENT_NODE, "e");
    edit.SaveToXml(&listed);
    EXPECT_EQ(listed.GetAttribute("Rate"), "20");
    edit.SetValue(wxVariant("15"));
    wxXmlNode free(wxXML_ELEMENT_NODE, "e");
    edit.SaveToXml(&free);
    EXPECT_EQ(free.GetAttribute("Rate"), "15");

    bxValueRecordWriter text;
    ASSERT_TRUE(edit.WriteBinary(text));
    // The first byte is the record's header; ReadBinary() and EqualsBinary() take only the payload
    // behind it.
    const std::vector<uint8_t> textPayload(text.GetBytes().begin() + 1, text.GetBytes().end());
    EXPECT_EQ(textPayload, (std::vector<uint8_t>{'1', '5'}));
    EXPECT_TRUE(edit.EqualsBinary(textPayload.data(), textPayload.size()));

    // The same 15 now takes one numeric byte instead of two characters. Writer and reader must use
    // the same setting, as the payload does not tell which form it has.
    edit.SetNumericRecord(true);
    bxValueRecordWriter number;
    ASSERT_TRUE(edit.WriteBinary(number));
    const std::vector<uint8_t> numberPayload(number.GetBytes().begin() + 1, number.GetBytes().end());
    EXPECT_EQ(numberPayload, (std::vector<uint8_t>{15}));
    EXPECT_TRUE(edit.EqualsBinary(numberPayload.data(), numberPayload.size()));

    bxEditEnumProperty read(nullptr, "Rate", wxPG_LABEL, 0, Choices({10, 20}), 0);
    read.ReadBinary(textPayload.data(), textPayload.size());
    EXPECT_EQ(read.GetValue(), 15);
    read.SetNumericRecord(true);
    const uint8_t twenty = 20;
    read.ReadBinary(&twenty, 1);
    EXPECT_EQ(read.GetChoiceIndex(), 1);

    // A listed choice whose label is no number reads back from its text record.
    wxPGChoices named;
    named.Add("Off", 0);
    named.Add("Auto", 7);
    bxEditEnumProperty automatic(nullptr, "Mode", wxPG_LABEL, 0, named, 1);
    automatic.SetIndex(1);
    bxValueRecordWriter label;
    ASSERT_TRUE(automatic.WriteBinary(label));
    // Starts at "Off", so 7 and "Auto" can only come from the record.
    bxEditEnumProperty back(nullptr, "Mode", wxPG_LABEL, 0, named, 0);
    back.ReadBinary(label.GetBytes().data() + 1, label.GetBytes().size() - 1);
    EXPECT_EQ(back.GetValue(), 7);
    EXPECT_EQ(back.GetText(), "Auto");

    // read holds 20 and edit 15 by now; both rank above "12 units", and 1 means the left side is
    // greater.
    bxStringProperty smaller(nullptr, "S", wxPG_LABEL, 0, "12 units");
    EXPECT_EQ(read.Compare(&smaller), 1);
    EXPECT_EQ(edit.Compare(&smaller), 1);
}

TEST(EditEnumPropertyTest, AChoiceIndexBeyondTheChoicesIsReported)
{
    nfutest::AssertCapture capture;
    bxEditEnumProperty edit(nullptr, "Rate", wxPG_LABEL, 0, Choices({10}), 1);
    // The two expected conditions differ in their first cast: (int) from the constructor,
    // (unsigned int) from Init().
    EXPECT_TRUE(capture.Raised("(int)m_Choices.GetCount() > (unsigned int)m_Index"));
    EXPECT_EQ(edit.GetChoiceIndex(), -1);
    // An empty list has no valid index, not even 0; saving still writes "0" instead of looking up
    // a choice.
    edit.Init(nullptr, "Rate", wxPG_LABEL, 0, Choices({}), 0);
    EXPECT_TRUE(capture.Raised("(unsigned int)m_Choices.GetCount() > (unsigned int)m_Index"));
    wxXmlNode element(wxXML_ELEMENT_NODE, "e");
    edit.SaveToXml(&element);
    EXPECT_EQ(element.GetAttribute("Rate"), "0");
}

TEST(EnumPropertyTest, VariantsNeedAnOwnerNumbersDoNot)
{
    bxEnumProperty loose(nullptr, "Mode", wxPG_LABEL, 0, Choices({0, 1, 7}), 1);
    loose.SetValue(wxVariant(7L));
    EXPECT_EQ(loose.GetValue(), 1);  // ignored without an owner
    loose.SetValue(7);
    EXPECT_EQ(loose.GetValue(), 7);
    // A record sets the value without an owner too, unlike a variant.
    const uint8_t zero = 0;
    loose.ReadBinary(&zero, 1);
    EXPECT_EQ(loose.GetValue(), 0);

    Owner owner;
    bxEnumProperty owned(&owner, "Mode", wxPG_LABEL, 0, wxPGChoices(), 0);
    // The owner fills the empty list before the text is looked up; without that step 7 would match
    // nothing.
    owned.SetValue(wxVariant("7"));
    EXPECT_EQ(owner.updates, 1);
    EXPECT_EQ(owned.GetValue(), 7);
    EXPECT_EQ(owned.GetChoiceIndex(), 2);
    EXPECT_EQ(owned.GetValueString(), "Auto");
    owned.SetValue(wxVariant("5"));  // no choice has it: the first choice
    EXPECT_EQ(owned.GetValue(), 0);
    EXPECT_EQ(owned.GetValueString(), "Off");
    // The count stays at 2, one for each earlier entry: a null variant returns before the owner is
    // asked.
    owned.SetValue(wxVariant());
    EXPECT_EQ(owner.updates, 2);
}

TEST(EnumPropertyTest, AnUnlistedValueShowsAQuestionMarkButIsKept)
{
    nfutest::SampleDevice owner;
    bxEnumProperty mode(&owner, "Mode", wxPG_LABEL, 0x40, Choices({0, 1}), 0);
    owner.AddProperty(&mode);
    // 9 is not in {0, 1}. Only the display falls back to "?"; XML and record must carry 9, or
    // saving would lose the value.
    mode.SetValue(9);
    wxListItem cell;
    owner.GetListItem(mode.GetLabel(), cell);
    EXPECT_EQ(cell.GetText(), "?");
    wxXmlNode element(wxXML_ELEMENT_NODE, "e");
    mode.SaveToXml(&element);
    EXPECT_EQ(element.GetAttribute("Mode"), "9");
    bxValueRecordWriter writer;
    ASSERT_TRUE(mode.WriteBinary(writer));
    EXPECT_EQ(writer.GetBytes().back(), 9);
}

TEST(ChoicePropertiesTest, GridItems)
{
    nfutest::GridFixture grid;
    Owner owner;
    // The last argument is a value, not an index: the owner's list has only three entries, and 7
    // is "Auto".
    bxEnumProperty mode(&owner, "Mode", wxPG_LABEL, 0, wxPGChoices(), 7);
    wxPGProperty* item = mode.AddPropertyToPropertyGrid(grid.Grid());
    EXPECT_EQ(item->GetChoices().GetCount(), 3u);
    EXPECT_EQ(item->GetValueAsString(0), "Auto");

    bxEditEnumProperty edit(nullptr, "Rate", wxPG_LABEL, 0, Choices({10, 20}), 1);
    EXPECT_EQ(edit.AddPropertyToPropertyGrid(grid.Grid())->GetValueAsString(0), "20");
    bxEditEnumProperty free(nullptr, "Free", wxPG_LABEL, 0, Choices({10, 20}), 1);
    free.SetValue(wxVariant("33"));
    wxPGProperty* freeItem = free.AddPropertyToPropertyGrid(grid.Grid());
    EXPECT_EQ(freeItem->GetValueAsString(0), "33");

    bxCategoryProperty open(nullptr, "Open"), closed(nullptr, "Closed");
    closed.SetExpanded(false);
    wxPGProperty* openItem = open.AddPropertyToPropertyGrid(grid.Grid());
    // IsExpanded() is false for an item without children, so both categories need one for the
    // comparison to mean anything.
    grid.Grid()->AppendIn(openItem, new wxStringProperty("a", "a"));
    wxPGProperty* closedItem = closed.AddPropertyToPropertyGrid(grid.Grid());
    grid.Grid()->AppendIn(closedItem, new wxStringProperty("b", "b"));
    EXPECT_TRUE(openItem->IsExpanded());
    EXPECT_FALSE(closedItem->IsExpanded());
    EXPECT_TRUE(open.IsCategory());
    EXPECT_EQ(open.GetValueAsString(0), "");
}

class ClickCounter : public bxButtonHandler {
public:
    // Checks the type as well, since rows receive other events that must not arrive here.
    void OnButton(wxPropertyGrid*, wxWindow*, wxEvent& event) override
    {
        ++clicks;
        EXPECT_EQ(event.GetEventType(), wxEVT_BUTTON);
    }
    int clicks = 0;
};

TEST(ChoicePropertiesTest, ButtonRowsReportClicks)
{
    nfutest::GridFixture grid;
    ClickCounter handler;
    // Both rows share one handler, so its count is the sum of the two. The grid owns the rows.
    auto* text = grid.Attach(new bxButtonProperty(&handler, "Text", "text"));
    auto* choice = grid.Attach(new bxButtonEnumProperty(&handler, "Choice", "choice"));
    EXPECT_EQ(text->GetEditorClass(), wxPGEditor_TextCtrlAndButton);
    EXPECT_EQ(choice->GetEditorClass(), wxPGEditor_TextCtrlAndButton);
    EXPECT_TRUE(text->GetValueAsString(0).empty());

    wxCommandEvent click(wxEVT_BUTTON), typing(wxEVT_TEXT);
    EXPECT_TRUE(text->OnEvent(grid.Grid(), nullptr, click));
    EXPECT_TRUE(choice->OnEvent(grid.Grid(), nullptr, click));
    // A text event also returns true but does not reach the handler: three events, two clicks.
    EXPECT_TRUE(text->OnEvent(grid.Grid(), nullptr, typing));
    EXPECT_EQ(handler.clicks, 2);

    std::unique_ptr<wxObject> created(bxCreateObject("bxButtonProperty"));
    EXPECT_TRUE(dynamic_cast<bxButtonProperty*>(created.get()));
}

}  // namespace
