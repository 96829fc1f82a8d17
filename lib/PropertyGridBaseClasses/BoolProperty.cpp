/*
 * Holds one bool and converts it to and from the forms the program needs: grid item, XML
 * attribute, undo copy, variant, text and binary record. SetValue is the path that marks a change;
 * grid edits and undo write m_Value directly. Two texts exist: a fixed "yes"/"no" and a translated
 * one for display.
 */
#include "PropertyGridBaseClasses/BoolProperty.h"

#include "PropertyGridBaseClasses/GridItem.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"
#include "PropertyGridBaseClasses/VariantValue.h"

#include <wx/intl.h>
#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

wxIMPLEMENT_DYNAMIC_CLASS(bxBoolProperty, bxObject);

bxBoolProperty::bxBoolProperty() { Init(nullptr, wxString(), wxPG_LABEL, 0); }

bxBoolProperty::bxBoolProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label,
                               uint32_t flags, bool value)
    : m_Value(value)
{
    Init(owner, name, label, flags);
}

bxBoolProperty& bxBoolProperty::operator=(const bxBoolProperty& other)
{
    if (this != &other) {
        AssignBase(other);
        m_Value = other.m_Value;
    }
    return *this;
}

void bxBoolProperty::SetValue(bool value)
{
    // The comparison needs the old value, so it comes before the assignment.
    MarkChangedIf(value != m_Value);
    m_Value = value;
}

void bxBoolProperty::SetValue(const wxVariant& value)
{
    const wxString text = bxVariantText(value);
    // The match is case-sensitive and covers what GetValueAsString and SaveToXml write for true.
    SetValue(text == "yes" || text == "True" || bxVariantInteger(value) != 0);
}

wxPGProperty* bxBoolProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    wxPGProperty* item = new wxBoolProperty(GetName(), GetLabel(), m_Value);
    bxUseEditor(item, "CheckBox");
    return bxAppendToGrid(grid, item);
}

void bxBoolProperty::SaveToXml(wxXmlNode* element)
{
    element->AddAttribute(GetXmlAttributeName(), m_Value ? "True" : "False");
}

// An unspecified item leaves the value alone, so a row that MergeIntoGrid blanked does not
// overwrite differing objects.
bool bxBoolProperty::SetValueFromGrid(wxPGProperty* item, bxProperty*)
{
    // The item's value, not its text: the toolkit translates "True".
    if (item && !item->IsValueUnspecified())
        m_Value = bxVariantInteger(item->GetValue()) != 0;
    return false;
}

bxUndoValue* bxBoolProperty::CreateUndoValue() { return new bxUndoValueOf<bool>(m_Value); }

void bxBoolProperty::RestoreUndoValue(bxUndoValue* value)
{
    // An undo value of another type, or null, is ignored.
    if (auto* copy = dynamic_cast<bxUndoValueOf<bool>*>(value))
        m_Value = copy->value;
}

// Compares this value with the one the row already shows: if the row holds "1" and this property
// is false, the row becomes unspecified.
void bxBoolProperty::MergeIntoGrid(wxPGProperty* item)
{
    if (bxItemIsUnspecified(item))
        return;
    const wxString shown = item->GetValue().MakeString();
    if ((shown == "1" && !m_Value) || (shown == "0" && m_Value))
        bxMarkUnspecified(item);
}

wxString bxBoolProperty::GetValueAsString(int) const { return m_Value ? "yes" : "no"; }

wxString bxBoolProperty::GetValueString() const { return m_Value ? _("Yes") : _("No"); }

int bxBoolProperty::Compare(bxProperty* other)
{
    // A null other counts as false; false sorts before true.
    const bool otherValue = other && other->GetRawValue() != 0;
    if (m_Value == otherValue)
        return 0;
    return m_Value ? 1 : -1;
}

int32_t bxBoolProperty::GetRawValue() const { return m_Value ? 1 : 0; }
wxVariant bxBoolProperty::GetVariant() const { return wxVariant(m_Value); }
bool bxBoolProperty::IsNumeric() const { return true; }
double bxBoolProperty::GetDouble() const { return m_Value ? 1.0 : 0.0; }

bool bxBoolProperty::WriteBinary(bxValueRecordWriter& writer) { return writer.WriteInteger(GetIndex(), m_Value ? 1 : 0); }

bool bxBoolProperty::ReadBinary(const uint8_t* payload, size_t length)
{
    // Only positive numbers are true here, so -1 reads as false, whereas the variant SetValue
    // takes any non-zero number as true.
    SetValue(bxValueRecordReader::ReadInteger(payload, length) > 0);
    return true;
}

bool bxBoolProperty::EqualsBinary(const uint8_t* payload, size_t length)
{
    // Uses the same rule as ReadBinary: a stored 5 equals true.
    return (bxValueRecordReader::ReadInteger(payload, length) > 0) == m_Value;
}
