// What every property shares: names, XML names, reading its XML value, the
// confirmation question.
#include "../Object/SampleObjects.h"
#include "GridFixture.h"
#include "PropertyGridBaseClasses/ObjectFactory.h"
#include "PropertyGridBaseClasses/StringProperty.h"

#include <gtest/gtest.h>
#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

#include <memory>

namespace {

TEST(PropertyTest, LabelDefaultsToTheNameAndXmlNamesFollowTheName)
{
    // A space turns into an underscore, while brackets, quotes and the ampersand are dropped:
    // "Delay (ms)" loses its parentheses and becomes Delay_ms.
    struct Case {
        const char* name;
        const char* attribute;
    } const cases[] = {
        {"Name", "Name"},
        {"Serial Nr", "Serial_Nr"},
        {"Delay (ms)", "Delay_ms"},
        {"R&D <\"x\"> 'y'", "RD_x_y"},  // characters XML names cannot hold
    };
    for (const Case& test : cases) {
        bxStringProperty property(nullptr, test.name, wxPG_LABEL, 0, "v");
        EXPECT_EQ(property.GetLabel(), test.name);
        EXPECT_EQ(property.GetXmlAttributeName(), test.attribute) << test.name;
    }
    bxStringProperty labelled(nullptr, "Name", "OwnLabel", 0x41);
    EXPECT_EQ(labelled.GetLabel(), "OwnLabel");
    EXPECT_EQ(labelled.GetFlags(), 0x41u);
    EXPECT_EQ(labelled.GetChangeNumber(), -1);
    // A newly built property counts as changed, so tests that watch the flag clear it first.
    EXPECT_TRUE(labelled.IsChanged());
}

TEST(PropertyTest, LoadFromXmlReadsTheChildOfItsCategory)
{
    nfutest::SampleDevice device("old");
    wxXmlNode element(wxXML_ELEMENT_NODE, "Device");

    // No child element named after the category: false, value untouched.
    EXPECT_FALSE(device.m_Name.LoadFromXml(&element));
    EXPECT_EQ(device.Name(), "old");

    auto* generic = new wxXmlNode(wxXML_ELEMENT_NODE, "Generic");
    // The parent node now owns the child and deletes it, which is why the raw pointer is never
    // freed here.
    element.AddChild(generic);
    // The child without the attribute: the empty text is set, and false.
    EXPECT_FALSE(device.m_Name.LoadFromXml(&element));
    // A false result therefore does not promise an untouched value: without the child "old" stays,
    // without the attribute it is lost.
    EXPECT_EQ(device.Name(), "");

    generic->AddAttribute("Name", "new");
    EXPECT_TRUE(device.m_Name.LoadFromXml(&element));
    EXPECT_EQ(device.Name(), "new");
    EXPECT_FALSE(device.m_Name.LoadFromXml(nullptr));
}

TEST(PropertyTest, ChangeConfirmationQuestion)
{
    nfutest::GridFixture grid;
    bxStringProperty property(nullptr, "Name", wxPG_LABEL, 0, "Lamp 1");
    wxPGProperty* item = grid.Attach(new wxStringProperty("Name", "Name", "Lamp 2"));
    // The old text comes from the property, the new one from the grid item, so the question has to
    // be asked before the entry is stored.
    EXPECT_EQ(property.GetChangeConfirmation(item), "Are you sure you want to change the Name from 'Lamp 1' to 'Lamp 2'?");
    // An own text replaces the whole question, without names or values being added.
    property.SetConfirmationText("Really?");
    EXPECT_EQ(property.GetChangeConfirmation(item), "Really?");
}

TEST(PropertyTest, PropertiesAreCreatableByClassName)
{
    for (const char* name : {"bxBoolProperty", "bxIntProperty", "bxUIntProperty", "bxStringProperty",
                             "bxCategoryProperty"}) {
        // The caller owns the created object, and the pointer frees it even when an assertion
        // below leaves the test early.
        std::unique_ptr<wxObject> object(bxCreateObject(name));
        ASSERT_TRUE(object) << name;
        // The object is held as a wxObject, so the cast proves that the name led to a real
        // property class.
        auto* property = dynamic_cast<bxProperty*>(object.get());
        ASSERT_TRUE(property) << name;
        EXPECT_EQ(wxString(property->GetClassInfo()->GetBaseClassName1()), "bxObject") << name;
        EXPECT_TRUE(property->GetName().empty());
        EXPECT_EQ(property->GetFlags(), 0u);
    }
    // An unknown name gives null, which a caller has to check before using the result.
    EXPECT_EQ(bxCreateObject("bxNoSuchClass"), nullptr);
}

}  // namespace
