/*
 * Keeps a 32-bit unsigned number and passes it between the grid, XML, undo copies and binary
 * records. Setters, grid edits and binary input send a new number through Corrected, which wraps
 * it into the range and then, for unique properties, searches the pool for a unique one. Undo puts
 * the copied number back without that step. Interfaces that carry signed 32-bit integers get the
 * same bits, which are cast back to unsigned on reading.
 */
#include "PropertyGridBaseClasses/UIntProperty.h"

#include "Object/Pool.h"
#include "PropertyGridBaseClasses/GridItem.h"
#include "PropertyGridBaseClasses/UniqueValue.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"
#include "PropertyGridBaseClasses/VariantValue.h"

#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

wxIMPLEMENT_DYNAMIC_CLASS(bxUIntProperty, bxObject);

bxUIntProperty::bxUIntProperty() { Init(nullptr, wxString(), wxPG_LABEL, 0); }

bxUIntProperty::bxUIntProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label,
                               uint32_t flags, uint32_t value)
    : m_Value(value)
{
    Init(owner, name, label, flags);
}

bxUIntProperty& bxUIntProperty::operator=(const bxUIntProperty& other)
{
    if (this != &other) {
        AssignBase(other);
        m_Value = other.m_Value;
    }
    return *this;
}

uint32_t bxUIntProperty::Corrected(uint32_t value)
{
    // The direction is taken before wrapping, against the number still stored. With a range of 0
    // to 10 and 10 stored, entering 11 is a step upward even though the wrapped number may be
    // smaller, and the unique search has to continue that way.
    const bool upward = value >= m_Value;
    value = bxWrapIntoRange(value, m_Value, m_Minimum, m_Maximum);
    if (HasFlag(bxPROP_UNIQUE))
        value = UniqueCheck(value, upward);
    return value;
}

uint32_t bxUIntProperty::SetValue(uint32_t value)
{
    // Corrected reads the stored number, so it must run before the assignment; the change mark
    // compares the number that will really be stored.
    value = Corrected(value);
    MarkChangedIf(value != m_Value);
    m_Value = value;
    return m_Value;
}

void bxUIntProperty::SetValue(const wxVariant& value) { SetValue(static_cast<uint32_t>(bxVariantInteger(value))); }

void bxUIntProperty::SetRange(uint32_t minimum, uint32_t maximum)
{
    m_Minimum = minimum;
    m_Maximum = maximum;
}

uint32_t bxUIntProperty::UniqueCheck(uint32_t value, bool upward)
{
    // Without a pool the check reports the failure and hands the value back unsearched.
    wxCHECK_MSG(m_Pool, value, "a unique value needs the pool to search");
    return static_cast<uint32_t>(bxFindUniqueValue(*m_Pool, this, value, upward, m_Minimum, m_Maximum));
}

wxPGProperty* bxUIntProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    wxPGProperty* item = new wxUIntProperty(GetName(), GetLabel(), static_cast<unsigned long>(m_Value));
    if (m_Base == 10)
        bxUseEditor(item, "SpinCtrl");
    item->SetAttribute(wxPG_UINT_BASE, static_cast<long>(m_Base));
    return bxAppendToGrid(grid, item);
}

void bxUIntProperty::SaveToXml(wxXmlNode* element)
{
    element->AddAttribute(GetXmlAttributeName(), wxString::Format("%d", static_cast<int32_t>(m_Value)));
}

bool bxUIntProperty::SetValueFromGrid(wxPGProperty* item, bxProperty* previous)
{
    if (!item)
        return false;
    const uint32_t entered = static_cast<uint32_t>(bxVariantInteger(item->GetValue()));
    m_Value = Corrected(entered);
    // The first object has no previous one and keeps the corrected number. With 5 entered and a
    // step of 3, the second object takes 5 + 3 = 8 and the call returns true, since 8 is not what
    // was entered.
    if (!HasFlag(bxPROP_UNIQUE) && HasFlag(bxPROP_CONTINUE_NUMBERING) && previous)
        m_Value = static_cast<uint32_t>(previous->GetRawValue()) + static_cast<uint32_t>(GetStep());
    return m_Value != entered;
}

bxUndoValue* bxUIntProperty::CreateUndoValue() { return new bxUndoValueOf<uint32_t>(m_Value); }

void bxUIntProperty::RestoreUndoValue(bxUndoValue* value)
{
    if (auto* copy = dynamic_cast<bxUndoValueOf<uint32_t>*>(value))
        m_Value = copy->value;
}

void bxUIntProperty::MergeIntoGrid(wxPGProperty* item)
{
    if (!bxItemIsUnspecified(item) && static_cast<uint32_t>(bxVariantInteger(item->GetValue())) != m_Value)
        bxMarkUnspecified(item);
}

wxString bxUIntProperty::GetValueAsString(int) const { return wxString::Format("%u", m_Value); }

int bxUIntProperty::Compare(bxProperty* other)
{
    const uint32_t otherValue = other ? static_cast<uint32_t>(other->GetRawValue()) : 0;
    // Compared rather than subtracted, because a difference such as 4294967295 - 0 does not fit an
    // int.
    if (m_Value == otherValue)
        return 0;
    return m_Value < otherValue ? -1 : 1;
}

int32_t bxUIntProperty::GetRawValue() const { return static_cast<int32_t>(m_Value); }

wxVariant bxUIntProperty::GetVariant() const
{
    // A long holds every value where it has 64 bits; where it has 32
    // (Windows) the unsigned long long does, which the grid's unsigned item
    // shows (a signed long long it shows empty).
    if (sizeof(long) > sizeof(uint32_t))
        return wxVariant(static_cast<long>(m_Value));
    return wxVariant(wxULongLong(m_Value));
}

bool bxUIntProperty::IsNumeric() const { return true; }
// Converted from the unsigned number, so 4294967295 stays positive here, while GetRawValue gives
// -1.
double bxUIntProperty::GetDouble() const { return m_Value; }

bool bxUIntProperty::WriteBinary(bxValueRecordWriter& writer)
{
    return writer.WriteInteger(GetIndex(), static_cast<int32_t>(m_Value));
}

bool bxUIntProperty::ReadBinary(const uint8_t* payload, size_t length)
{
    SetValue(static_cast<uint32_t>(bxValueRecordReader::ReadInteger(payload, length)));
    return true;
}

bool bxUIntProperty::EqualsBinary(const uint8_t* payload, size_t length)
{
    return static_cast<uint32_t>(bxValueRecordReader::ReadInteger(payload, length)) == m_Value;
}
