// The multi-value properties: texts, grid rows with start/step entries, XML,
// the nested value record, change numbers and the universe.
#include "../Object/SampleObjects.h"
#include "GridFixture.h"
#include "TestTexts.h"
#include "PropertyGridBaseClasses/MultiFloatProperty.h"
#include "PropertyGridBaseClasses/MultiIntProperty.h"
#include "PropertyGridBaseClasses/ObjectFactory.h"
#include "PropertyGridBaseClasses/UniverseProperty.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>
#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

#include <memory>
#include <string>
#include <vector>

using nfutest::Hex;
using nfutest::Names;
using Bytes = std::vector<uint8_t>;

namespace {

// An object with a category and a position (X, Y), a float pair and a universe.
class Fixture : public bxObjectWithProperties {
public:
    // The category is added first because the properties after it take its name as a prefix:
    // Position gets the label "GenericPosition". The object refers to the members themselves, and
    // lookups return their addresses.
    Fixture()
        : m_Generic(this, "Generic"),
          m_Position(this, "Position", Names({"X", "Y"})),
          m_Scale(this, "Scale", Names({"A", "B"})),
          m_Universe(this, "Universe")
    {
        AddProperty(&m_Generic);
        AddProperty(&m_Position);
        AddProperty(&m_Scale);
        AddProperty(&m_Universe);
    }
    bxCategoryProperty m_Generic;
    bxMultiIntProperty m_Position;
    bxMultiFloatProperty m_Scale;
    bxUniverseProperty m_Universe;
};

// Every test starts from X = 10 and Y = 20 on a property without an owner.
class MultiIntTest : public testing::Test {
protected:
    MultiIntTest() : position(nullptr, "Position", Names({"X", "Y"}))
    {
        position.SetValue(10, 0);
        position.SetValue(20, 1);
    }

    // The parent row as it appears in a grid, with children.
    wxPGProperty* Rows() { return position.AddPropertyToPropertyGrid(grid.Grid()); }
    // The user typed into a row; the grid hands it over with a running number.
    void Enter(wxPGProperty* row, const wxString& text, int running)
    {
        row->SetValue(wxVariant(text));
        position.SetRunningNumber(running);
        EXPECT_FALSE(position.SetValueFromGrid(row, nullptr));
    }

    nfutest::GridFixture grid;
    bxMultiIntProperty position;
};

TEST_F(MultiIntTest, TextsAndXml)
{
    // Two text forms exist: the summary for the parent row ends in a blank, the value text in a
    // comma. Both endings are part of the expected text.
    EXPECT_EQ(position.GetSummaryText(), "X: 10 Y: 20 ");
    EXPECT_EQ(position.GetValueAsString(0), "X=10,Y=20,");
    EXPECT_EQ(position.GetValueString(), "X=10,Y=20,");
    // Asking for one child still gives the text of the whole property.
    EXPECT_EQ(position.GetChildValueString(1), "X=10,Y=20,");
    EXPECT_FALSE(position.IsNumeric());
    EXPECT_EQ(position.GetDouble(), 0.0);

    wxXmlNode category(wxXML_ELEMENT_NODE, "Generic");
    // Saving adds a child element named after the property, with one attribute for each child
    // value. Reading takes the category node too, not that element.
    position.SaveToXml(&category);
    wxXmlNode* own = category.GetChildren();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->GetName(), "Position");
    EXPECT_EQ(own->GetAttribute("X"), "10");
    EXPECT_EQ(own->GetAttribute("Y"), "20");

    bxMultiIntProperty copy(nullptr, "Position", Names({"X", "Y"}));
    EXPECT_TRUE(copy.ReadXmlAttribute(&category));
    EXPECT_EQ(copy.GetValue(0), 10);
    EXPECT_EQ(copy.GetValue(1), 20);
}

TEST_F(MultiIntTest, MalformedXmlLeavesValuesAlone)
{
    wxXmlNode category(wxXML_ELEMENT_NODE, "Generic");
    EXPECT_FALSE(position.ReadXmlAttribute(&category));  // no element of its own
    // The constructor hangs the new node below the category, which then owns it, so nothing is
    // deleted here.
    auto* own = new wxXmlNode(&category, wxXML_ELEMENT_NODE, "Position");
    own->AddAttribute("X", "twelve");
    own->AddAttribute("Y", "");
    EXPECT_FALSE(position.ReadXmlAttribute(&category));  // an attribute present but empty
    EXPECT_EQ(position.GetValue(0), 10);
    EXPECT_EQ(position.GetValue(1), 20);
    EXPECT_FALSE(position.ReadXmlAttribute(nullptr));
}

