// A choice row with a button (see ButtonProperty.h).
#pragma once

#include "PropertyGridBaseClasses/ButtonProperty.h"

// Joins a wxEnumProperty choice to a bxButtonHandler that receives the row's button clicks; only
// the pointer is kept, so the handler must outlive the row, and it may be null.
class bxButtonEnumProperty : public wxEnumProperty {
public:
    explicit bxButtonEnumProperty(bxButtonHandler* handler = nullptr, const wxString& label = wxPG_LABEL,
                                  const wxString& name = wxPG_LABEL);

    const wxPGEditor* DoGetEditorClass() const override;
    bool OnEvent(wxPropertyGrid* grid, wxWindow* primaryEditor, wxEvent& event) override;

private:
    bxButtonHandler* m_Handler;

    wxDECLARE_DYNAMIC_CLASS(bxButtonEnumProperty);
};
