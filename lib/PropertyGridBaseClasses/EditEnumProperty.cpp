/*
 * Holds a number that is either tied to an entry of the choice list or free within a range, and
 * keeps number, index and text in step as one state. Input from variants, the grid and records is
 * matched against the list first or checked against the range, and a refused number shows a
 * message and leaves the state as it was. The setters compare the old state with the new one to
 * decide whether to mark a change. XML stores a listed choice by its number, while the binary
 * record holds the number or the text, depending on a flag.
 */
#include "PropertyGridBaseClasses/EditEnumProperty.h"

#include "Object/NumberText.h"
#include "PropertyGridBaseClasses/GridItem.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"
#include "PropertyGridBaseClasses/VariantValue.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

wxIMPLEMENT_DYNAMIC_CLASS(bxEditEnumProperty, bxObject);

namespace {

void Refuse(const wxString& format, int minimum, int maximum)
{
    wxMessageBox(wxString::Format(format, minimum, maximum), _("Message"), wxOK | wxCENTRE);
}

}  // namespace

bxEditEnumProperty::bxEditEnumProperty() { bxProperty::Init(nullptr, wxString(), wxPG_LABEL, 0); }

bxEditEnumProperty::bxEditEnumProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label,
                                       uint32_t flags, const wxPGChoices& choices, int index)
{
    bxProperty::Init(owner, name, label, flags);
    m_Choices = choices;
    m_Index = index;
    if (!HasChoice(index)) {
        // The condition here is only the text of the assertion report: wxFAIL_COND_MSG does not
        // evaluate it and reports whenever this line is reached, if assertions are enabled.
        // Execution can continue afterwards, so the property still needs a valid state.
        wxFAIL_COND_MSG((int)m_Choices.GetCount() > (unsigned int)m_Index, "the first choice must be listed");
        HoldFreeZero();
        return;
    }
    SelectChoice(index);
}

void bxEditEnumProperty::Init(bxObjectWithProperties* owner, const wxString& name, const wxString& label,
                              uint32_t flags, const wxPGChoices& choices, int index)
{
    bxProperty::Init(owner, name, label, flags);
    m_Choices = choices;
    m_Index = index;
    if (!HasChoice(index)) {
        wxFAIL_COND_MSG((unsigned int)m_Choices.GetCount() > (unsigned int)m_Index, "the first choice must be listed");
        HoldFreeZero();
        return;
    }
    SelectChoice(index);
}

// The cast lets one comparison reject both ends: -1 becomes the largest unsigned number and fails
// like an index past the end. An empty list has no valid index.
bool bxEditEnumProperty::HasChoice(int index) const { return static_cast<unsigned>(index) < m_Choices.GetCount(); }

void bxEditEnumProperty::HoldFreeZero()
{
    // Without a valid choice the property holds the free number 0.
    m_Index = -1;
    m_Value = 0;
    m_Text = "0";
}

// Besides the base part, value, index and text are copied. The choices, the range and the two
// numeric flags stay as they are in the target, so a copied index refers to the target's own list.
bxEditEnumProperty& bxEditEnumProperty::operator=(const bxEditEnumProperty& other)
{
    if (this != &other) {
        AssignBase(other);
        m_Value = other.m_Value;
        m_Index = other.m_Index;
        m_Text = other.m_Text;
    }
    return *this;
}

// The index must be valid; callers check it with HasChoice or take it from a search that
// succeeded.
void bxEditEnumProperty::SelectChoice(int index)
{
    m_Index = index;
    m_Value = m_Choices.GetValue(static_cast<unsigned>(index));
    m_Text = m_Choices.GetLabel(static_cast<unsigned>(index));
}

int bxEditEnumProperty::FindChoice(int value) const
{
    for (unsigned i = 0; i < m_Choices.GetCount(); ++i)
        if (m_Choices.GetValue(i) == value)
            return static_cast<int>(i);
    return -1;
}