TEST_F(MultiIntTest, XmlNamesAreMadeSafe)
{
    // Blanks become underscores and parentheses are dropped, so "Fine (x)" is stored as "Fine_x".
    // Reading has to apply the same rule to find the attributes again.
    bxMultiIntProperty pan(nullptr, "Pan Tilt", Names({"Fine (x)", ""}));
    pan.SetValue(3, 0);
    pan.SetValue(4, 1);
    wxXmlNode category(wxXML_ELEMENT_NODE, "Generic");
    pan.SaveToXml(&category);
    wxXmlNode* own = category.GetChildren();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->GetName(), "Pan_Tilt");
    EXPECT_EQ(own->GetAttribute("Fine_x"), "3");
    EXPECT_EQ(own->GetAttribute("Pan_Tilt"), "4");  // an empty child name: the property's attribute name

    bxMultiIntProperty back(nullptr, "Pan Tilt", Names({"Fine (x)", ""}));
    EXPECT_TRUE(back.ReadXmlAttribute(&category));
    EXPECT_EQ(back.GetValue(0), 3);
    EXPECT_EQ(back.GetValue(1), 4);
}

TEST_F(MultiIntTest, GridRowsShowSummaryAndChildren)
{
    wxPGProperty* parent = Rows();
    EXPECT_EQ(parent->GetName(), "Position");
    EXPECT_EQ(parent->GetValueAsString(0), "X: 10 Y: 20 ");
    ASSERT_EQ(parent->GetChildCount(), 2u);
    // The row's name is the parent's name, a dot and the child's name, which keeps equal child
    // names of different properties apart; the label is the child's name alone.
    EXPECT_EQ(parent->Item(1)->GetName(), "Position.Y");
    EXPECT_EQ(parent->Item(1)->GetLabel(), "Y");
    EXPECT_EQ(parent->Item(1)->GetValueAsString(0), "20");
}

TEST_F(MultiIntTest, ParentRowEntries)
{
    wxPGProperty* parent = Rows();
    // Parts are matched to children by position, and "*" leaves its child as it is.
    Enter(parent, "5,*", 0);
    EXPECT_EQ(position.GetValue(0), 5);
    EXPECT_EQ(position.GetValue(1), 20);
    EXPECT_EQ(parent->Item(0)->GetValueAsString(0), "5");

    // Start/step: 1 + 2 * 2 = 5 for X with running number 2. The plain 3 ignores the running
    // number.
    Enter(parent, "1/2,3", 2);
    EXPECT_EQ(position.GetValue(0), 5);
    EXPECT_EQ(position.GetValue(1), 3);

    Enter(parent, " 7 ", 0);  // fewer parts than children: the rest stays
    EXPECT_EQ(position.GetValue(0), 7);
    EXPECT_EQ(position.GetValue(1), 3);
}

TEST_F(MultiIntTest, UnreadableEntriesChangeNothing)
{
    wxPGProperty* parent = Rows();
    // The cases share one property, so each also relies on the ones before it having changed
    // nothing. They cover a second slash, letters, empty parts, a slash lacking one side and a
    // number too large to hold.
    for (const char* text : {"1/2/3,1/2/3", "a,b", "", ",", "5x,/", "/2,2/", "1e999,*"}) {
        // Running number 1 rather than 0, so that a step wrongly taken would show in the value.
        Enter(parent, text, 1);
        EXPECT_EQ(position.GetValue(0), 10) << text;
        EXPECT_EQ(position.GetValue(1), 20) << text;
    }
    Enter(parent->Item(1), "x/1", 0);
    EXPECT_EQ(position.GetValue(1), 20);
}

TEST_F(MultiIntTest, ChildRowEntryUsesStartAndStep)
{
    wxPGProperty* parent = Rows();
    // 1 + 2 * 10 = 21, and the parent's summary follows the child.
    Enter(parent->Item(1), "1/10", 2);
    EXPECT_EQ(position.GetValue(1), 21);
    EXPECT_EQ(parent->GetValueAsString(0), "X: 10 Y: 21 ");
    Enter(parent->Item(0), "-2.9", 0);  // toward zero
    EXPECT_EQ(position.GetValue(0), -2);
}

