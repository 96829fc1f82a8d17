// Grid-side properties that put a button into a grid row and report its
// clicks to a handler. Code that builds a grid itself creates them.
#pragma once

#include <wx/propgrid/property.h>
#include <wx/propgrid/props.h>

class wxPropertyGrid;

// Hears the clicks of button properties. Not owned by the properties: it
// must outlive them.
class bxButtonHandler {
public:
    virtual ~bxButtonHandler() = default;
    virtual void OnButton(wxPropertyGrid* grid, wxWindow* primaryEditor, wxEvent& event) = 0;
};

// A text row with a button.
class bxButtonProperty : public wxStringProperty {
public:
    explicit bxButtonProperty(bxButtonHandler* handler = nullptr, const wxString& label = wxPG_LABEL,
                              const wxString& name = wxPG_LABEL);

    const wxPGEditor* DoGetEditorClass() const override;
    // A button click goes to the handler; every event counts as handled.
    bool OnEvent(wxPropertyGrid* grid, wxWindow* primaryEditor, wxEvent& event) override;

private:
    bxButtonHandler* m_Handler;

    wxDECLARE_DYNAMIC_CLASS(bxButtonProperty);
};
