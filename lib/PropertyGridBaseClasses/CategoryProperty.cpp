/*
 * Puts a heading row into the grid and carries no value, so the value operations do nothing or
 * return neutral results. The expanded state is the one thing it passes to the grid item.
 */
#include "PropertyGridBaseClasses/CategoryProperty.h"

#include "PropertyGridBaseClasses/GridItem.h"

#include <wx/propgrid/propgrid.h>

wxIMPLEMENT_DYNAMIC_CLASS(bxCategoryProperty, bxObject);

bxCategoryProperty::bxCategoryProperty()
{
    Init(nullptr, wxString(), wxPG_LABEL, 0);
    // New categories start open; AddPropertyToPropertyGrid later copies this state to the row.
    bxProperty::SetExpanded(true);
}

bxCategoryProperty::bxCategoryProperty(bxObjectWithProperties* owner, const wxString& name)
{
    Init(owner, name, wxPG_LABEL, 0);
    bxProperty::SetExpanded(true);
}

bxCategoryProperty& bxCategoryProperty::operator=(const bxCategoryProperty& other)
{
    // With no value of its own, only the base part is copied.
    if (this != &other)
        AssignBase(other);
    return *this;
}

wxPGProperty* bxCategoryProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    wxPGProperty* item = bxAppendToGrid(grid, new wxPropertyCategory(GetName()));
    item->SetExpanded(IsExpanded());
    return item;
}

void bxCategoryProperty::SaveToXml(wxXmlNode*) {}
bool bxCategoryProperty::SetValueFromGrid(wxPGProperty*, bxProperty*) { return false; }
void bxCategoryProperty::SetValue(const wxVariant&) {}
void bxCategoryProperty::MergeIntoGrid(wxPGProperty*) {}
wxString bxCategoryProperty::GetValueAsString(int) const { return wxString(); }
bool bxCategoryProperty::IsCategory() const { return true; }
// Equal to everything, null included, so a category never decides an order.
int bxCategoryProperty::Compare(bxProperty*) { return 0; }
wxVariant bxCategoryProperty::GetVariant() const { return wxVariant(); }
