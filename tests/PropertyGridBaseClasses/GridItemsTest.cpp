// The grid item each typed property creates: its class, editor and attributes.
#include "../Object/SampleObjects.h"
#include "GridFixture.h"
#include "PropertyGridBaseClasses/BoolProperty.h"
#include "PropertyGridBaseClasses/ColorProperty.h"
#include "PropertyGridBaseClasses/FileProperty.h"
#include "PropertyGridBaseClasses/FloatProperty.h"
#include "PropertyGridBaseClasses/IntProperty.h"
#include "PropertyGridBaseClasses/IpAddressProperty.h"

#include <gtest/gtest.h>
#include <wx/propgrid/advprops.h>

#include <memory>

namespace {

// Checks which toolkit item each typed property creates, by adding the properties to a real grid
// and examining the item's class, editor, name and attributes. Editors are compared by pointer
// with the toolkit's global table, which EditorNamed() reads after registering the additional
// editors; a name missing from the table gives null. A last test goes the other way and lets a
// property take its value from an item it did not create.
const wxPGEditor* EditorNamed(const wxString& name)
{
    // SpinCtrl is not among the editors registered by default, so without this call its lookup
    // would give null.
    wxPropertyGrid::RegisterAdditionalEditors();
    return wxPGGlobalVars->m_mapEditorClasses[name] ? static_cast<const wxPGEditor*>(
                                                          wxPGGlobalVars->m_mapEditorClasses[name])
                                                    : nullptr;
}

TEST(GridItemsTest, EachTypeCreatesItsItem)
{
    nfutest::GridFixture grid;
    bxBoolProperty flag(nullptr, "Flag", "GenericFlag", 0, true);
    bxIntProperty number(nullptr, "Number", wxPG_LABEL, 0, -4);
    bxUIntProperty decimal(nullptr, "Decimal", wxPG_LABEL, 0, 12), hex(nullptr, "Hex", wxPG_LABEL, 0, 255);
    // Must precede the creation of the item, which gets its editor and its "Base" attribute from
    // this setting.
    hex.SetBase(16);
    bxFloatProperty level(nullptr, "Level", wxPG_LABEL, 0, 1.25f);
    level.SetPrecision(3);
    // The doubled backslash puts a backslash and an "n" into the text, not a line break. The text
    // does not decide the item's class; SetMultiLine() below does.
    bxStringProperty line(nullptr, "Line", wxPG_LABEL, 0, "x"), lines(nullptr, "Lines", wxPG_LABEL, 0, "a\\nb");
    lines.SetMultiLine(true);
    bxFileProperty file(nullptr, "File", wxPG_LABEL, 0, "/tmp/a.dfu");
    bxIpAddressProperty address(nullptr, "IP", wxPG_LABEL, 0, "10.0.0.1");
    bxColorProperty colour(nullptr, "Colour", wxPG_LABEL, 0, wxColour(1, 2, 3));

    wxPGProperty* flagItem = flag.AddPropertyToPropertyGrid(grid.Grid());
    EXPECT_TRUE(dynamic_cast<wxBoolProperty*>(flagItem));
    EXPECT_EQ(flagItem->GetLabel(), "Flag");  // the display name
    EXPECT_EQ(flagItem->GetName(), "GenericFlag");  // the unique label
    EXPECT_EQ(flagItem->GetEditorClass(), EditorNamed("CheckBox"));
    // The grid finds the row by its unique label; the display name is only what the user sees.
    EXPECT_EQ(grid.Grid()->GetPropertyByName("GenericFlag"), flagItem);

    wxPGProperty* numberItem = number.AddPropertyToPropertyGrid(grid.Grid());
    EXPECT_TRUE(dynamic_cast<wxIntProperty*>(numberItem));
    EXPECT_EQ(numberItem->GetEditorClass(), EditorNamed("SpinCtrl"));
    EXPECT_EQ(numberItem->GetValue().GetLong(), -4);

    wxPGProperty* decimalItem = decimal.AddPropertyToPropertyGrid(grid.Grid());
    wxPGProperty* hexItem = hex.AddPropertyToPropertyGrid(grid.Grid());
    EXPECT_EQ(decimalItem->GetEditorClass(), EditorNamed("SpinCtrl"));
    // Base 16 must not get the spin control that the decimal twin has.
    EXPECT_NE(hexItem->GetEditorClass(), EditorNamed("SpinCtrl"));
    EXPECT_EQ(hexItem->GetAttribute("Base").GetLong(), 16);
    EXPECT_EQ(hex.GetValueString(), "255");  // the property's own text stays decimal

    wxPGProperty* levelItem = level.AddPropertyToPropertyGrid(grid.Grid());
    EXPECT_TRUE(dynamic_cast<wxFloatProperty*>(levelItem));
    EXPECT_EQ(levelItem->GetAttribute("Precision").GetLong(), 3);

    // Both are string properties; only the multi-line one may become a wxLongStringProperty.
    EXPECT_FALSE(dynamic_cast<wxLongStringProperty*>(line.AddPropertyToPropertyGrid(grid.Grid())));
    EXPECT_TRUE(dynamic_cast<wxLongStringProperty*>(lines.AddPropertyToPropertyGrid(grid.Grid())));
    EXPECT_TRUE(dynamic_cast<wxFileProperty*>(file.AddPropertyToPropertyGrid(grid.Grid())));
    EXPECT_EQ(address.AddPropertyToPropertyGrid(grid.Grid())->GetValueAsString(0), "10.0.0.1");
    wxPGProperty* colourItem = colour.AddPropertyToPropertyGrid(grid.Grid());
    EXPECT_TRUE(dynamic_cast<wxColourProperty*>(colourItem));
    EXPECT_TRUE(colourItem->GetAttribute("HasAlpha").GetBool());

    // Without a grid the caller owns the item.
    std::unique_ptr<wxPGProperty> loose(number.AddPropertyToPropertyGrid(nullptr));
    EXPECT_TRUE(loose);
}

TEST(GridItemsTest, ColourFromTheGrid)
{
    nfutest::GridFixture grid;
    bxColorProperty colour(nullptr, "Colour");
    colour.SetChanged(false);
    // An item made by hand, so the colour can only have come from the row and not from the
    // property's own set-up.
    wxPGProperty* item = grid.Attach(new wxColourProperty("Colour", "Colour", wxColour(9, 8, 7)));
    // False does not mean refusal: the colour is taken, as the next line shows, and the changed
    // flag stays down.
    EXPECT_FALSE(colour.SetValueFromGrid(item, nullptr));
    EXPECT_EQ(colour.GetValueString(), "(9,8,7)");
    EXPECT_FALSE(colour.IsChanged());
}

}  // namespace
