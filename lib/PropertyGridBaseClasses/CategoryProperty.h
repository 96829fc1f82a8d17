// A heading that groups the properties registered after it (up to the next
// category). It holds no value; it remembers whether its grid item is
// expanded (in memory only, through SetExpanded; expanded at first).
#pragma once

#include "PropertyGridBaseClasses/Property.h"

class bxCategoryProperty : public bxProperty {
public:
    bxCategoryProperty();
    bxCategoryProperty(bxObjectWithProperties* owner, const wxString& name);
    bxCategoryProperty& operator=(const bxCategoryProperty& other);

    wxPGProperty* AddPropertyToPropertyGrid(wxPropertyGrid* grid) override;
    void SaveToXml(wxXmlNode* element) override;
    bool SetValueFromGrid(wxPGProperty* item, bxProperty* previous) override;
    void SetValue(const wxVariant& value) override;
    void MergeIntoGrid(wxPGProperty* item) override;
    wxString GetValueAsString(int argFlags) const override;
    bool IsCategory() const override;
    int Compare(bxProperty* other) override;
    wxVariant GetVariant() const override;

private:
    wxDECLARE_DYNAMIC_CLASS(bxCategoryProperty);
};
