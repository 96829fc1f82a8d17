/*
 * Stores one float per child in m_Values and provides the number, text and record operations that
 * bxMultiNumberProperty declares for its children. Access by index from outside is checked in
 * GetValue and SetValue; the protected methods index the vector directly and rely on a valid
 * child. SetValue and other stores meet in StoreNumber, which refuses what is not finite.
 */
#include "PropertyGridBaseClasses/MultiFloatProperty.h"

#include "Object/NumberText.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"

#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(bxMultiFloatProperty, bxObject);

bxMultiFloatProperty::bxMultiFloatProperty() { Init(nullptr, wxString(), wxArrayString()); }

bxMultiFloatProperty::bxMultiFloatProperty(bxObjectWithProperties* owner, const wxString& name,
                                           const wxArrayString& childNames, uint32_t flags)
{
    // Called from the constructor body, where m_Values already exists and virtual calls reach the
    // overrides of this class.
    Init(owner, name, childNames, flags);
}

void bxMultiFloatProperty::Init(bxObjectWithProperties* owner, const wxString& name,
                                const wxArrayString& childNames, uint32_t flags)
{
    InitChildren(owner, name, childNames, flags);
}

float bxMultiFloatProperty::GetValue(int index) const
{
    wxCHECK_MSG(GetChildrenCount()>(int)index, 0.0f, "no child with this index");
    // Needed before the cast below, which would turn -1 into a huge index.
    wxCHECK_MSG(index >= 0, 0.0f, "no child with a negative index");
    return m_Values[static_cast<size_t>(index)];
}

bool bxMultiFloatProperty::SetValue(float value, int index)
{
    wxCHECK_MSG(GetChildrenCount()>(int)index, false, "no child with this index");
    wxCHECK_MSG(index >= 0, false, "no child with a negative index");
    return StoreNumber(index, value, true);
}

bxUndoValue* bxMultiFloatProperty::CreateUndoValue() { return new bxUndoValueOf<std::vector<float>>(m_Values); }

void bxMultiFloatProperty::RestoreUndoValue(bxUndoValue* value)
{
    auto* copy = dynamic_cast<bxUndoValueOf<std::vector<float>>*>(value);
    // The children may have been set up anew since the copy was made; three saved values are not
    // put back into two children.
    if (copy && copy->value.size() == m_Values.size())
        m_Values = copy->value;
}

void bxMultiFloatProperty::ResetValues(size_t count) { m_Values.assign(count, 0.0f); }

double bxMultiFloatProperty::GetNumber(int child) const { return m_Values[static_cast<size_t>(child)]; }

bool bxMultiFloatProperty::StoreNumber(int child, double number, bool markChanged)
{
    const float value = static_cast<float>(number);
    // Tested after narrowing, so 1e39 is refused as well as infinity, and before the slot is
    // touched.
    if (!std::isfinite(value))
        return false;
    float& stored = m_Values[static_cast<size_t>(child)];
    // Must precede the assignment: stored refers to the slot itself, and afterwards the two would
    // be equal.
    if (markChanged)
        MarkChangedIf(value != stored);
    stored = value;
    return true;
}

// Formatted in the C locale, whatever locale the program runs in.
wxString bxMultiFloatProperty::GetRowText(int child) const { return wxString::FromCDouble(m_Values[child], 2); }
// 1.5 reads 1.500000 here and 1.50 in the row.
wxString bxMultiFloatProperty::GetFullText(int child) const { return wxString::FromCDouble(m_Values[child], 6); }

bool bxMultiFloatProperty::WriteChildRecord(bxValueRecordWriter& writer, int child)
{
    // Record numbers start at 1, so child 0 is written as record 1.
    return writer.WriteText(child + 1, GetFullText(child));
}

bool bxMultiFloatProperty::ReadChildRecord(const uint8_t* payload, size_t length, double* number) const
{
    // Only reads the text; whether a float can hold the number is decided in StoreNumber.
    return bxReadDecimalDouble(bxValueRecordReader::ReadText(payload, length), number);
}