TEST_F(MultiIntTest, EnteringDoesNotRaiseTheChangedFlagButSettingDoes)
{
    position.SetChanged(false);
    Enter(Rows(), "1,2", 0);
    EXPECT_FALSE(position.IsChanged());
    // Y is already 2 after the entry, so this stores the same number again.
    position.SetValue(2, 1);
    EXPECT_FALSE(position.IsChanged());
    // "3.9" is cut to 3, which differs from 2, and the flag goes up.
    position.SetValue(wxVariant("3.9"), 1);
    EXPECT_EQ(position.GetValue(1), 3);
    EXPECT_TRUE(position.IsChanged());
}

TEST_F(MultiIntTest, MergingMarksDifferingChildRows)
{
    wxPGProperty* parent = Rows();
    bxMultiIntProperty other(nullptr, "Position", Names({"X", "Y"}));
    other.SetValue(10, 0);
    other.SetValue(21, 1);
    // X agrees and Y differs (21 against 20), so only the second child row can show a difference.
    other.MergeIntoGrid(parent);  // parent rows are left alone
    other.MergeIntoGrid(parent->Item(0));
    EXPECT_FALSE(parent->IsValueUnspecified());
    other.MergeIntoGrid(parent->Item(1));
    EXPECT_TRUE(parent->Item(1)->IsValueUnspecified());
    // A child that becomes unspecified takes the parent row with it, since the summary would
    // otherwise show a value that not all the merged properties share.
    EXPECT_TRUE(parent->IsValueUnspecified());
    EXPECT_FALSE(parent->Item(0)->IsValueUnspecified());
}

TEST_F(MultiIntTest, NestedRecordRoundTrip)
{
    position.SetIndex(3);
    // -129 is the first negative number that does not fit into one signed byte, so this child
    // needs two.
    position.SetValue(-129, 1);
    bxValueRecordWriter writer;
    ASSERT_TRUE(position.WriteBinary(writer));
    // Index 3 holding: child 1 = 10, child 2 = -129.
    EXPECT_EQ(Hex(writer.GetBytes()), "53 11 0A 21 FF 7F");

    const Bytes& bytes = writer.GetBytes();
    bxMultiIntProperty back(nullptr, "Position", Names({"X", "Y"}));
    back.SetChanged(false);
    // Skips the outer header; the nested list starts right behind it.
    back.ReadBinary(bytes.data() + 1, bytes.size() - 1);
    EXPECT_EQ(back.GetValue(0), 10);
    EXPECT_EQ(back.GetValue(1), -129);
    EXPECT_TRUE(back.IsChanged());
    EXPECT_TRUE(position.EqualsBinary(bytes.data() + 1, bytes.size() - 1));
    back.SetValue(11, 0);
    EXPECT_FALSE(back.EqualsBinary(bytes.data() + 1, bytes.size() - 1));
}

TEST_F(MultiIntTest, MalformedRecordsStopOrAreSkipped)
{
    // x and y are the values expected after reading, starting from 10 and 20. Low digits add up:
    // 0x13 then 0x11 means indices 3 and 4, while a single 0x12 goes straight to child 2. What was
    // read before a faulty record stays in force.
    struct Case {
        Bytes payload;
        int32_t x, y;
    } const cases[] = {
        {{0x13, 0x05, 0x11, 0x06}, 10, 20},        // index 3 names no child, index 4 neither
        {{0x12, 0x05}, 10, 5},                     // index 2 alone
        {{0x11, 0x01, 0x00, 0x11, 0x02}, 1, 20},   // 0x00 ends the list
        {{0x11, 0x01, 0x20, 0x11, 0x02}, 1, 20},   // low nibble 0: end
        {{0x11, 0x01, 0x10, 0x12, 0x02}, 1, 2},    // restart marker: index 2 again from 0
        {{0x21, 0x01}, 10, 20},                    // payload runs past the end
        {{0x1C}, 10, 20},                          // delta extension missing
        {{0xF1, 0xFF, 0xFF}, 10, 20},              // length extension missing
        {{}, 10, 20},
    };
    for (const Case& test : cases) {
        bxMultiIntProperty property(nullptr, "Position", Names({"X", "Y"}));
        property.SetValue(10, 0);
        property.SetValue(20, 1);
        property.ReadBinary(test.payload.data(), test.payload.size());
        EXPECT_EQ(property.GetValue(0), test.x) << Hex(test.payload);
        EXPECT_EQ(property.GetValue(1), test.y) << Hex(test.payload);
        // The result is not checked; the call is there to run the comparison over the same
        // malformed bytes.
        property.EqualsBinary(test.payload.data(), test.payload.size());
    }
}

