/*
 * Keeps the child names of a multi-value property and answers lookups by label, change number and
 * grid item with them. Two parallel lists tie change numbers to child indices, so they have to
 * grow together, as AddIdPair does. Calls that name no child go to child 0 or to the text of the
 * whole property.
 */
#include "PropertyGridBaseClasses/MultiProperty.h"

#include <wx/propgrid/property.h>
#include <wx/xml/xml.h>

wxIMPLEMENT_ABSTRACT_CLASS(bxMultiProperty, bxObject);

bxMultiProperty::bxMultiProperty() { m_HasChildren = true; }

// For the label "Position", "Position.X" has its dot at position 8 and the child name from 9 on.
// "Position." is too short to name a child and fails the length test.
bool bxMultiProperty::HasChild(const wxString& label) const
{
    const wxString& own = GetLabel();
    if (label.length() <= own.length() + 1 || !label.StartsWith(own) || label[own.length()] != '.')
        return false;
    return m_ChildNames.Index(label.Mid(own.length() + 1)) != wxNOT_FOUND;
}

wxString bxMultiProperty::GetChildValueString(int) const { return GetValueAsString(0); }
wxArrayString bxMultiProperty::GetChildNames() const { return m_ChildNames; }
wxArrayString& bxMultiProperty::GetChildNamesRef() { return m_ChildNames; }

void bxMultiProperty::SetIdLists(const wxArrayInt& changeNumbers, const wxArrayInt& childIndices)
{
    m_ChangeNumbers = changeNumbers;
    m_ChildIndices = childIndices;
}

void bxMultiProperty::AddIdPair(int changeNumber, int childIndex)
{
    m_ChangeNumbers.Add(changeNumber);
    m_ChildIndices.Add(childIndex);
}

void bxMultiProperty::SetValue(const wxVariant& value) { SetValue(value, 0); }

// With change numbers 10, 20 and child indices 1, 0, number 20 is at place 1, and the value 1 is
// found at place 0, so the result is 0. An unknown number also gives 0; a place missing from the
// child indices gives -1.
int bxMultiProperty::GetSubIndex(int changeNumber) const
{
    if (changeNumber == 0)
        return bxProperty::GetSubIndex();
    const int position = m_ChangeNumbers.Index(changeNumber);
    if (position == wxNOT_FOUND)
        return 0;
    const int child = m_ChildIndices.Index(position);
    return child == wxNOT_FOUND ? -1 : child;
}

bool bxMultiProperty::HasChangeNumber(int number) const { return m_ChangeNumbers.Index(number) != wxNOT_FOUND; }
bool bxMultiProperty::HasSeveralChangeNumbers() const { return m_ChangeNumbers.size() > 1; }
wxString bxMultiProperty::GetValueString() const { return GetValueAsString(0); }

int bxMultiProperty::ChildPosition(const wxPGProperty* item) const
{
    const wxPGProperty* parent = item ? item->GetParent() : nullptr;
    // Root and category items are ruled out first, since only a property row can be the parent
    // meant here.
    if (!parent || parent->IsRoot() || parent->IsCategory() || parent->GetName() != GetLabel())
        return -1;
    const int position = static_cast<int>(item->GetIndexInParent());
    return position >= 0 && position < GetChildrenCount() ? position : -1;
}

wxString bxMultiProperty::ChildAttributeName(int child) const
{
    const wxString name = MakeXmlName(m_ChildNames[child]);
    return name.empty() ? GetXmlAttributeName() : name;
}

wxXmlNode* bxFindChildElement(wxXmlNode* element, const wxString& name)
{
    if (!element)
        return nullptr;
    for (wxXmlNode* child = element->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == name)
            return child;
    return nullptr;
}
