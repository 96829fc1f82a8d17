// Boolean and integer properties: range and uniqueness rules, the texts they
// read and write, comparison, undo copies.
#include "../Object/SampleObjects.h"
#include "GridFixture.h"
#include "Object/Pool.h"
#include "PropertyGridBaseClasses/BoolProperty.h"
#include "PropertyGridBaseClasses/FloatProperty.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"
#include "PropertyGridBaseClasses/IntProperty.h"
#include "PropertyGridBaseClasses/UIntProperty.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>
#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

#include <memory>

namespace {

// An object with one unique integer, registered in a pool.
class Numbered : public bxObjectWithProperties {
public:
    // The starting value goes to the property constructors before range and pool are set, so no
    // uniqueness rule applies to it yet. That lets two objects start with the same number, as one
    // and self do with 1 in the pool test.
    Numbered(bxPool* pool, int32_t value)
        : m_Category(this, "Main"), m_Number(this, "Number", wxPG_LABEL, bxPROP_UNIQUE, value),
          m_Unsigned(this, "Unsigned", wxPG_LABEL, bxPROP_UNIQUE, static_cast<uint32_t>(value))
    {
        AddProperty(&m_Category);
        AddProperty(&m_Number);
        AddProperty(&m_Unsigned);
        m_Number.SetRange(1, 4);
        m_Number.SetPool(pool);
        m_Unsigned.SetRange(1, 4);
        m_Unsigned.SetPool(pool);
    }
    bxCategoryProperty m_Category;
    bxIntProperty m_Number;
    bxUIntProperty m_Unsigned;
};

TEST(ScalarPropertiesTest, IntegersWrapAroundTheirRange)
{
    // Wrapping jumps to the opposite end and does not carry the excess over: in the range 1 to 10,
    // both 11 and 500 give 1, and both 0 and -5 give 10. The limits themselves are allowed values.
    struct Case {
        int32_t current, entered, stored;
    } const cases[] = {
        {10, 11, 1}, {1, 0, 10}, {5, 7, 7}, {5, 10, 10}, {5, 1, 1}, {1, -5, 10}, {10, 500, 1},
    };
    for (const Case& test : cases) {
        bxIntProperty signedProperty(nullptr, "N", wxPG_LABEL, 0, test.current);
        signedProperty.SetRange(1, 10);
        // SetValue returns what was really stored, which can differ from what was entered.
        EXPECT_EQ(signedProperty.SetValue(test.entered), test.stored) << test.current << " -> " << test.entered;

        bxUIntProperty unsignedProperty(nullptr, "U", wxPG_LABEL, 0, static_cast<uint32_t>(test.current));
        unsignedProperty.SetRange(1, 10);
        // The cast turns -5 into 4294967291, which lies above 10 and gives 1, where the signed
        // property gives 10. An entry of 0 is below the minimum for both types and gives 10.
        const uint32_t entered = static_cast<uint32_t>(test.entered);
        // Unsigned order: a negative entry is a huge number, so it wraps from the top.
        const uint32_t expected = test.entered < 0 ? 1u : static_cast<uint32_t>(test.stored);
        EXPECT_EQ(unsignedProperty.SetValue(entered), expected) << test.current << " -> " << test.entered;
    }
}

TEST(ScalarPropertiesTest, UniqueValuesStepPastTheOthersInThePool)
{
    bxPool pool(10);
    // Declared after the pool, so the objects are destroyed before the pool their properties point
    // to.
    Numbered one(&pool, 1), two(&pool, 2), self(&pool, 1);
    for (Numbered* object : {&one, &two, &self})
        pool.Add(object, false);

    // The current value decides the search direction. Entering 1 while holding 1 is no decrease,
    // so the search goes up; the next entry, 2, is below the 3 now held, so it goes down.
    EXPECT_EQ(self.m_Number.SetValue(1), 3);  // upward: 1 and 2 are taken
    EXPECT_EQ(self.m_Number.SetValue(2), 4);  // downward from 3: 2, 1 taken, 0 wraps to 4
    EXPECT_EQ(self.m_Unsigned.SetValue(1u), 3u);
    EXPECT_EQ(self.m_Unsigned.SetValue(2u), 4u);

    // Every value taken: it gives up after maximum - minimum attempts.
    Numbered three(&pool, 3), four(&pool, 4);
    pool.Add(&three, false);
    pool.Add(&four, false);
    // With the range 1 to 4 there are three attempts: 1 moves to 2, 3 and then 4, and 4 is
    // returned although another object holds it. A caller cannot take the result as proof that the
    // value is free.
    EXPECT_EQ(self.m_Number.UniqueCheck(1, true), 4);
    // Downward from 3 the steps are 2, 1 and then past the minimum to 4.
    EXPECT_EQ(self.m_Number.UniqueCheck(3, false), 4);
    // Upward from 2 the steps are 3, 4 and then past the maximum to 1.
    EXPECT_EQ(self.m_Unsigned.UniqueCheck(2u, true), 1u);
}

TEST(ScalarPropertiesTest, UniqueWithoutPoolIsReportedAndStoresTheValue)
{
    bxIntProperty number(nullptr, "N", wxPG_LABEL, bxPROP_UNIQUE, 0);
    bxUIntProperty unsignedNumber(nullptr, "U", wxPG_LABEL, bxPROP_UNIQUE, 0);
    // Has to exist before the SetValue calls, since it records the assertions they raise.
    nfutest::AssertCapture capture;
    EXPECT_EQ(number.SetValue(7), 7);
    EXPECT_EQ(unsignedNumber.SetValue(8u), 8u);
    EXPECT_TRUE(capture.Raised("m_Pool", "bxIntProperty::UniqueCheck"));
    EXPECT_TRUE(capture.Raised("m_Pool", "bxUIntProperty::UniqueCheck"));
    // One assertion for each property, and nothing else.
    EXPECT_EQ(capture.Records().size(), 2u);
}

TEST(ScalarPropertiesTest, VariantsAndXmlTexts)
{
    // Texts are matched with regard to case, so "True" is true but "true" is false. Any text that
    // is not recognised gives false, as does an empty variant; for numbers, everything except 0 is
    // true.
    struct BoolCase {
        wxVariant value;
        bool stored;
    } const boolCases[] = {
        {wxVariant("yes"), true}, {wxVariant("True"), true},  {wxVariant("true"), false},
        {wxVariant("1"), true},   {wxVariant("False"), false}, {wxVariant("no"), false},
        {wxVariant(2L), true},    {wxVariant(0L), false},      {wxVariant(true), true},
        {wxVariant(), false},
    };
    for (const BoolCase& test : boolCases) {
        // Starts with the opposite of the expected value, so a SetValue that did nothing would
        // fail the test.
        bxBoolProperty flag(nullptr, "B", wxPG_LABEL, 0, !test.stored);
        flag.SetValue(test.value);
        EXPECT_EQ(flag.GetValue(), test.stored) << test.value.MakeString();
    }

    // Both types keep the low 32 bits, so "-1" and "4294967295" lead to the same bits and differ
    // only in how they are read. Blanks around the number are ignored and decimals are cut off, so
    // "2.9" gives 2.
    struct IntCase {
        const char* text;
        // The smallest value is written as -2147483647 - 1 below because 2147483648 does not fit a
        // 32-bit int before the minus sign is applied.
        int32_t signedValue;
        uint32_t unsignedValue;
    } const intCases[] = {
        {"42", 42, 42u},           {"-1", -1, 4294967295u}, {"4294967295", -1, 4294967295u},
        {"abc", 0, 0u},            {"", 0, 0u},             {" 12 ", 12, 12u},
        {"2.9", 2, 2u},            {"-2147483648", -2147483647 - 1, 2147483648u},
    };
    for (const IntCase& test : intCases) {
        // The 5 shows that text without a number is not ignored: "abc" overwrites it with 0.
        bxIntProperty number(nullptr, "I", wxPG_LABEL, 0, 5);
        number.SetValue(wxVariant(test.text));
        EXPECT_EQ(number.GetValue(), test.signedValue) << test.text;
        bxUIntProperty unsignedNumber(nullptr, "U", wxPG_LABEL, 0, 5);
        unsignedNumber.SetValue(wxVariant(test.text));
        EXPECT_EQ(unsignedNumber.GetValue(), test.unsignedValue) << test.text;
    }
}

TEST(ScalarPropertiesTest, XmlRoundTripPerType)
{
    wxXmlNode element(wxXML_ELEMENT_NODE, "Generic");
    bxUIntProperty big(nullptr, "Big One", wxPG_LABEL, 0, 4294967295u);
    bxIntProperty negative(nullptr, "Negative", wxPG_LABEL, 0, -7);
    bxBoolProperty flag(nullptr, "Flag", wxPG_LABEL, 0, true);
    big.SaveToXml(&element);
    negative.SaveToXml(&element);
    flag.SaveToXml(&element);
    // An unsigned value is written as signed text, so 4294967295 becomes "-1". Anything else that
    // reads this attribute has to expect negative numbers.
    EXPECT_EQ(element.GetAttribute("Big_One"), "-1");
    EXPECT_EQ(element.GetAttribute("Negative"), "-7");
    EXPECT_EQ(element.GetAttribute("Flag"), "True");

    bxUIntProperty bigRead(nullptr, "Big One");
    bxIntProperty negativeRead(nullptr, "Negative");
    bxBoolProperty flagRead(nullptr, "Flag");
    // Reads from the given element itself, whereas LoadFromXml first looks for the child named
    // after the category.
    EXPECT_TRUE(bigRead.ReadXmlAttribute(&element));
    EXPECT_TRUE(negativeRead.ReadXmlAttribute(&element));
    EXPECT_TRUE(flagRead.ReadXmlAttribute(&element));
    // Reading "-1" restores the same 32 bits, so the large value survives the round trip.
    EXPECT_EQ(bigRead.GetValue(), 4294967295u);
    EXPECT_EQ(negativeRead.GetValue(), -7);
    EXPECT_TRUE(flagRead.GetValue());
}

TEST(ScalarPropertiesTest, DisplayTextsComparisonAndRawValues)
{
    bxBoolProperty on(nullptr, "B", wxPG_LABEL, 0, true), off(nullptr, "B", wxPG_LABEL, 0, false);
    EXPECT_EQ(on.GetValueAsString(0), "yes");
    EXPECT_EQ(off.GetValueString(), "No");
    // False sorts before true.
    EXPECT_EQ(off.Compare(&on), -1);
    EXPECT_EQ(on.Compare(&off), 1);
    EXPECT_EQ(on.GetRawValue(), 1);

    bxIntProperty minus(nullptr, "I", wxPG_LABEL, 0, -3), plus(nullptr, "I", wxPG_LABEL, 0, 2);
    EXPECT_EQ(minus.Compare(&plus), -1);
    EXPECT_EQ(minus.GetValueString(), "-3");
    EXPECT_DOUBLE_EQ(minus.GetDouble(), -3.0);

    bxUIntProperty top(nullptr, "U", wxPG_LABEL, 0, 4294967295u), low(nullptr, "U", wxPG_LABEL, 0, 1);
    // Compared as signed numbers, 4294967295 would be -1 and come before 1.
    EXPECT_EQ(top.Compare(&low), 1);  // unsigned order
    EXPECT_EQ(top.GetValueAsString(0), "4294967295");
    // The raw value is signed, so the upper half of the unsigned range appears negative. GetDouble
    // does not go through it and keeps the full value.
    EXPECT_EQ(top.GetRawValue(), -1);
    EXPECT_DOUBLE_EQ(top.GetDouble(), 4294967295.0);
    // The variant holds the value: a long where it has 64 bits, an unsigned
    // long long where it has 32 (Windows).
    if (sizeof(long) > sizeof(uint32_t))
        EXPECT_EQ(top.GetVariant().GetLong(), static_cast<long>(4294967295u));
    else
        EXPECT_EQ(top.GetVariant().GetULongLong(), wxULongLong(4294967295u));
    // The list type is spelled out because the three pointers have different types and no common
    // one would be deduced.
    for (bxProperty* property : std::initializer_list<bxProperty*>{&on, &minus, &top})
        EXPECT_TRUE(property->IsNumeric());
}

TEST(ScalarPropertiesTest, ChangedFlagFollowsStoredValues)
{
    bxIntProperty number(nullptr, "I", wxPG_LABEL, 0, 5);
    // Cleared first, because a new property starts as changed and would hide the effect of the
    // calls below.
    number.SetChanged(false);
    number.SetValue(5);
    // Storing the value already held does not count as a change.
    EXPECT_FALSE(number.IsChanged());
    number.SetValue(wxVariant("6"));
    EXPECT_TRUE(number.IsChanged());

    // Undo copies restore without touching the flag.
    std::unique_ptr<bxUndoValue> copy(number.CreateUndoValue());
    number.SetValue(9);
    // Cleared again after the change to 9, so that a flag set by the restore would be noticed.
    number.SetChanged(false);
    number.RestoreUndoValue(copy.get());
    EXPECT_EQ(number.GetValue(), 6);
    EXPECT_FALSE(number.IsChanged());
}

TEST(ScalarPropertiesTest, GridValuesAreCorrectedAndNumberedOn)
{
    bxIntProperty number(nullptr, "N", wxPG_LABEL, 0, 5);
    number.SetRange(1, 10);
    number.SetChanged(false);
    wxIntProperty item("N", "N", 11);
    // The return value tells whether the grid has to be corrected, not whether the call succeeded:
    // 11 is above 10, 1 is stored, and the item still holds 11.
    EXPECT_TRUE(number.SetValueFromGrid(&item, nullptr));  // wrapped: the grid must show 1
    EXPECT_EQ(number.GetValue(), 1);
    // The value went from 5 to 1, yet the flag stays clear: this path leaves marking the change to
    // its caller.
    EXPECT_FALSE(number.IsChanged());
    wxIntProperty same("N", "N", 3);
    // 3 lies within the range and is stored as entered, so the grid needs no correction.
    EXPECT_FALSE(number.SetValueFromGrid(&same, nullptr));

    bxUIntProperty first(nullptr, "U", wxPG_LABEL, bxPROP_CONTINUE_NUMBERING, 0);
    bxUIntProperty second(nullptr, "U", wxPG_LABEL, bxPROP_CONTINUE_NUMBERING, 0);
    second.SetStep(5);
    wxUIntProperty entered("U", "U", 100ul);
    // Without a preceding property there is nothing to continue from, and the entered 100 is
    // stored as it is.
    EXPECT_FALSE(first.SetValueFromGrid(&entered, nullptr));
    EXPECT_EQ(first.GetValue(), 100u);
    // The value follows from the preceding property and the own step: 100 + 5 = 105. This differs
    // from the entered 100, so the result is true.
    EXPECT_TRUE(second.SetValueFromGrid(&entered, &first));
    EXPECT_EQ(second.GetValue(), 105u);

    nfutest::GridFixture grid;
    bxBoolProperty flag(nullptr, "B", wxPG_LABEL, 0, false);
    // A boolean entry needs no correction, so the result is false for either value; only GetValue
    // shows what was stored.
    EXPECT_FALSE(flag.SetValueFromGrid(grid.Attach(new wxBoolProperty("B", "B", true)), nullptr));
    EXPECT_TRUE(flag.GetValue());
    EXPECT_FALSE(flag.SetValueFromGrid(grid.Attach(new wxBoolProperty("C", "C", false)), nullptr));
    EXPECT_FALSE(flag.GetValue());
}

TEST(ScalarPropertiesTest, MergingMarksDifferingValuesUnspecified)
{
    bxIntProperty number(nullptr, "N", wxPG_LABEL, 0, 5);
    wxIntProperty equal("N", "N", 5), different("N", "N", 6);
    // The item stands for the objects merged so far. An equal value leaves it alone, a differing
    // one makes it unspecified.
    number.MergeIntoGrid(&equal);
    number.MergeIntoGrid(&different);
    EXPECT_FALSE(equal.IsValueUnspecified());
    EXPECT_TRUE(different.IsValueUnspecified());
    // Once unspecified, an item must not get a value back from a later object, or the grid would
    // hide the difference.
    number.MergeIntoGrid(&different);  // stays unspecified
    EXPECT_TRUE(different.IsValueUnspecified());

    bxBoolProperty flag(nullptr, "B", wxPG_LABEL, 0, true);
    wxBoolProperty shownFalse("B", "B", false), shownTrue("B", "B", true);
    flag.MergeIntoGrid(&shownFalse);
    flag.MergeIntoGrid(&shownTrue);
    EXPECT_TRUE(shownFalse.IsValueUnspecified());
    EXPECT_FALSE(shownTrue.IsValueUnspecified());
}

}  // namespace

