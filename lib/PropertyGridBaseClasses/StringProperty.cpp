/*
 * Holds one text and moves it between the grid, XML, undo copies and binary records. SetValue is
 * the path for callers, variants and binary input: it marks the property changed and cuts the
 * text. A grid edit and an undo write the text directly, the first cut to the limit, the second
 * exactly as it was copied. Merging lets several objects share one grid item, which loses its
 * value as soon as one text differs.
 */
#include "PropertyGridBaseClasses/StringProperty.h"

#include "Object/NaturalCompare.h"
#include "PropertyGridBaseClasses/GridItem.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"
#include "PropertyGridBaseClasses/VariantValue.h"

#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

wxIMPLEMENT_DYNAMIC_CLASS(bxStringProperty, bxObject);

bxStringProperty::bxStringProperty() { Init(nullptr, wxString(), wxPG_LABEL, 0); }

bxStringProperty::bxStringProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label,
                                   uint32_t flags, const wxString& value)
    : m_Value(value)
{
    Init(owner, name, label, flags);
}

bxStringProperty& bxStringProperty::operator=(const bxStringProperty& other)
{
    if (this != &other) {
        AssignBase(other);
        m_Value = other.m_Value;
    }
    return *this;
}

void bxStringProperty::CutToMaxLength()
{
    // A limit of 0 is a real limit and empties the text.
    if (m_MaxLength >= 0 && m_Value.length() > static_cast<size_t>(m_MaxLength))
        m_Value.Truncate(static_cast<size_t>(m_MaxLength));
}

void bxStringProperty::StoreText(const wxString& text, bool cut)
{
    // The comparison has to come before the assignment, after which the two texts would be equal.
    MarkChangedIf(text != m_Value);
    m_Value = text;
    if (cut)
        CutToMaxLength();
}

void bxStringProperty::SetValue(const wxString& text) { StoreText(text, true); }

void bxStringProperty::SetValue(const wxVariant& value) { SetValue(bxVariantText(value)); }

void bxStringProperty::SetMaxLength(int maxLength)
{
    m_MaxLength = maxLength;
    CutToMaxLength();
}

wxArrayString bxStringProperty::GetLines() const
{
    wxArrayString lines;
    if (!m_MultiLine) {
        lines.push_back(m_Value);
        return lines;
    }
    wxString rest = m_Value;
    int at;
    // Each break is two characters, hence the skip of 2. A text ending in a break gets no empty
    // last line, and an empty multi-line text gives no lines at all, while the single-line branch
    // above returns one entry even when it is empty.
    while ((at = rest.Find("\\n")) != wxNOT_FOUND) {
        lines.push_back(rest.Left(at));
        rest = rest.Mid(at + 2);
    }
    if (!rest.empty())
        lines.push_back(rest);
    return lines;
}

wxPGProperty* bxStringProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    wxPGProperty* item = m_MultiLine ? static_cast<wxPGProperty*>(new wxLongStringProperty(GetName(), GetLabel(), m_Value))
                                     : new wxStringProperty(GetName(), GetLabel(), m_Value);
    return bxAppendToGrid(grid, item);
}

void bxStringProperty::SaveToXml(wxXmlNode* element) { element->AddAttribute(GetXmlAttributeName(), m_Value); }

bool bxStringProperty::SetValueFromGrid(wxPGProperty* item, bxProperty*)
{
    if (item) {
        m_Value = item->GetValueAsString(0);
        CutToMaxLength();
    }
    return false;
}

bxUndoValue* bxStringProperty::CreateUndoValue() { return new bxUndoValueOf<wxString>(m_Value); }

void bxStringProperty::RestoreUndoValue(bxUndoValue* value)
{
    if (auto* copy = dynamic_cast<bxUndoValueOf<wxString>*>(value))
        m_Value = copy->value;
}

void bxStringProperty::MergeIntoGrid(wxPGProperty* item)
{
    // Once unspecified, the item stays so: with the texts a, b and a, the third object must not be
    // compared with it again.
    if (!bxItemIsUnspecified(item) && item->GetValueAsString(0) != m_Value)
        bxMarkUnspecified(item);
}

wxString bxStringProperty::GetValueAsString(int) const { return m_Value; }

int bxStringProperty::Compare(bxProperty* other)
{
    return bxCompareNatural(m_Value, other ? other->GetValueAsString(0) : wxString());
}

wxVariant bxStringProperty::GetVariant() const { return wxVariant(m_Value); }

bool bxStringProperty::WriteBinary(bxValueRecordWriter& writer) { return writer.WriteText(GetIndex(), m_Value); }

bool bxStringProperty::ReadBinary(const uint8_t* payload, size_t length)
{
    SetValue(bxValueRecordReader::ReadText(payload, length));
    return true;
}

bool bxStringProperty::EqualsBinary(const uint8_t* payload, size_t length)
{
    // Compared as read, without the cut that ReadBinary applies through SetValue.
    return bxValueRecordReader::ReadText(payload, length) == m_Value;
}
