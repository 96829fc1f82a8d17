/*
 * Stores one 32-bit integer per child in m_Values behind the same child operations as its float
 * counterpart. Numbers pass through the shared interface as double and are turned back into
 * integers in StoreNumber, which has no refusal. GetValue and SetValue check the index, while the
 * protected methods expect a valid child.
 */
#include "PropertyGridBaseClasses/MultiIntProperty.h"

#include "Object/NumberText.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"

wxIMPLEMENT_DYNAMIC_CLASS(bxMultiIntProperty, bxObject);

bxMultiIntProperty::bxMultiIntProperty() { Init(nullptr, wxString(), wxArrayString()); }

bxMultiIntProperty::bxMultiIntProperty(bxObjectWithProperties* owner, const wxString& name,
                                       const wxArrayString& childNames, uint32_t flags)
{
    Init(owner, name, childNames, flags);
}

void bxMultiIntProperty::Init(bxObjectWithProperties* owner, const wxString& name, const wxArrayString& childNames,
                              uint32_t flags)
{
    InitChildren(owner, name, childNames, flags);
}

int32_t bxMultiIntProperty::GetValue(int index) const
{
    // Both ends are checked before indexing; a bad index asserts in debug builds and yields 0.
    wxCHECK_MSG(GetChildrenCount()>index, 0, "no child with this index");
    wxCHECK_MSG(index >= 0, 0, "no child with a negative index");
    return m_Values[static_cast<size_t>(index)];
}

void bxMultiIntProperty::SetValue(int32_t value, int index)
{
    wxCHECK_RET(GetChildrenCount()>index, "no child with this index");
    wxCHECK_RET(index >= 0, "no child with a negative index");
    StoreNumber(index, value, true);
}

bxUndoValue* bxMultiIntProperty::CreateUndoValue() { return new bxUndoValueOf<std::vector<int32_t>>(m_Values); }

void bxMultiIntProperty::RestoreUndoValue(bxUndoValue* value)
{
    auto* copy = dynamic_cast<bxUndoValueOf<std::vector<int32_t>>*>(value);
    // A copy with another number of children is ignored as a whole, so values never land on the
    // wrong children or change the vector's size.
    if (copy && copy->value.size() == m_Values.size())
        m_Values = copy->value;
}

void bxMultiIntProperty::ResetValues(size_t count) { m_Values.assign(count, 0); }

// A double holds each 32-bit integer exactly, so nothing is lost on the way out and back.
double bxMultiIntProperty::GetNumber(int child) const { return m_Values[static_cast<size_t>(child)]; }

bool bxMultiIntProperty::StoreNumber(int child, double number, bool markChanged)
{
    // 2.9 is stored as 2 and -2.9 as -2; the change is judged on the converted integer, so 2.9
    // over a stored 2 marks nothing.
    const int32_t value = bxDoubleToInt32(number);  // toward zero
    int32_t& stored = m_Values[static_cast<size_t>(child)];
    if (markChanged)
        MarkChangedIf(value != stored);
    stored = value;
    return true;
}

wxString bxMultiIntProperty::GetRowText(int child) const { return wxString::Format("%d", m_Values[child]); }
// Integers have no decimals to shorten, so the row and the full text are the same.
wxString bxMultiIntProperty::GetFullText(int child) const { return GetRowText(child); }

bool bxMultiIntProperty::WriteChildRecord(bxValueRecordWriter& writer, int child)
{
    // Child 0 is record 1, and the value is written as an integer, not as text.
    return writer.WriteInteger(child + 1, m_Values[static_cast<size_t>(child)]);
}

bool bxMultiIntProperty::ReadChildRecord(const uint8_t* payload, size_t length, double* number) const
{
    *number = bxValueRecordReader::ReadInteger(payload, length);
    // No payload is reported as unreadable here; what ReadInteger returns is taken as the number.
    return true;
}