TEST_F(MultiIntTest, IndicesOutsideTheChildrenAreReported)
{
    nfutest::AssertCapture capture;
    // After the assert the read still returns, with 0 as its value.
    EXPECT_EQ(position.GetValue(2), 0);
    EXPECT_TRUE(capture.Raised("GetChildrenCount()>index", "bxMultiIntProperty::GetValue"));
    position.SetValue(5, 2);
    EXPECT_TRUE(capture.Raised("GetChildrenCount()>index", "bxMultiIntProperty::SetValue"));
    // For -1 the test asks for no assert, only that both values stay.
    position.SetValue(5, -1);
    EXPECT_EQ(position.GetValue(0), 10);
    EXPECT_EQ(position.GetValue(1), 20);

    bxMultiFloatProperty scale(nullptr, "Scale", Names({"A"}));
    scale.GetValue(1);
    EXPECT_TRUE(capture.Raised("GetChildrenCount()>(int)index", "bxMultiFloatProperty::GetValue"));
    scale.SetValue(1.0f, 1);
    EXPECT_TRUE(capture.Raised("GetChildrenCount()>(int)index", "bxMultiFloatProperty::SetValue"));
    scale.SetValue(1.0f, -1);
    EXPECT_EQ(scale.GetValue(0), 0.0f);
}

TEST_F(MultiIntTest, ChangeNumbersAndSubIndices)
{
    // Without lists there is one change number, still 0, and the sub-index set here answers to it
    // alone.
    position.SetSubIndex(9);
    EXPECT_EQ(position.GetSubIndex(0), 9);
    EXPECT_EQ(position.GetSubIndex(70), 0);  // not a number it answers to
    EXPECT_FALSE(position.HasChangeNumber(70));
    EXPECT_FALSE(position.HasSeveralChangeNumbers());

    wxArrayInt numbers, children;
    numbers.Add(70);
    numbers.Add(71);
    children.Add(1);
    children.Add(0);
    // The lists are not simple pairs: a number's place in the first is searched as a value in the
    // second. 71 is at place 1, and 1 stands first among the children, so the result is 0.
    position.SetIdLists(numbers, children);
    EXPECT_TRUE(position.HasChangeNumber(71));
    EXPECT_TRUE(position.HasSeveralChangeNumbers());
    EXPECT_EQ(position.GetSubIndex(70), 1);  // 70 sits at 0, which is the second child index
    EXPECT_EQ(position.GetSubIndex(71), 0);
    // The children are now 1, 0, 5, and 72 is at place 2, a value not among them.
    position.AddIdPair(72, 5);
    EXPECT_EQ(position.GetSubIndex(72), -1);  // its place 2 is in no child index
}

TEST(MultiPropertiesTest, OwnerLooksChildrenUp)
{
    Fixture fixture;
    EXPECT_EQ(fixture.m_Position.GetLabel(), "GenericPosition");
    // A child's name leads to the property that holds it, as children are not properties of their
    // own.
    EXPECT_EQ(fixture.GetProperty("GenericPosition.Y"), &fixture.m_Position);
    EXPECT_EQ(fixture.GetProperty("GenericUniverse.Universe ID"), &fixture.m_Universe);
    // An unknown child, an empty child name and a missing dot each find nothing rather than
    // falling back to the property.
    EXPECT_EQ(fixture.GetProperty("GenericPosition.Z"), nullptr);
    EXPECT_EQ(fixture.GetProperty("GenericPosition."), nullptr);
    EXPECT_EQ(fixture.GetProperty("GenericPositionX"), nullptr);
    EXPECT_EQ(fixture.m_Position.GetChildNames(), Names({"X", "Y"}));
}

