/*
 * Gives a choice row the text-and-button editor and passes its button clicks to the handler; with
 * a null handler a click has no effect.
 */
#include "PropertyGridBaseClasses/ButtonEnumProperty.h"

#include <wx/propgrid/editors.h>
#include <wx/propgrid/propgrid.h>

wxIMPLEMENT_DYNAMIC_CLASS(bxButtonEnumProperty, wxPGProperty);

bxButtonEnumProperty::bxButtonEnumProperty(bxButtonHandler* handler, const wxString& label, const wxString& name)
    : wxEnumProperty(label, name), m_Handler(handler)
{
}

const wxPGEditor* bxButtonEnumProperty::DoGetEditorClass() const { return wxPGEditor_TextCtrlAndButton; }

bool bxButtonEnumProperty::OnEvent(wxPropertyGrid* grid, wxWindow* primaryEditor, wxEvent& event)
{
    if (event.GetEventType() == wxEVT_BUTTON && m_Handler)
        m_Handler->OnButton(grid, primaryEditor, event);
    // Returned for other events too; wxEnumProperty's own OnEvent is not called.
    return true;
}