// The match is exact, including case, and the first of several equal labels wins.
int bxEditEnumProperty::FindLabel(const wxString& label) const
{
    for (unsigned i = 0; i < m_Choices.GetCount(); ++i)
        if (m_Choices.GetLabel(i) == label)
            return static_cast<int>(i);
    return -1;
}

void bxEditEnumProperty::UpdateChoices()
{
    if (GetOwner())
        GetOwner()->UpdateChoices(this, m_Choices);
}

void bxEditEnumProperty::MarkChangedSince(const State& before)
{
    MarkChangedIf(m_Value != before.value || m_Index != before.index || m_Text != before.text);
}

// Both bounds are inclusive. The current value is not checked against the new range; the bounds
// apply to numbers set later.
void bxEditEnumProperty::SetRange(int minimum, int maximum)
{
    m_Minimum = minimum;
    m_Maximum = maximum;
}

void bxEditEnumProperty::SetValue(const wxVariant& value)
{
    // The old state is copied before anything is assigned, since MarkChangedSince compares it with
    // the members afterwards.
    const State before{m_Value, m_Index, m_Text};
    const wxString text = bxVariantText(value);
    // A listed choice, by its value (when the variant holds a number) or by
    // its label (the grid hands over the label of a chosen entry).
    bool isNumber = false;
    const double number = bxVariantDouble(value, &isNumber);
    // The order matters: a listed value or label is accepted before the range is looked at, so a
    // choice may lie outside the range that limits free numbers.
    int choice = isNumber ? FindChoice(bxDoubleToInt32(number)) : -1;
    if (choice < 0)
        choice = FindLabel(text);
    if (choice >= 0) {
        SelectChoice(choice);
        MarkChangedSince(before);
        return;
    }
    int64_t entered = 0;
    // Blanks around the number are ignored for reading, but the text is stored as entered: " 7 "
    // gives the value 7 and keeps its blanks.
    if (!bxReadWholeInteger(text.Strip(wxString::both), &entered))
        return;
    // The check is made on 64 bits, before the cast to int. With a range of 1 to 10, 12 is refused
    // here and no member has changed yet.
    if (entered < m_Minimum || entered > m_Maximum) {
        Refuse(_("Please fill in a number between %d and %d"), m_Minimum, m_Maximum);
        return;
    }
    m_Value = static_cast<int>(entered);
    m_Index = -1;
    m_Text = text;
    MarkChangedSince(before);
}

bool bxEditEnumProperty::SetNumber(int number)
{
    // The range comes first here, so a listed value outside it is refused too, unlike in the
    // variant SetValue.
    if (number < m_Minimum || number > m_Maximum) {
        Refuse(_("Please fill in a value between %d and %d"), m_Minimum, m_Maximum);
        return false;
    }
    const int choice = FindChoice(number);
    // Value and index are compared, not the text: going from the free text "05" to the number 5
    // rewrites the text as "5" without marking a change.
    MarkChangedIf(number != m_Value || choice != m_Index);
    m_Index = choice;
    m_Value = number;
    m_Text = choice < 0 ? wxString::Format("%d", number) : m_Choices.GetLabel(static_cast<unsigned>(choice));
    return true;
}

bool bxEditEnumProperty::SetText(const wxString& text)
{
    // A choice's own label selects it (the text record of a listed choice
    // holds its label, which need not be a number).
    const int labelled = FindLabel(text);
    // Labels are tried before digits, so a label "2 columns" with the value 7 gives 7 and not 2.
    if (m_NumericText && labelled >= 0)
        return SetNumber(m_Choices.GetValue(static_cast<unsigned>(labelled)));
    if (m_NumericText) {
        const int64_t number = bxReadLeadingInteger(text);
        // The number must fit an int before it is narrowed; otherwise a large one could wrap into
        // the permitted range. SetNumber then applies the range itself.
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            Refuse(_("Please fill in a value between %d and %d"), m_Minimum, m_Maximum);
            return false;
        }
        return SetNumber(static_cast<int>(number));
    }
    const State before{m_Value, m_Index, m_Text};
    m_Text = text;
    m_Index = FindLabel(text);
    MarkChangedSince(before);
    return true;
}