TEST(MultiPropertiesTest, FloatTextsRowsAndRecords)
{
    nfutest::GridFixture grid;
    bxMultiFloatProperty scale(nullptr, "Scale", Names({"A", "B"}));
    scale.SetValue(1.5f, 0);
    scale.SetValue(0.125f, 1);
    // The summary has two decimals, so 0.125 appears as "0.12"; the value text keeps six and shows
    // it in full.
    EXPECT_EQ(scale.GetSummaryText(), "A: 1.50 B: 0.12 ");
    EXPECT_EQ(scale.GetValueAsString(0), "A=1.500000,B=0.125000,");

    wxPGProperty* parent = scale.AddPropertyToPropertyGrid(grid.Grid());
    // With running number 2 this gives 0.5 + 2 * 0.25 = 1.0.
    parent->SetValue(wxVariant("0.5/0.25,*"));
    scale.SetRunningNumber(2);
    scale.SetValueFromGrid(parent, nullptr);
    EXPECT_EQ(scale.GetValue(0), 1.0f);
    EXPECT_EQ(parent->Item(0)->GetValueAsString(0), "1.00");
    parent->SetValue(wxVariant("1e40,*"));  // no float holds it
    scale.SetValueFromGrid(parent, nullptr);
    EXPECT_EQ(scale.GetValue(0), 1.0f);

    scale.SetIndex(1);
    bxValueRecordWriter writer;
    ASSERT_TRUE(scale.WriteBinary(writer));
    const Bytes& bytes = writer.GetBytes();
    // Two text records: "1.000000" (8 bytes) and "0.125000".
    EXPECT_EQ(Hex(Bytes(bytes.begin(), bytes.begin() + 3)), "C1 12 81");
    bxMultiFloatProperty back(nullptr, "Scale", Names({"A", "B"}));
    // The length byte makes the outer header two bytes long, so two are skipped here.
    back.ReadBinary(bytes.data() + 2, bytes.size() - 2);
    EXPECT_EQ(back.GetValue(0), 1.0f);
    EXPECT_EQ(back.GetValue(1), 0.125f);
    EXPECT_TRUE(scale.EqualsBinary(bytes.data() + 2, bytes.size() - 2));

    // Two three-byte records. "abc" is refused and child 1 keeps its value, but reading goes on
    // and child 2 takes 2.5.
    const Bytes notANumber = {0x31, 'a', 'b', 'c', 0x31, '2', '.', '5'};
    back.ReadBinary(notANumber.data(), notANumber.size());
    EXPECT_EQ(back.GetValue(0), 1.0f);
    EXPECT_EQ(back.GetValue(1), 2.5f);
    EXPECT_FALSE(back.EqualsBinary(notANumber.data(), notANumber.size()));

    wxXmlNode category(wxXML_ELEMENT_NODE, "Generic");
    scale.SaveToXml(&category);
    EXPECT_EQ(category.GetChildren()->GetAttribute("B"), "0.125000");
}

TEST(MultiPropertiesTest, UndoCopiesAndCopyingBetweenObjects)
{
    Fixture first, second;
    first.m_Position.SetValue(4, 0);
    first.m_Position.SetValue(5, 1);
    first.m_Scale.SetValue(2.5f, 1);
    first.m_Universe.SetCombined(517);
    first.m_Universe.SetAllowedTypes(0x04);

    // The caller owns the returned copy. The universe returns null, so code that collects copies
    // must expect that.
    std::unique_ptr<bxUndoValue> positionCopy(first.m_Position.CreateUndoValue());
    std::unique_ptr<bxUndoValue> scaleCopy(first.m_Scale.CreateUndoValue());
    EXPECT_EQ(first.m_Universe.CreateUndoValue(), nullptr);
    first.m_Position.SetValue(0, 0);
    first.m_Scale.SetValue(0.0f, 1);
    // Lowered so that the check below shows whether restoring raises the flag; it does not.
    first.m_Position.SetChanged(false);
    first.m_Position.RestoreUndoValue(positionCopy.get());
    first.m_Scale.RestoreUndoValue(scaleCopy.get());
    EXPECT_EQ(first.m_Position.GetValue(0), 4);
    EXPECT_EQ(first.m_Scale.GetValue(1), 2.5f);
    EXPECT_FALSE(first.m_Position.IsChanged());
    first.m_Position.RestoreUndoValue(scaleCopy.get());  // a copy of another kind is ignored
    EXPECT_EQ(first.m_Position.GetValue(0), 4);

    // For the universe the mask of allowed types is copied along with its number.
    second.CopyValuesFrom(&first);
    EXPECT_EQ(second.m_Position.GetValue(1), 5);
    EXPECT_EQ(second.m_Scale.GetValue(1), 2.5f);
    EXPECT_EQ(second.m_Universe.GetValueAsString(0), "Art-Net Universe 0x05");
    EXPECT_EQ(second.m_Universe.GetAllowedTypes(), 0x04);

    bxMultiIntProperty three(nullptr, "Position", Names({"X", "Y", "Z"}));
    three.CopyValueFrom(&first.m_Position);  // other children: nothing taken
    EXPECT_EQ(three.GetValue(0), 0);
}

