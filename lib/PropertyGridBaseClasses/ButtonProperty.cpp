/*
 * Gives a text row the text-and-button editor and passes its button clicks to the handler; the
 * row's text starts out empty.
 */
#include "PropertyGridBaseClasses/ButtonProperty.h"

#include <wx/propgrid/editors.h>
#include <wx/propgrid/propgrid.h>

wxIMPLEMENT_DYNAMIC_CLASS(bxButtonProperty, wxPGProperty);

bxButtonProperty::bxButtonProperty(bxButtonHandler* handler, const wxString& label, const wxString& name)
    : wxStringProperty(label, name, wxString()), m_Handler(handler)
{
}

const wxPGEditor* bxButtonProperty::DoGetEditorClass() const { return wxPGEditor_TextCtrlAndButton; }

bool bxButtonProperty::OnEvent(wxPropertyGrid* grid, wxWindow* primaryEditor, wxEvent& event)
{
    // Without a handler the click is dropped, yet still reported as handled below.
    if (event.GetEventType() == wxEVT_BUTTON && m_Handler)
        m_Handler->OnButton(grid, primaryEditor, event);
    return true;
}