namespace {

TEST(FloatPropertyTest, TextsPrecisionAndRecords)
{
    bxFloatProperty number(nullptr, "Level", wxPG_LABEL, 0, 2.5f);
    // The display shows two decimals, while XML gets six, so saving does not go through the
    // display text.
    EXPECT_EQ(number.GetValueString(), "2.50");
    wxXmlNode element(wxXML_ELEMENT_NODE, "e");
    number.SaveToXml(&element);
    EXPECT_EQ(element.GetAttribute("Level"), "2.500000");

    bxFloatProperty read(nullptr, "Level");
    EXPECT_TRUE(read.ReadXmlAttribute(&element));
    EXPECT_FLOAT_EQ(read.GetValue(), 2.5f);
    // Text that is not a number sets 0 here, unlike ReadBinary below, which keeps the old value.
    read.SetValue(wxVariant("not a number"));
    EXPECT_FLOAT_EQ(read.GetValue(), 0.0f);

    bxValueRecordWriter writer;
    number.SetIndex(1);
    ASSERT_TRUE(number.WriteBinary(writer));
    // Refers to the writer's own buffer, so the writer has to outlive every use of it.
    const std::vector<uint8_t>& bytes = writer.GetBytes();
    // Makes sure that skipping the first byte below stays within the buffer.
    ASSERT_GE(bytes.size(), 1u);
    const std::string text(bytes.begin() + 1, bytes.end());
    EXPECT_EQ(text, "2.500000");
    // Takes the same part of the record as ReadBinary, the text without the leading byte.
    EXPECT_TRUE(number.EqualsBinary(bytes.data() + 1, bytes.size() - 1));

    // Starts with a valid number, but the whole text has to be one: the x makes ReadBinary leave
    // both value and flag alone.
    const std::string junk = "2.5x";
    bxFloatProperty kept(nullptr, "K", wxPG_LABEL, 0, 7.0f);
    kept.SetChanged(false);
    kept.ReadBinary(reinterpret_cast<const uint8_t*>(junk.data()), junk.size());
    EXPECT_FLOAT_EQ(kept.GetValue(), 7.0f);
    EXPECT_FALSE(kept.IsChanged());
    EXPECT_FALSE(kept.EqualsBinary(reinterpret_cast<const uint8_t*>(junk.data()), junk.size()));
    kept.ReadBinary(bytes.data() + 1, bytes.size() - 1);
    EXPECT_FLOAT_EQ(kept.GetValue(), 2.5f);
    EXPECT_TRUE(kept.IsChanged());
}

TEST(FloatPropertyTest, GridEntriesAreRoundedToSinglePrecision)
{
    bxFloatProperty number(nullptr, "F");
    // 0.1 has no exact single-precision form, so the stored number differs from the double in the
    // item and the grid must be corrected. 0.5 is exact in both.
    wxFloatProperty tenth("F", "F", 0.1), half("F", "F", 0.5);
    EXPECT_TRUE(number.SetValueFromGrid(&tenth, nullptr));
    EXPECT_FLOAT_EQ(number.GetValue(), 0.1f);
    EXPECT_FALSE(number.SetValueFromGrid(&half, nullptr));

    bxFloatProperty big(nullptr, "F", wxPG_LABEL, 0, 3e9f), minus(nullptr, "F", wxPG_LABEL, 0, -2.7f);
    // 3e9 is above the largest 32-bit integer, 2147483647.
    EXPECT_EQ(big.GetRawValue(), 2147483647);  // saturated, not undefined
    // Decimals are cut towards zero, so -2.7 gives -2 and not -3.
    EXPECT_EQ(minus.GetRawValue(), -2);
    EXPECT_EQ(minus.Compare(&big), -1);

    wxFloatProperty shown("F", "F", 0.5);
    // The property still holds 0.5 from the last grid entry, so the item matches until -2.7 is
    // merged.
    number.MergeIntoGrid(&shown);
    EXPECT_FALSE(shown.IsValueUnspecified());
    minus.MergeIntoGrid(&shown);
    EXPECT_TRUE(shown.IsValueUnspecified());
}

}  // namespace