TEST(MultiPropertiesTest, CreatedByClassNameAndReinitialised)
{
    for (const char* name : {"bxMultiIntProperty", "bxMultiFloatProperty", "bxUniverseProperty"}) {
        std::unique_ptr<wxObject> object(bxCreateObject(name));
        ASSERT_TRUE(object) << name;
        auto* property = dynamic_cast<bxMultiProperty*>(object.get());
        ASSERT_TRUE(property) << name;
        // True for an object fresh from the factory as well, so it does not prove that there is a
        // child: the count below is still 0.
        EXPECT_TRUE(property->HasChildren());
    }
    std::unique_ptr<wxObject> object(bxCreateObject("bxMultiIntProperty"));
    auto* property = static_cast<bxMultiIntProperty*>(object.get());
    EXPECT_EQ(property->GetChildrenCount(), 0);
    property->Init(nullptr, "Size", Names({"W", "H"}));
    property->SetValue(3, 1);
    // A second Init() replaces names and children and resets the values; the 3 stored for "H" must
    // not turn up in "Y".
    property->Init(nullptr, "Pos", Names({"X", "Y", "Z"}));
    EXPECT_EQ(property->GetLabel(), "Pos");
    EXPECT_EQ(property->GetElementName(), "Pos");
    EXPECT_EQ(property->GetValueAsString(0), "X=0,Y=0,Z=0,");
}

// --- Universe ---

TEST(UniversePropertyTest, TextsAndCombinedNumber)
{
    bxUniverseProperty universe(nullptr, "Universe");
    EXPECT_EQ(universe.GetValueAsString(0), "Disabled");
    EXPECT_EQ(universe.GetChildNames(), Names({"Universe Type", "Universe ID"}));
    // The combined number is a block of 256 for the type plus the universe number: 517 = 2 * 256 +
    // 5 is Art-Net 5. The block is not the type's own number: Art-Net is type 1 in block 2, sACN
    // type 2 in block 3, Shownet type 3 in block 1.
    universe.SetCombined(517);
    EXPECT_EQ(universe.GetType(), bxUniverseProperty::ArtNet);
    EXPECT_EQ(universe.GetNumber(), 5);
    EXPECT_EQ(universe.GetValueAsString(0), "Art-Net Universe 0x05");
    EXPECT_EQ(universe.GetValueString(), "Art-Net Universe 0x05");
    // The decimal part counts from one and the hexadecimal part from zero, so universe 5 reads as
    // 6 and 0x5.
    EXPECT_EQ(universe.GetNumberText(), "6 (0x5)");
    EXPECT_EQ(universe.GetRawValue(), 517);
    EXPECT_EQ(bxUniverseProperty::GetCombined(1, 5), 517);
    EXPECT_EQ(universe.GetSubIndex(12), 4);

    struct Case {
        int combined, type, number;
        const char* text;
    } const cases[] = {
        {0, 0, 1, "Disabled"},          {300, 3, 44, "Shownet Universe 44"}, {256, 3, 44, "Shownet Universe 44"},
        {800, 2, 32, "sACN Universe 32"}, {768, 2, 32, "sACN Universe 32"},   {100, 2, 32, "sACN Universe 32"},
        {511, 3, 255, "Shownet Universe 255"}, {767, 1, 255, "Art-Net Universe 0xFF"},
    };
    // One object goes through all the cases, so their order matters. 300 = 256 + 44 sets Shownet
    // 44; 256 alone names no universe and leaves type and number as they were. 768 and 100
    // likewise keep the sACN 32 set by 800. GetCombined() still returns the number given.
    bxUniverseProperty walk(nullptr, "Universe");
    for (const Case& test : cases) {
        walk.SetCombined(test.combined);
        EXPECT_EQ(walk.GetCombined(), test.combined);
        EXPECT_EQ(walk.GetType(), test.type) << test.combined;
        EXPECT_EQ(walk.GetNumber(), test.number) << test.combined;
        EXPECT_EQ(walk.GetValueAsString(0), test.text) << test.combined;
    }
    // A numeric variant is taken as a combined number: 770 = 3 * 256 + 2.
    walk.SetValue(wxVariant(770L));
    EXPECT_EQ(walk.GetValueAsString(0), "sACN Universe 2");
    // A type outside the known ones is stored but shown as "-", and combining it gives 0.
    walk.SetType(7);
    EXPECT_EQ(walk.GetValueAsString(0), "-");
    EXPECT_EQ(bxUniverseProperty::GetCombined(7, 5), 0);
}

