/*
 * Holds one single-precision number and carries it between variants, grid items, XML text, undo
 * copies and text records. Variants, XML attributes and records arrive as double, are narrowed by
 * ToFiniteFloat and end in SetValue(float), which marks the change. A grid entry is narrowed the
 * same way but stored directly, and an undo copy is put back directly too. A number that is
 * refused on these paths leaves m_Value as it was.
 */
#include "PropertyGridBaseClasses/FloatProperty.h"

#include "Object/NumberText.h"
#include "PropertyGridBaseClasses/GridItem.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"
#include "PropertyGridBaseClasses/VariantValue.h"

#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(bxFloatProperty, bxObject);

namespace {

// "%f" in the C locale, whatever locale the program runs in.
wxString SixDecimals(float value) { return wxString::FromCDouble(value, 6); }

}  // namespace

bxFloatProperty::bxFloatProperty() { Init(nullptr, wxString(), wxPG_LABEL, 0); }

bxFloatProperty::bxFloatProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label,
                                 uint32_t flags, float value)
    : m_Value(value)
{
    Init(owner, name, label, flags);
}

bxFloatProperty& bxFloatProperty::operator=(const bxFloatProperty& other)
{
    if (this != &other) {
        AssignBase(other);
        m_Value = other.m_Value;
    }
    return *this;
}

namespace {

// The number as a float; false for what a float cannot hold: infinity,
// not-a-number, or a finite number beyond the float's range.
bool ToFiniteFloat(double number, float* value)
{
    // Narrowing comes before the test so that one check covers all cases: 1e39 is finite as a
    // double but becomes infinity as a float, and is refused like infinity itself. On refusal the
    // output is not written.
    const float narrowed = static_cast<float>(number);
    if (!std::isfinite(narrowed))
        return false;
    *value = narrowed;
    return true;
}

// A text that names infinity or not-a-number ("inf", "-Infinity", "NaN"):
// no decimal number, yet not a text that may read as 0 either.
bool NamesNonFiniteNumber(const wxString& text)
{
    // Spaces, case and one leading sign are removed first, so " -Infinity " is compared as
    // "infinity". A form such as "nan(1)" is caught by its brackets.
    wxString word = text.Strip(wxString::both).Lower();
    if (word.StartsWith("-") || word.StartsWith("+"))
        word.Remove(0, 1);
    return word == "inf" || word == "infinity" || word == "nan" || (word.StartsWith("nan(") && word.EndsWith(")"));
}

}  // namespace

bool bxFloatProperty::SetValue(float value)
{
    // Tested before marking, so a refused value touches neither the number nor the changed state.
    // Not-a-number would also differ from itself and count as a change on each call.
    if (!std::isfinite(value))
        return false;
    MarkChangedIf(value != m_Value);
    m_Value = value;
    return true;
}

bool bxFloatProperty::SetValueChecked(const wxVariant& value)
{
    bool isNumber = false;
    const double number = bxVariantDouble(value, &isNumber);
    // The text test must come first: "inf" stops here with false and keeps the value, while "abc"
    // goes on to SetValue(0.0f) and returns true.
    if (!isNumber)
        return !(bxVariantIsText(value) && NamesNonFiniteNumber(value.GetString())) && SetValue(0.0f);
    float narrowed = 0.0f;
    return ToFiniteFloat(number, &narrowed) && SetValue(narrowed);
}

wxPGProperty* bxFloatProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    wxPGProperty* item = bxAppendToGrid(grid, new wxFloatProperty(GetName(), GetLabel(), m_Value));
    // The precision affects only how the item shows the number; the item is given the full value.
    item->SetAttribute(wxPG_FLOAT_PRECISION, static_cast<long>(m_Precision));
    return item;
}

void bxFloatProperty::SaveToXml(wxXmlNode* element) { element->AddAttribute(GetXmlAttributeName(), SixDecimals(m_Value)); }

bool bxFloatProperty::ReadXmlAttribute(wxXmlNode* element)
{
    if (!element)
        return false;
    const wxString text = element->GetAttribute(GetXmlAttributeName(), wxString());
    // The store runs before the test for empty text, so a missing attribute sets the value to 0
    // and still returns false.
    return SetValueChecked(wxVariant(text)) && !text.empty();
}

bool bxFloatProperty::SetValueFromGrid(wxPGProperty* item, bxProperty*)
{
    if (!item)
        return false;
    bool isNumber = false;
    const double entered = bxVariantDouble(item->GetValue(), &isNumber);
    float value = 0.0f;
    if (!isNumber || !ToFiniteFloat(entered, &value))
        return true;  // refused: the item goes back to the value kept
    // Stored without MarkChangedIf, unlike SetValue.
    m_Value = value;
    // Compared as doubles to detect rounding: an entry of 0.1 has no exact float and gives true,
    // while 0.5 is exact and gives false.
    return static_cast<double>(m_Value) != entered;
}

bxUndoValue* bxFloatProperty::CreateUndoValue() { return new bxUndoValueOf<float>(m_Value); }

void bxFloatProperty::RestoreUndoValue(bxUndoValue* value)
{
    // A null pointer or a copy of another value type fails the cast and leaves the value alone.
    if (auto* copy = dynamic_cast<bxUndoValueOf<float>*>(value))
        m_Value = copy->value;
}

void bxFloatProperty::MergeIntoGrid(wxPGProperty* item)
{
    // Once objects have differed the item stays empty; a later object cannot bring a value back.
    if (bxItemIsUnspecified(item))
        return;
    const wxVariant shown = item->GetValue();
    if (shown.GetType() != "double" || shown.GetDouble() != static_cast<double>(m_Value))
        bxMarkUnspecified(item);
}

wxString bxFloatProperty::GetValueAsString(int) const { return wxString::FromCDouble(m_Value, 2); }

int bxFloatProperty::Compare(bxProperty* other)
{
    // A missing property counts as 0. The comparison is made in double, which holds each float
    // exactly.
    const double otherValue = other ? other->GetDouble() : 0.0;
    if (m_Value == otherValue)
        return 0;
    return m_Value < otherValue ? -1 : 1;
}

// The fraction is dropped toward zero: -2.7 gives -2.
int32_t bxFloatProperty::GetRawValue() const { return bxDoubleToInt32(m_Value); }
wxVariant bxFloatProperty::GetVariant() const { return wxVariant(static_cast<double>(m_Value)); }
bool bxFloatProperty::IsNumeric() const { return true; }
double bxFloatProperty::GetDouble() const { return m_Value; }

// The record holds text with six decimals, so 0.1234567 is written as 0.123457.
bool bxFloatProperty::WriteBinary(bxValueRecordWriter& writer) { return writer.WriteText(GetIndex(), SixDecimals(m_Value)); }

bool bxFloatProperty::ReadBinary(const uint8_t* payload, size_t length)
{
    double number = 0;
    float value = 0.0f;
    // Each step runs only if the one before succeeded, so SetValue is not reached with an unread
    // or unfit number.
    return bxReadDecimalDouble(bxValueRecordReader::ReadText(payload, length), &number) &&
           ToFiniteFloat(number, &value) && SetValue(value);
}

bool bxFloatProperty::EqualsBinary(const uint8_t* payload, size_t length)
{
    double number = 0;
    return bxReadDecimalDouble(bxValueRecordReader::ReadText(payload, length), &number) &&
           number == static_cast<double>(m_Value);
}