wxPGProperty* bxEditEnumProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    // The owner may change the list here, so the label is looked up again afterwards instead of
    // relying on the stored text. An index that no longer fits is reported and the stored text is
    // shown.
    UpdateChoices();
    wxString shown = m_Text;
    if (m_Index != -1) {
        if (HasChoice(m_Index))
            shown = m_Choices.GetLabel(static_cast<unsigned>(m_Index));
        else
            wxFAIL_COND_MSG((unsigned int)m_Choices.GetCount() > (unsigned int)m_Index, "no such choice");
    }
    return bxAppendToGrid(grid, new wxEditEnumProperty(GetName(), GetLabel(), m_Choices, shown));
}

void bxEditEnumProperty::SaveToXml(wxXmlNode* element)
{
    wxString text = m_Text;
    // A listed choice is saved as its number: label "Auto" with the value -1 is written as "-1". A
    // free entry is saved as its text.
    if (m_Index != -1) {
        if (HasChoice(m_Index))
            text = wxString::Format("%d", m_Choices.GetValue(static_cast<unsigned>(m_Index)));
        else
            wxFAIL_COND_MSG((unsigned int)m_Choices.GetCount() > (unsigned int)m_Index, "no such choice");
    }
    element->AddAttribute(GetXmlAttributeName(), text);
}

bool bxEditEnumProperty::SetValueFromGrid(wxPGProperty* item, bxProperty*)
{
    if (item)
        SetValue(item->GetValue());
    return false;
}

bxUndoValue* bxEditEnumProperty::CreateUndoValue() { return new bxUndoValueOf<State>({m_Value, m_Index, m_Text}); }

void bxEditEnumProperty::RestoreUndoValue(bxUndoValue* value)
{
    // The three members are restored together, without a range check or a change mark. An undo
    // value of another kind is ignored.
    if (auto* copy = dynamic_cast<bxUndoValueOf<State>*>(value)) {
        m_Value = copy->value.value;
        m_Index = copy->value.index;
        m_Text = copy->value.text;
    }
}

void bxEditEnumProperty::MergeIntoGrid(wxPGProperty* item)
{
    if (!bxItemIsUnspecified(item) && item->GetValueAsString(0) != m_Text)
        bxMarkUnspecified(item);
}

wxString bxEditEnumProperty::GetValueAsString(int) const { return m_Text; }

int bxEditEnumProperty::Compare(bxProperty* other)
{
    // A missing other property counts as 0. The 64-bit type keeps a large number from being cut
    // before the comparison.
    const int64_t otherValue = other ? bxReadLeadingInteger(other->GetValueAsString(0)) : 0;
    if (m_Value == otherValue)
        return 0;
    return m_Value < otherValue ? -1 : 1;
}

int32_t bxEditEnumProperty::GetRawValue() const { return m_Value; }
wxVariant bxEditEnumProperty::GetVariant() const { return wxVariant(m_Text); }
bool bxEditEnumProperty::IsNumeric() const { return true; }
double bxEditEnumProperty::GetDouble() const { return m_Value; }

bool bxEditEnumProperty::WriteBinary(bxValueRecordWriter& writer)
{
    // The payload form follows m_NumericRecord, and ReadBinary and EqualsBinary rely on the same
    // flag. It must therefore have the same setting when a record is written and when it is read.
    return m_NumericRecord ? writer.WriteInteger(GetIndex(), m_Value) : writer.WriteText(GetIndex(), m_Text);
}

bool bxEditEnumProperty::ReadBinary(const uint8_t* payload, size_t length)
{
    if (m_NumericRecord)
        return SetNumber(bxValueRecordReader::ReadInteger(payload, length));
    return SetText(bxValueRecordReader::ReadText(payload, length));
}

bool bxEditEnumProperty::EqualsBinary(const uint8_t* payload, size_t length)
{
    // A numeric record holds the number, not text.
    if (m_NumericRecord)
        return bxValueRecordReader::ReadInteger(payload, length) == m_Value;
    return bxValueRecordReader::ReadText(payload, length) == m_Text;
}
