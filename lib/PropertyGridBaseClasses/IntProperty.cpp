/*
 * Keeps a 32-bit integer that is corrected before it is stored: first wrapped into the range,
 * then, with bxPROP_UNIQUE, moved to a value unique in the pool. Variants and records pass through
 * SetValue, which corrects and marks the change; grid entries are corrected but not marked, and
 * undo copies are put back untouched. The pool has to be set before a unique property takes a
 * value on the correcting paths.
 */
#include "PropertyGridBaseClasses/IntProperty.h"

#include "Object/Pool.h"
#include "PropertyGridBaseClasses/GridItem.h"
#include "PropertyGridBaseClasses/UniqueValue.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"
#include "PropertyGridBaseClasses/VariantValue.h"

#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

wxIMPLEMENT_DYNAMIC_CLASS(bxIntProperty, bxObject);

namespace {

// The low 32 bits, as the value they are in two's complement.
int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

}  // namespace

bxIntProperty::bxIntProperty() { Init(nullptr, wxString(), wxPG_LABEL, 0); }

bxIntProperty::bxIntProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label,
                             uint32_t flags, int32_t value)
    : m_Value(value)
{
    // The start value is taken as given; the range is still the full 32 bits and no pool is set.
    Init(owner, name, label, flags);
}

bxIntProperty& bxIntProperty::operator=(const bxIntProperty& other)
{
    if (this != &other) {
        AssignBase(other);
        m_Value = other.m_Value;
    }
    return *this;
}

int32_t bxIntProperty::Corrected(int32_t value)
{
    // The direction is fixed before wrapping, because wrapping hides it. With range 0 to 10 and 10
    // held, 11 wraps to 0, yet the search for a unique value must still go upward from 0.
    const bool upward = value >= m_Value;
    value = bxWrapIntoRange(value, m_Value, m_Minimum, m_Maximum);
    if (HasFlag(bxPROP_UNIQUE))
        value = UniqueCheck(value, upward);
    return value;
}

int32_t bxIntProperty::SetValue(int32_t value)
{
    // Corrected first, so a step that ends on the value already held does not mark a change: with
    // range 5 to 5, 6 becomes 5 again.
    value = Corrected(value);
    MarkChangedIf(value != m_Value);
    m_Value = value;
    return m_Value;
}

// Only the low 32 bits reach the range rule: 4294967297 is taken as 1.
void bxIntProperty::SetValue(const wxVariant& value) { SetValue(Low32(bxVariantInteger(value))); }

void bxIntProperty::SetRange(int32_t minimum, int32_t maximum)
{
    // The value held is not corrected here; the new bounds apply to the next value that passes
    // Corrected.
    m_Minimum = minimum;
    m_Maximum = maximum;
}

int32_t bxIntProperty::UniqueCheck(int32_t value, bool upward)
{
    // Without a pool this asserts in debug builds and returns the value unchanged, so it is stored
    // without a search.
    wxCHECK_MSG(m_Pool, value, "a unique value needs the pool to search");
    return static_cast<int32_t>(bxFindUniqueValue(*m_Pool, this, value, upward, m_Minimum, m_Maximum));
}

wxPGProperty* bxIntProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    wxPGProperty* item = new wxIntProperty(GetName(), GetLabel(), static_cast<long>(m_Value));
    bxUseEditor(item, "SpinCtrl");
    return bxAppendToGrid(grid, item);
}

void bxIntProperty::SaveToXml(wxXmlNode* element)
{
    element->AddAttribute(GetXmlAttributeName(), wxString::Format("%d", m_Value));
}

bool bxIntProperty::SetValueFromGrid(wxPGProperty* item, bxProperty*)
{
    if (!item)
        return false;
    const int32_t entered = Low32(bxVariantInteger(item->GetValue()));
    m_Value = Corrected(entered);
    // True tells the caller that the stored number is not the entered one, as when 11 wraps to 0.
    return m_Value != entered;
}

bxUndoValue* bxIntProperty::CreateUndoValue() { return new bxUndoValueOf<int32_t>(m_Value); }

void bxIntProperty::RestoreUndoValue(bxUndoValue* value)
{
    // Put back without Corrected, so neither the range nor the search can shift the old value.
    if (auto* copy = dynamic_cast<bxUndoValueOf<int32_t>*>(value))
        m_Value = copy->value;
}

void bxIntProperty::MergeIntoGrid(wxPGProperty* item)
{
    if (!bxItemIsUnspecified(item) && bxVariantInteger(item->GetValue()) != m_Value)
        bxMarkUnspecified(item);
}

wxString bxIntProperty::GetValueAsString(int) const { return wxString::Format("%d", m_Value); }

int bxIntProperty::Compare(bxProperty* other)
{
    // The other property is compared by its raw integer, and a missing one counts as 0. Comparing
    // instead of subtracting avoids overflow between far-apart values.
    const int32_t otherValue = other ? other->GetRawValue() : 0;
    if (m_Value == otherValue)
        return 0;
    return m_Value < otherValue ? -1 : 1;
}

int32_t bxIntProperty::GetRawValue() const { return m_Value; }
wxVariant bxIntProperty::GetVariant() const { return wxVariant(static_cast<long>(m_Value)); }
bool bxIntProperty::IsNumeric() const { return true; }
double bxIntProperty::GetDouble() const { return m_Value; }

bool bxIntProperty::WriteBinary(bxValueRecordWriter& writer) { return writer.WriteInteger(GetIndex(), m_Value); }

bool bxIntProperty::ReadBinary(const uint8_t* payload, size_t length)
{
    // The record passes the range and uniqueness rules, so the value stored can differ from the
    // one in the record.
    SetValue(bxValueRecordReader::ReadInteger(payload, length));
    return true;
}

bool bxIntProperty::EqualsBinary(const uint8_t* payload, size_t length)
{
    return bxValueRecordReader::ReadInteger(payload, length) == m_Value;
}
