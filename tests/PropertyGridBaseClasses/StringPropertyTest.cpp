// Text properties: maximum length, lines, natural order.
#include "../Object/SampleObjects.h"
#include "GridFixture.h"
#include "PropertyGridBaseClasses/StringProperty.h"

#include <gtest/gtest.h>
#include <wx/propgrid/props.h>

namespace {

// Cutting "Device1" to four characters gives the "Devi" already held, yet the flag is set, because
// the comparison comes before the cut.
TEST(StringPropertyTest, MaximumLengthCutsAfterTheChangeTest)
{
    bxStringProperty text(nullptr, "S", wxPG_LABEL, 0, "Devi");
    text.SetMaxLength(4);
    text.SetChanged(false);
    text.SetValue("Device1");
    EXPECT_EQ(text.GetValue(), "Devi");
    EXPECT_TRUE(text.IsChanged());  // the uncut text differed

    text.SetMaxLength(2);
    // A lower limit also shortens the text already stored.
    EXPECT_EQ(text.GetValue(), "De");
    // -1 lifts the limit, whereas 0 is a real limit that leaves no text.
    text.SetMaxLength(-1);
    text.SetValue(wxString('x', 1000));
    EXPECT_EQ(text.GetValue().length(), 1000u);
    text.SetMaxLength(0);
    EXPECT_EQ(text.GetValue(), "");

    bxStringProperty fromGrid(nullptr, "S");
    fromGrid.SetMaxLength(3);
    fromGrid.SetChanged(false);
    nfutest::GridFixture grid;
    EXPECT_FALSE(fromGrid.SetValueFromGrid(grid.Attach(new wxStringProperty("S", "S", "abcdef")), nullptr));
    EXPECT_EQ(fromGrid.GetValue(), "abc");
    // As with integers, storing from the grid leaves the flag alone.
    EXPECT_FALSE(fromGrid.IsChanged());
}

TEST(StringPropertyTest, LinesOfAMultiLineText)
{
    // The line separator is a backslash followed by the letter n, two characters, not a newline.
    bxStringProperty text(nullptr, "S", wxPG_LABEL, 0, "one\\ntwo\\n");
    EXPECT_EQ(text.GetLines().size(), 1u);
    text.SetMultiLine(true);
    // A separator at the end adds no empty last line, but an empty line in the middle is kept, as
    // the next text shows.
    EXPECT_EQ(wxJoin(text.GetLines(), '|'), "one|two");
    text.SetValue("a\\n\\nb");
    EXPECT_EQ(wxJoin(text.GetLines(), '|'), "a||b");
}

TEST(StringPropertyTest, NaturalOrder)
{
    // Whole numbers compare by value, so "1e3" comes before "1001", and so do numbers ending a
    // text, as in a9 and a10. With text after the digits, characters decide, so a10b precedes a9b.
    // The last pair has more digits than 64 bits can hold.
    struct Case {
        const char* first;
        const char* second;
    } const ordered[] = {
        {"9", "10"},     {"10", "abc"},  {"a9", "a10"},   {"a10b", "a9b"}, {"ab", "abc"},
        {"Abc", "abc"},  {"-1.5", "0"},  {"1e3", "1001"}, {"", "a"},       {"a01", "a1"},
        {"x99999999999999999999", "x100000000000000000000"},
    };
    for (const Case& test : ordered) {
        bxStringProperty a(nullptr, "S", wxPG_LABEL, 0, test.first), b(nullptr, "S", wxPG_LABEL, 0, test.second);
        EXPECT_EQ(a.Compare(&b), -1) << test.first << " before " << test.second;
        EXPECT_EQ(b.Compare(&a), 1) << test.second << " after " << test.first;
    }
    bxStringProperty same(nullptr, "S", wxPG_LABEL, 0, "x"), again(nullptr, "S", wxPG_LABEL, 0, "x");
    EXPECT_EQ(same.Compare(&again), 0);
}

}  // namespace