TEST(UniversePropertyTest, NumberTexts)
{
    bxUniverseProperty universe(nullptr, "Universe");
    universe.SetCombined(517);
    // Art-Net decimals count from one, so "6" is 5 and "256" is 255; hexadecimal counts from zero,
    // so "x10" is 16. Readable decimals outside 1 to 256 give 0, while unreadable text keeps the
    // number.
    struct Case {
        const char* text;
        int number;  // 9: the number was left alone
    } const cases[] = {
        {"6", 5},  {"x10", 16}, {"X1f", 31}, {"1", 0},   {"256", 255}, {"257", 0},         {"0", 0},
        {"-3", 0}, {"", 9},     {"x", 9},    {"xg1", 9}, {"6a", 9},    {"x123456789", 9},
    };
    for (const Case& test : cases) {
        // 9 serves as the mark for "left alone", so no case may have 9 as its proper result.
        universe.SetNumber(9);
        universe.SetNumberText(test.text);
        EXPECT_EQ(universe.GetNumber(), test.number) << test.text;
    }
    universe.SetType(bxUniverseProperty::Sacn);
    // sACN takes the number as it is, without the shift by one.
    universe.SetNumberText("1000");
    EXPECT_EQ(universe.GetNumber(), 1000);
    EXPECT_EQ(universe.GetNumberText(), "1000");
    universe.SetNumberText("x10");  // hexadecimal only for Art-Net
    EXPECT_EQ(universe.GetNumber(), 1000);
    // Too large for a 32-bit integer, so the previous number stays.
    universe.SetNumberText("99999999999");
    EXPECT_EQ(universe.GetNumber(), 1000);
}

class UniverseGridTest : public testing::Test {
protected:
    UniverseGridTest() : universe(nullptr, "Universe") { universe.SetCombined(517); }

    // Takes a variant because the type row delivers a number and the other rows text.
    wxPGProperty* Enter(wxPGProperty* row, const wxVariant& value)
    {
        row->SetValue(value);
        EXPECT_FALSE(universe.SetValueFromGrid(row, nullptr));
        return row;
    }

    nfutest::GridFixture grid;
    bxUniverseProperty universe;
};

TEST_F(UniverseGridTest, RowsFollowTheMask)
{
    wxPGProperty* parent = universe.AddPropertyToPropertyGrid(grid.Grid());
    EXPECT_EQ(parent->GetValueAsString(0), "Art-Net Universe 0x05");
    ASSERT_EQ(parent->GetChildCount(), 2u);
    EXPECT_TRUE(dynamic_cast<wxEnumProperty*>(parent->Item(0)));
    EXPECT_EQ(parent->Item(0)->GetChoices().GetCount(), 4u);
    EXPECT_EQ(parent->Item(0)->GetValueAsString(0), "Art-Net");
    EXPECT_EQ(parent->Item(1)->GetName(), "Universe.Universe ID");
    EXPECT_EQ(parent->Item(1)->GetValueAsString(0), "6 (0x5)");

    bxUniverseProperty sacnOnly(nullptr, "Other");
    // Bit n of the mask allows type n: 0x04 is bit 2, sACN. "Disabled" is offered although its bit
    // 0 is clear.
    sacnOnly.SetAllowedTypes(0x04);
    const wxPGChoices& choices = sacnOnly.AddPropertyToPropertyGrid(grid.Grid())->Item(0)->GetChoices();
    ASSERT_EQ(choices.GetCount(), 2u);
    EXPECT_EQ(choices.GetLabel(0), "Disabled");
    EXPECT_EQ(choices.GetLabel(1), "sACN");
    // An entry's value is the type's number, not its place: sACN is second in this list but still
    // 2.
    EXPECT_EQ(choices.GetValue(1), 2);
}

TEST_F(UniverseGridTest, ParentRowEntries)
{
    wxPGProperty* parent = universe.AddPropertyToPropertyGrid(grid.Grid());
    // The leading character picks the type and the rest is read as number text for that type, so
    // "a6" is universe 5 and "s7" is 7. "3" has no letter and is taken as Art-Net even though the
    // case before it disabled the universe.
    struct Case {
        const char* text;
        const char* universe;
    } const cases[] = {
        {"a6", "Art-Net Universe 0x05"}, {"ax10", "Art-Net Universe 0x10"}, {"s7", "sACN Universe 7"},
        {"N12", "Shownet Universe 12"},  {"-", "Disabled"},                 {"3", "Art-Net Universe 0x02"},
        {"sq", "sACN Universe 2"},  // the number text is unreadable: the number stays
    };
    for (const Case& test : cases) {
        Enter(parent, wxVariant(test.text));
        EXPECT_EQ(universe.GetValueAsString(0), test.universe) << test.text;
    }
    // The number 2 is left from "3" and the type comes from "sq": 3 * 256 + 2 = 770.
    EXPECT_EQ(universe.GetCombined(), 770);
}

