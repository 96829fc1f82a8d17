/*
 * Holds one number from a list of labelled choices, together with a choice index and the label
 * text. The owner may refresh the list before a grid item is built or a variant is applied.
 * Variants, including those from the grid, are forced onto a listed choice, while plain integers
 * and binary records keep a number that the list does not have and show "?". XML and records store
 * the number, so relabelling or reordering choices does not alter saved data.
 */
#include "PropertyGridBaseClasses/EnumProperty.h"

#include "Object/NumberText.h"
#include "PropertyGridBaseClasses/GridItem.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"
#include "PropertyGridBaseClasses/VariantValue.h"

#include <wx/intl.h>
#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

wxIMPLEMENT_DYNAMIC_CLASS(bxEnumProperty, bxObject);

bxEnumProperty::bxEnumProperty() { bxProperty::Init(nullptr, wxString(), wxPG_LABEL, 0); }

bxEnumProperty::bxEnumProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label,
                               uint32_t flags, const wxPGChoices& choices, int value)
{
    Init(owner, name, label, flags, choices, value);
}

void bxEnumProperty::Init(bxObjectWithProperties* owner, const wxString& name, const wxString& label,
                          uint32_t flags, const wxPGChoices& choices, int value)
{
    bxProperty::Init(owner, name, label, flags);
    m_Choices = choices;
    m_Value = value;
    // An unlisted value is kept as it is, with index 0 and the text "?". With choices 10 and 20,
    // the value 15 stays 15.
    const int index = FindChoice(value);
    m_ChoiceIndex = index < 0 ? 0 : index;
    m_Text = index < 0 ? _("?") : m_Choices.GetLabel(static_cast<unsigned>(index));
}

// The choices are not copied here, so the copied index and label are used beside the target's own
// list.
bxEnumProperty& bxEnumProperty::operator=(const bxEnumProperty& other)
{
    if (this != &other) {
        AssignBase(other);
        m_Value = other.m_Value;
        m_ChoiceIndex = other.m_ChoiceIndex;
        m_Text = other.m_Text;
    }
    return *this;
}

// The first choice with the value wins when several share it; -1 means none.
int bxEnumProperty::FindChoice(int value) const
{
    for (unsigned i = 0; i < m_Choices.GetCount(); ++i)
        if (m_Choices.GetValue(i) == value)
            return static_cast<int>(i);
    return -1;
}

void bxEnumProperty::UpdateChoices()
{
    if (GetOwner())
        GetOwner()->UpdateChoices(this, m_Choices);
}

void bxEnumProperty::SetValue(int value)
{
    MarkChangedIf(value != m_Value);
    m_Value = value;
    const int index = FindChoice(value);
    m_Text = index < 0 ? _("?") : m_Choices.GetLabel(static_cast<unsigned>(index));
}

void bxEnumProperty::SetValue(const wxVariant& value)
{
    if (value.IsNull() || !GetOwner())
        return;
    // The list is refreshed before the search, so the number is matched against the owner's
    // current choices.
    UpdateChoices();
    const int number = bxDoubleToInt32(bxVariantDouble(value));
    int index = FindChoice(number);
    const int oldValue = m_Value, oldIndex = m_ChoiceIndex;
    // An unknown number falls back to the first choice: with values 10, 20 and 30, the number 25
    // selects 10.
    if (index < 0)
        index = 0;
    // This fails when the list is empty; value and text then stay as they were.
    if (static_cast<unsigned>(index) < m_Choices.GetCount()) {
        m_Value = m_Choices.GetValue(static_cast<unsigned>(index));
        m_Text = m_Choices.GetLabel(static_cast<unsigned>(index));
    }
    m_ChoiceIndex = index;
    MarkChangedIf(m_Value != oldValue || m_ChoiceIndex != oldIndex);
}

wxPGProperty* bxEnumProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    UpdateChoices();
    // wxEnumProperty takes the choice's value, not its index. Its item later hands back that
    // value, which SetValue searches for again.
    return bxAppendToGrid(grid, new wxEnumProperty(GetName(), GetLabel(), m_Choices, m_Value));
}

void bxEnumProperty::SaveToXml(wxXmlNode* element)
{
    element->AddAttribute(GetXmlAttributeName(), wxString::Format("%d", m_Value));
}

bool bxEnumProperty::SetValueFromGrid(wxPGProperty* item, bxProperty*)
{
    if (item)
        SetValue(item->GetValue());
    return false;
}

// Value, index and text are saved as one set, so a restore brings them back without a search and
// works even if the list has changed.
bxUndoValue* bxEnumProperty::CreateUndoValue() { return new bxUndoValueOf<State>({m_Value, m_ChoiceIndex, m_Text}); }

void bxEnumProperty::RestoreUndoValue(bxUndoValue* value)
{
    if (auto* copy = dynamic_cast<bxUndoValueOf<State>*>(value)) {
        m_Value = copy->value.value;
        m_ChoiceIndex = copy->value.index;
        m_Text = copy->value.text;
    }
}

void bxEnumProperty::MergeIntoGrid(wxPGProperty* item)
{
    // The unspecified check comes first, because such an item has a null value and no number to
    // compare.
    if (!bxItemIsUnspecified(item) && bxVariantInteger(item->GetValue()) != m_Value)
        bxMarkUnspecified(item);
}

wxString bxEnumProperty::GetValueAsString(int) const { return wxString::Format("%d", m_Value); }
wxString bxEnumProperty::GetValueString() const { return m_Text; }

int bxEnumProperty::Compare(bxProperty* other)
{
    // The raw number of the other property is used, so a label plays no part in the order; a null
    // pointer counts as 0.
    const int32_t otherValue = other ? other->GetRawValue() : 0;
    if (m_Value == otherValue)
        return 0;
    return m_Value < otherValue ? -1 : 1;
}

int32_t bxEnumProperty::GetRawValue() const { return m_Value; }
wxVariant bxEnumProperty::GetVariant() const { return wxVariant(static_cast<long>(m_Value)); }
bool bxEnumProperty::IsNumeric() const { return true; }
double bxEnumProperty::GetDouble() const { return m_Value; }

bool bxEnumProperty::WriteBinary(bxValueRecordWriter& writer) { return writer.WriteInteger(GetIndex(), m_Value); }

bool bxEnumProperty::ReadBinary(const uint8_t* payload, size_t length)
{
    // The integer overload keeps an unlisted number from the record, where the variant overload
    // would replace it with the first choice.
    SetValue(static_cast<int>(bxValueRecordReader::ReadInteger(payload, length)));
    return true;
}

bool bxEnumProperty::EqualsBinary(const uint8_t* payload, size_t length)
{
    return bxValueRecordReader::ReadInteger(payload, length) == m_Value;
}
