// Single-precision values at their limits: what a float cannot hold is
// refused on every way in (text, XML, record, grid), by the float and the
// multi-float types alike, and the largest values a float holds travel
// through XML and records unchanged.
#include "GridFixture.h"
#include "TestTexts.h"
#include "PropertyGridBaseClasses/CategoryProperty.h"
#include "PropertyGridBaseClasses/FloatProperty.h"
#include "PropertyGridBaseClasses/MultiFloatProperty.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"

#include <gtest/gtest.h>
#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cfloat>
#include <limits>
#include <string>
#include <vector>

using nfutest::Names;
using Bytes = std::vector<uint8_t>;

namespace {

// Numbers no float holds, in the spellings a user or a file may bring; the
// last one lies exactly halfway between the largest float and the next
// power of two, which rounds to infinity.
const char* const kRefusedTexts[] = {
    "inf", "-inf", "+Infinity", " nan ", "NaN", "-nan", "nan(0x1)", "1e39", "-1e39", "3.5e38", "1e400",
    "-340282356779733661637539395458142568448",
};

const double kRefusedNumbers[] = {
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(), 1e39, -DBL_MAX,
};

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(FloatValuesTest, AFloatRefusesWhatItCannotHoldAndKeepsItsValue)
{
    for (const char* text : kRefusedTexts) {
        bxFloatProperty level(nullptr, "Level", wxPG_LABEL, 0, 2.5f);
        level.SetChanged(false);
        EXPECT_FALSE(level.SetValueChecked(wxVariant(text))) << text;
        level.SetValue(wxVariant(text));

        wxXmlNode element(wxXML_ELEMENT_NODE, "Generic");
        element.AddAttribute("Level", text);
        EXPECT_FALSE(level.ReadXmlAttribute(&element)) << text;

        const Bytes record = TextBytes(text);
        EXPECT_FALSE(level.ReadBinary(record.data(), record.size())) << text;
        EXPECT_EQ(level.GetValue(), 2.5f) << text;
        EXPECT_FALSE(level.IsChanged()) << text;
    }

    for (double number : kRefusedNumbers) {
        bxFloatProperty level(nullptr, "Level", wxPG_LABEL, 0, 2.5f);
        level.SetChanged(false);
        wxFloatProperty item("Level", "Level", number);
        EXPECT_TRUE(level.SetValueFromGrid(&item, nullptr)) << number;  // the item is to show the value kept
        EXPECT_FALSE(level.SetValueChecked(wxVariant(number))) << number;
        EXPECT_EQ(level.GetValue(), 2.5f) << number;
        EXPECT_FALSE(level.IsChanged()) << number;
    }

    bxFloatProperty level(nullptr, "Level", wxPG_LABEL, 0, 2.5f);
    EXPECT_FALSE(level.SetValue(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(level.SetValue(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(level.GetValue(), 2.5f);

    // Just below the halfway point a number still rounds to the largest float;
    // a text with no number at all reads as 0.
    EXPECT_TRUE(level.SetValueChecked(wxVariant("340282350000000000000000000000000000000")));
    EXPECT_EQ(level.GetValue(), FLT_MAX);
    EXPECT_TRUE(level.SetValueChecked(wxVariant("no number")));
    EXPECT_EQ(level.GetValue(), 0.0f);
}

TEST(FloatValuesTest, AMultiFloatRefusesWhatAChildCannotHoldAndKeepsIt)
{
    nfutest::GridFixture grid;
    for (const char* text : kRefusedTexts) {
        const std::string entry = text;
        bxMultiFloatProperty scale(nullptr, "Scale", Names({"A", "B"}));
        scale.SetValue(1.5f, 0);
        scale.SetValue(2.5f, 1);
        EXPECT_FALSE(scale.SetValue(wxVariant(text), 1)) << entry;
        EXPECT_FALSE(scale.SetValue(std::numeric_limits<float>::infinity(), 1));

        // XML: A is taken, B refused.
        wxXmlNode category(wxXML_ELEMENT_NODE, "Generic");
        auto* own = new wxXmlNode(wxXML_ELEMENT_NODE, "Scale");
        own->AddAttribute("A", "4");
        own->AddAttribute("B", text);
        category.AddChild(own);
        EXPECT_FALSE(scale.ReadXmlAttribute(&category)) << entry;
        EXPECT_EQ(scale.GetValue(0), 4.0f) << entry;

        // Record: child 1 is taken, child 2 refused.
        bxValueRecordWriter writer;
        ASSERT_TRUE(writer.WriteText(1, "8"));
        ASSERT_TRUE(writer.WriteText(2, text));
        EXPECT_FALSE(scale.ReadBinary(writer.GetBytes().data(), writer.GetBytes().size())) << entry;
        EXPECT_EQ(scale.GetValue(0), 8.0f) << entry;

        // Grid: a refused child row shows the value kept again; in the
        // parent row the other part is taken and the row shows both values.
        wxPGProperty* parent = scale.AddPropertyToPropertyGrid(grid.Grid());
        wxPGProperty* row = parent->Item(1);
        row->SetValue(wxVariant(text));
        scale.SetValueFromGrid(row, nullptr);
        EXPECT_EQ(row->GetValueAsString(0), "2.50") << entry;
        parent->SetValue(wxVariant("16," + entry));
        scale.SetValueFromGrid(parent, nullptr);
        EXPECT_EQ(scale.GetValue(0), 16.0f) << entry;
        EXPECT_EQ(parent->GetValueAsString(0), scale.GetSummaryText()) << entry;

        EXPECT_EQ(scale.GetValue(1), 2.5f) << entry;
        grid.Grid()->Clear();
    }
}

// A float and a pair of floats in one category.
class Gauge : public bxObjectWithProperties {
public:
    Gauge() : m_Range(this, "Range"), m_Level(this, "Level"), m_Limits(this, "Limits", Names({"Low", "High"}))
    {
        SetXmlElementName("Gauge");
        AddProperty(&m_Range);
        AddProperty(&m_Level);
        AddProperty(&m_Limits);
    }
    bxCategoryProperty m_Range;
    bxFloatProperty m_Level;
    bxMultiFloatProperty m_Limits;
};

TEST(FloatValuesTest, TheLargestValuesAFloatHoldsTravelThroughXmlAndRecords)
{
    const float cases[][3] = {
        {FLT_MAX, -FLT_MAX, FLT_MAX},
        {-FLT_MAX, FLT_MAX, -0.5f},
        {-0.0f, 3.0e38f, -3.0e38f},
    };
    for (const auto& values : cases) {
        Gauge written;
        written.m_Level.SetValue(values[0]);
        written.m_Limits.SetValue(values[1], 0);
        written.m_Limits.SetValue(values[2], 1);

        wxXmlNode root(wxXML_ELEMENT_NODE, "Root");
        Gauge fromXml;
        fromXml.LoadFromXml(written.SaveToXml(&root));
        EXPECT_EQ(fromXml.m_Level.GetValue(), values[0]);
        EXPECT_EQ(fromXml.m_Limits.GetValue(0), values[1]);
        EXPECT_EQ(fromXml.m_Limits.GetValue(1), values[2]);

        bxValueRecordWriter writer;
        ASSERT_TRUE(written.SaveToBinary(writer));
        Gauge fromRecords;
        EXPECT_TRUE(fromRecords.LoadFromBinary(writer.GetBytes().data(), writer.GetBytes().size()));
        EXPECT_EQ(fromRecords.m_Level.GetValue(), values[0]);
        EXPECT_EQ(fromRecords.m_Limits.GetValue(0), values[1]);
        EXPECT_EQ(fromRecords.m_Limits.GetValue(1), values[2]);
    }

    // A record the object cannot take is reported; the others are still read.
    Gauge written;
    written.m_Level.SetValue(7.0f);
    written.m_Limits.SetValue(1.0f, 0);
    Bytes bytes = written.SaveToBinary();
    const std::string seven = "7.000000";
    auto at = std::search(bytes.begin(), bytes.end(), seven.begin(), seven.end());
    ASSERT_NE(at, bytes.end());
    std::copy_n("inf     ", 8, at);  // same length, no number a float holds
    Gauge read;
    EXPECT_FALSE(read.LoadFromBinary(bytes.data(), bytes.size()));
    EXPECT_EQ(read.m_Level.GetValue(), 0.0f);
    EXPECT_EQ(read.m_Limits.GetValue(0), 1.0f);
}

}  // namespace