TEST_F(UniverseGridTest, ChildRowEntries)
{
    wxPGProperty* parent = universe.AddPropertyToPropertyGrid(grid.Grid());
    Enter(parent->Item(1), wxVariant("x20"));
    EXPECT_EQ(universe.GetNumber(), 32);
    // The row is rewritten in the normal form, not left as typed.
    EXPECT_EQ(parent->Item(1)->GetValueAsString(0), "33 (0x20)");
    EXPECT_EQ(parent->GetValueAsString(0), "Art-Net Universe 0x20");

    // Only the type changes; number 32 stays, so the combined number is 3 * 256 + 32 = 800.
    Enter(parent->Item(0), wxVariant(2L));
    EXPECT_EQ(universe.GetType(), bxUniverseProperty::Sacn);
    EXPECT_EQ(universe.GetCombined(), 800);
    EXPECT_EQ(parent->GetValueAsString(0), "sACN Universe 32");

    // A row of another property changes nothing.
    bxUniverseProperty other(nullptr, "Other");
    wxPGProperty* otherRow = other.AddPropertyToPropertyGrid(grid.Grid())->Item(1);
    Enter(otherRow, wxVariant("4"));
    EXPECT_EQ(universe.GetCombined(), 800);
}

TEST_F(UniverseGridTest, MergingMarksADifferentUniverse)
{
    wxPGProperty* parent = universe.AddPropertyToPropertyGrid(grid.Grid());
    bxUniverseProperty same(nullptr, "Universe"), different(nullptr, "Universe");
    same.SetCombined(517);
    different.SetCombined(518);
    // Here the parent row itself is compared, unlike the multi-integer property, which leaves
    // parent rows alone.
    same.MergeIntoGrid(parent);
    EXPECT_FALSE(parent->IsValueUnspecified());
    different.MergeIntoGrid(parent);
    EXPECT_TRUE(parent->IsValueUnspecified());
    EXPECT_TRUE(parent->Item(1)->IsValueUnspecified());
}

TEST(UniversePropertyTest, XmlFormAndBadAttributes)
{
    bxUniverseProperty universe(nullptr, "DMX Universe (A)");
    universe.SetCombined(517);
    wxXmlNode category(wxXML_ELEMENT_NODE, "Generic");
    universe.SaveToXml(&category);
    wxXmlNode* own = category.GetChildren();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->GetName(), "DMX_Universe_A");
    EXPECT_EQ(own->GetAttribute("Type"), "Art-Net");
    // The file holds the number counted from zero, 5, not the 6 shown to the user.
    EXPECT_EQ(own->GetAttribute("ID"), "5");

    bxUniverseProperty back(nullptr, "DMX Universe (A)");
    EXPECT_TRUE(back.ReadXmlAttribute(&category));
    EXPECT_EQ(back.GetCombined(), 517);

    // The old attribute has to go first: AddAttribute() appends without replacing, and a lookup
    // would still find the old one.
    own->DeleteAttribute("Type");
    own->AddAttribute("Type", "ArtNet");
    own->DeleteAttribute("ID");
    own->AddAttribute("ID", "seven");
    back.SetCombined(770);
    // Unknown attribute values keep type and number yet the call returns true; false is what the
    // missing element gives below.
    EXPECT_TRUE(back.ReadXmlAttribute(&category));
    EXPECT_EQ(back.GetValueAsString(0), "sACN Universe 2");

    wxXmlNode empty(wxXML_ELEMENT_NODE, "Generic");
    EXPECT_FALSE(back.ReadXmlAttribute(&empty));
}

TEST(UniversePropertyTest, OrderAndNoRecord)
{
    bxUniverseProperty a(nullptr, "U"), b(nullptr, "U");
    a.SetCombined(300);  // Shownet 44
    b.SetCombined(513);  // Art-Net 1
    // The order is not that of the combined numbers: 300 is less than 513, yet a ranks above b.
    EXPECT_EQ(a.Compare(&b), 1);
    EXPECT_EQ(b.Compare(&a), -1);
    b.SetCombined(300);
    EXPECT_EQ(a.Compare(&b), 0);
    bxValueRecordWriter writer;
    // True only says that nothing failed; a universe adds no bytes to the writer.
    EXPECT_TRUE(a.WriteBinary(writer));
    EXPECT_TRUE(writer.GetBytes().empty());
}

}  // namespace
