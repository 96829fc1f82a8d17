// A property that holds several values edited together (a pair of
// coordinates, a universe of a lighting network). The grid shows it as one
// parent row with a summary text and one child row per value; lookups by
// label also find it by the label of one of its children ("Position.X").
#pragma once

#include "PropertyGridBaseClasses/Property.h"

#include <wx/arrstr.h>
#include <wx/dynarray.h>

class bxMultiProperty : public bxProperty {
public:
    bxMultiProperty();

    // --- Operations of the multi-value family ---

    // True for the property's label, a "." and one child name.
    bool HasChild(const wxString& label) const override;
    // The text of the whole property, whichever child is asked for.
    virtual wxString GetChildValueString(int child) const;
    virtual wxArrayString GetChildNames() const;
    virtual wxArrayString& GetChildNamesRef();
    // Replaces the change numbers the property answers to, and the child
    // index each of them stands for.
    virtual void SetIdLists(const wxArrayInt& changeNumbers, const wxArrayInt& childIndices);
    virtual void AddIdPair(int changeNumber, int childIndex);
    // Stores one child's value (the universe ignores the index); false when
    // the value was refused and the child kept its own.
    virtual bool SetValue(const wxVariant& value, int index) = 0;

    // The first child, for callers that know no child index.
    void SetValue(const wxVariant& value) override;
    // 0 asks for the base sub-index; any other number gives the position, in
    // the child-index list, of the number's place in the change-number list.
    int GetSubIndex(int changeNumber) const override;
    using bxProperty::GetSubIndex;
    bool HasChangeNumber(int number) const override;
    bool HasSeveralChangeNumbers() const override;
    wxString GetValueString() const override;

    int GetChildrenCount() const { return static_cast<int>(m_ChildNames.size()); }
    const wxString& GetChildName(int child) const { return m_ChildNames[child]; }
    const wxArrayInt& GetChangeNumbers() const { return m_ChangeNumbers; }
    const wxArrayInt& GetChildIndices() const { return m_ChildIndices; }

protected:
    void SetChildNames(const wxArrayString& names) { m_ChildNames = names; }
    // The child item under the parent item that carries this property's
    // label, or -1 when the item is not such a child.
    int ChildPosition(const wxPGProperty* item) const;
    // The XML-safe form of a child name; the property's attribute name for an
    // empty one.
    wxString ChildAttributeName(int child) const;

private:
    wxArrayString m_ChildNames;
    wxArrayInt m_ChildIndices;
    wxArrayInt m_ChangeNumbers;

    wxDECLARE_ABSTRACT_CLASS(bxMultiProperty);
};

// Finds the first child element with this name, or null.
wxXmlNode* bxFindChildElement(wxXmlNode* element, const wxString& name);
