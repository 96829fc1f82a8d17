// Registering properties, lookups, selection, the column cache and the XML form.
#include "../Object/SampleObjects.h"
#include "PropertyGridBaseClasses/BoolProperty.h"
#include "PropertyGridBaseClasses/IntProperty.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

using nfutest::RecordingListener;
using nfutest::SampleDevice;

namespace {

// Two categories, one with a blank and parentheses in its name, a property
// left out of XML, and a property before the first category.
class Fixture : public bxObjectWithProperties {
public:
    Fixture()
        : m_Loose(this, "Loose", wxPG_LABEL, 0, "free"),
          m_First(this, "First One"),
          m_Name(this, "Name", wxPG_LABEL, 0x40, "n"),
          m_Delay(this, "Delay (ms)", wxPG_LABEL, 0x40, 5),
          m_Second(this, "Timing (s)"),
          m_Enabled(this, "Enabled", wxPG_LABEL, 0, true),
          m_Secret(this, "Secret", wxPG_LABEL, 0x10, "hidden")
    {
        SetXmlElementName("Fixture");
        // The order of this list decides the labels: a category, once added, is put in front of
        // the names added after it. m_Loose comes before both categories and so keeps its bare
        // name.
        for (bxProperty* property :
             std::initializer_list<bxProperty*>{&m_Loose, &m_First, &m_Name, &m_Delay, &m_Second, &m_Enabled, &m_Secret})
            AddProperty(property);
    }
    bxStringProperty m_Loose;
    bxCategoryProperty m_First;
    bxStringProperty m_Name;
    bxIntProperty m_Delay;
    bxCategoryProperty m_Second;
    bxBoolProperty m_Enabled;
    bxStringProperty m_Secret;
};

TEST(ObjectWithPropertiesTest, RegistrationGivesLabelsIndicesAndXmlNames)
{
    SampleDevice device;
    // Categories and properties are counted separately from 1, and the property count starts again
    // in each category. In the fixture below, m_Second is category 2, yet m_Enabled inside it has
    // index 1.
    EXPECT_EQ(device.m_Generic.GetIndex(), 1);
    EXPECT_EQ(device.m_Name.GetLabel(), "GenericName");
    EXPECT_EQ(device.m_Name.GetIndex(), 1);
    EXPECT_EQ(device.m_Address.GetLabel(), "GenericIP Address");
    EXPECT_EQ(device.m_Address.GetIndex(), 3);
    EXPECT_EQ(device.m_Address.GetXmlElementName(), "Generic");
    // GetProperty wants the full label with its category in front, while GetPropertyByName takes
    // the bare name. That is why "Serial Nr" finds the property one way and gives null the other.
    EXPECT_EQ(device.GetProperty("GenericIP Address"), &device.m_Address);
    EXPECT_EQ(device.GetPropertyByName("Serial Nr"), &device.m_Serial);
    EXPECT_EQ(device.GetProperty("Serial Nr"), nullptr);

    Fixture fixture;
    EXPECT_EQ(fixture.m_Loose.GetLabel(), "Loose");
    // The blank in the category name turns into an underscore, but the property's own name stays
    // as written: "First One" and "Delay (ms)" give "First_OneDelay (ms)".
    EXPECT_EQ(fixture.m_Delay.GetLabel(), "First_OneDelay (ms)");
    EXPECT_EQ(fixture.m_Second.GetIndex(), 2);
    EXPECT_EQ(fixture.m_Enabled.GetIndex(), 1);
    EXPECT_EQ(fixture.m_Enabled.GetLabel(), "Timing_(s)Enabled");
    // The element name is stricter than the label, since XML names allow no parentheses: "Timing
    // (s)" is "Timing_(s)" in labels and "Timing_s" here.
    EXPECT_EQ(fixture.m_Enabled.GetXmlElementName(), "Timing_s");
}

TEST(ObjectWithPropertiesTest, ASecondPropertyWithTheSameLabelReplacesTheFirst)
{
    SampleDevice device;
    bxStringProperty replacement(&device, "Name", wxPG_LABEL, 0, "second");
    device.AddProperty(&device.m_Generic);  // back into the category
    device.AddProperty(&replacement);
    // The replacement was built as plain "Name" and got its prefix on being added. The earlier
    // property only loses its place in the list; as a member of the device it still exists.
    EXPECT_EQ(device.GetProperty("GenericName"), &replacement);
    EXPECT_EQ(device.GetProperties()->IndexOf(&device.m_Name), wxNOT_FOUND);
    // A child name after a dot still leads to the property in front of it. An unknown label, as in
    // the next check, gives an empty text.
    EXPECT_EQ(device.GetPropertyValueString("GenericName.first"), "second");
    EXPECT_EQ(device.GetPropertyValueString("GenericNothing"), "");
}

TEST(ObjectWithPropertiesTest, ARelabelledPropertyIsFoundByItsNewLabelOnly)
{
    SampleDevice device;
    // The label changes after registration, so a lookup has to go by the label a property has now,
    // not by the one it was added under.
    device.m_Serial.SetLabel("GenericSerial");
    EXPECT_EQ(device.GetProperty("GenericSerial"), &device.m_Serial);
    EXPECT_EQ(device.GetProperty("GenericSerial Nr"), nullptr);

    // Assignment takes the other property's label too.
    SampleDevice other;
    // Two registered properties now share "GenericName". Unlike AddProperty, assignment removes
    // neither of them, so m_Firmware stays hidden behind m_Name until that one is relabelled.
    device.m_Firmware = other.m_Name;
    EXPECT_EQ(device.GetProperty("GenericFirmware"), nullptr);
    EXPECT_EQ(device.GetProperty("GenericName"), &device.m_Name);  // the first with the label
    device.m_Name.SetLabel("GenericOldName");
    EXPECT_EQ(device.GetProperty("GenericName"), &device.m_Firmware);
}

TEST(ObjectWithPropertiesTest, ValueTextsAndListCells)
{
    SampleDevice device("Lamp", "1.5", "10.0.0.1", "-", 7);
    EXPECT_EQ(device.GetValueText("GenericPlatform"), "7");
    EXPECT_EQ(device.GetValueText("nothing"), "");
    // Columns count from 0: name, firmware, address, serial number. Column 2 is thus the address,
    // while 4 is one past the end and -1 lies before the start; both give an empty text.
    EXPECT_EQ(device.GetColumnValue(2), "10.0.0.1");
    EXPECT_EQ(device.GetColumnValue(4), "");
    EXPECT_EQ(device.GetColumnValue(-1), "");
    wxListItem cell;
    device.GetListItem("GenericFirmware", cell);
    EXPECT_EQ(cell.GetText(), "1.5");
    // A list control takes the text of an item only if this mask bit is set.
    EXPECT_TRUE(cell.GetMask() & wxLIST_MASK_TEXT);

    bxPropertyList columns;
    // Both calls fill a list owned by the caller. The column list has four of the six registered
    // properties; the other call also returns the list it was given.
    device.GetColumnProperties(&columns);
    EXPECT_EQ(columns.GetCount(), 4u);
    bxPropertyList all;
    EXPECT_EQ(device.GetProperties(&all), &all);
    EXPECT_EQ(all.GetCount(), 6u);
}

TEST(ObjectWithPropertiesTest, ColumnCacheIsFilledOnce)
{
    SampleDevice device;
    const wxArrayString titles = device.GetColumnTitles();
    EXPECT_EQ(wxJoin(titles, ','), "Name,Firmware,IP Address,Serial Nr");
    EXPECT_EQ(wxJoin(device.GetColumnLabels(), ','), "GenericName,GenericFirmware,GenericIP Address,GenericSerial Nr");
    // The titles have been read by now, so a flag set this late no longer leads to a fifth column.
    device.m_Platform.SetFlags(0x40);
    EXPECT_EQ(device.GetColumnTitles().size(), 4u);
}

TEST(ObjectWithPropertiesTest, SelectionNotifiesOnlyRealChanges)
{
    SampleDevice device;
    RecordingListener listener;
    device.AddEventHandler(&listener);
    // Of the six calls three send an event. This one changes nothing, the second selects, the
    // third repeats it, the fourth deselects silently, the fifth selects again and the last
    // deselects. The silent step still changes the state, or the fifth call would be no change.
    device.SetSelected(false);
    device.SetSelected(true);
    device.SetSelected(true);
    device.SetSelected(false, false);
    device.SetSelected(true, true, true);
    device.SetSelected(false);
    ASSERT_EQ(listener.events.size(), 3u);
    EXPECT_EQ(listener.events[0].type, bxEVT_OBJECT_SELECTED);
    // A selection concerns no single property and names no source, hence -1 and null.
    EXPECT_EQ(listener.events[0].code, -1);
    EXPECT_EQ(listener.events[0].clientData, nullptr);
    EXPECT_EQ(listener.events[1].type, bxEVT_OBJECT_SELECTED);
    EXPECT_EQ(listener.events[2].type, bxEVT_OBJECT_DESELECTED);
    // The listener is declared after the device and is destroyed before it, so it has to be taken
    // off first.
    device.RemoveEventHandler(&listener);
}

TEST(ObjectWithPropertiesTest, PropertyChangedEventsNoteTheirSource)
{
    SampleDevice device;
    // Only the address of this variable matters; it plays the part of the source of a change.
    int grid = 0;
    // Events of another type pass through without marking a change as pending, even when they
    // carry client data.
    device.SendEvent(bxEVT_POOL, &grid, 1, wxString());
    EXPECT_FALSE(device.IsChangePending());
    device.SendEvent(bxEVT_PROPERTY_CHANGED, &grid, 3, wxString());
    EXPECT_TRUE(device.IsChangePending());
    EXPECT_EQ(device.GetChangeSource(), &grid);
    device.SetChangeSource(nullptr, false);
    EXPECT_FALSE(device.IsChangePending());
}

TEST(ObjectWithPropertiesTest, ChangeBookkeeping)
{
    SampleDevice device;
    // The result tells whether there was anything to clear, so the second call in a row returns
    // false.
    EXPECT_TRUE(device.ClearChanged());  // properties start changed
    EXPECT_FALSE(device.ClearChanged());
    EXPECT_EQ(device.GetChangedProperty("GenericName"), nullptr);
    // Setting a different value marks the property as changed again, and only then does
    // GetChangedProperty return it.
    device.m_Name.SetValue("other");
    EXPECT_EQ(device.GetChangedProperty("GenericName"), &device.m_Name);
    device.m_Serial.SetChangeNumber(12);
    EXPECT_EQ(device.GetPropertyByChangeNumber(12), &device.m_Serial);
    EXPECT_EQ(device.GetPropertyByChangeNumber(13), nullptr);
}

TEST(ObjectWithPropertiesTest, CopyValuesFromTakesValuesAndFlagsByLabel)
{
    // The last number is the largest of 32 unsigned bits; it would come out as -1 if the copy went
    // through a signed 32-bit value.
    SampleDevice source("Lamp", "2.0", "10.1.1.1", "55", 4294967295u);
    source.m_Serial.SetFlags(0x1041);
    SampleDevice target;
    target.CopyValuesFrom(&source);
    EXPECT_EQ(target.Name(), "Lamp");
    EXPECT_EQ(target.m_Address.GetValue(), "10.1.1.1");
    EXPECT_EQ(target.m_Platform.GetValue(), 4294967295u);
    EXPECT_EQ(target.m_Serial.GetFlags(), 0x1041u);
}

wxString XmlText(wxXmlNode* root)
{
    // The document takes over the root and deletes it on return. The root must therefore come from
    // new, and no pointer into its tree may be used after the call.
    wxXmlDocument document;
    document.SetRoot(root);
    wxStringOutputStream out;
    document.Save(out, wxXML_NO_INDENTATION);
    // Cuts off the XML declaration, which is the first line, and the line break at the end,
    // leaving just the elements.
    return out.GetString().AfterFirst('\n').Strip(wxString::trailing);
}

TEST(ObjectWithPropertiesTest, XmlFormHasOneElementPerCategory)
{
    Fixture fixture;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Root");
    wxXmlNode* element = fixture.SaveToXml(root);
    // Checked before XmlText is called, because the element is deleted together with the root
    // there.
    EXPECT_EQ(element->GetName(), "Fixture");
    // m_Loose has no category and becomes an attribute of the object's own element; the others go
    // to their category's element. m_Secret, flagged 0x10, does not appear at all.
    EXPECT_EQ(XmlText(root),
              "<Root><Fixture Loose=\"free\"><First_One Name=\"n\" Delay_ms=\"5\"/>"
              "<Timing_s Enabled=\"True\"/></Fixture></Root>");
}

TEST(ObjectWithPropertiesTest, XmlRoundTripLeavesOutFlaggedProperties)
{
    Fixture written;
    written.m_Loose.SetValue("loose text");
    written.m_Name.SetValue("x & <y>");
    written.m_Delay.SetValue(-42);
    written.m_Enabled.SetValue(false);
    // This root may live on the stack as no document takes it over. It owns the element added to
    // it and has to outlive the loading below.
    wxXmlNode root(wxXML_ELEMENT_NODE, "Root");
    wxXmlNode* element = written.SaveToXml(&root);

    Fixture read;
    // The element has no entry for this property, so loading must keep "mine" and not fall back to
    // the initial "hidden".
    read.m_Secret.SetValue("mine");
    read.LoadFromXml(element);
    EXPECT_EQ(read.m_Loose.GetValue(), "loose text");
    EXPECT_EQ(read.m_Name.GetValue(), "x & <y>");
    EXPECT_EQ(read.m_Delay.GetValue(), -42);
    EXPECT_FALSE(read.m_Enabled.GetValue());
    EXPECT_EQ(read.m_Secret.GetValue(), "mine");

    // Categories missing from the element leave their properties alone.
    Fixture partial;
    wxXmlNode empty(wxXML_ELEMENT_NODE, "Fixture");
    partial.LoadFromXml(&empty);
    EXPECT_EQ(partial.m_Delay.GetValue(), 5);
    // A null element is accepted and does nothing; the test only has to get past this call.
    partial.LoadFromXml(nullptr);
}

TEST(ObjectWithPropertiesTest, DefaultObjectsAreCreatable)
{
    SampleDevice device;
    // The caller owns the new object. It starts with no registered properties and no grid,
    // whatever the device it was asked from has.
    std::unique_ptr<bxObjectWithProperties> created(device.CreateObject());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetProperties()->GetCount(), 0u);
    EXPECT_EQ(created->GetPropertyGrid(), nullptr);
}

}  // namespace
