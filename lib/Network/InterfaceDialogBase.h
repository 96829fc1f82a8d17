// What the two interface dialogs share: the window, the panel that holds a
// radio box of interfaces, the adapter list behind it, and the rebuild of the
// radio box that keeps the selected entry.
#pragma once

#include "Network/UsableInterfaces.h"

#include <wx/dialog.h>

class wxBoxSizer;
class wxPanel;
class wxRadioBox;

class bxInterfaceDialogBase : public wxDialog {
public:
    // Re-reads the adapters (RebuildChoices), then shows or hides.
    bool Show(bool show = true) override;

    // Writes the trace line "Update Network Interfaces" and asks for the
    // adapters again.
    void RefreshAdapters();
    virtual void RebuildChoices() = 0;

protected:
    // The window and its empty panel; the adapters are read once.
    bxInterfaceDialogBase(wxWindow* parent, const wxString& title);

    // A radio box in the panel (id 1, one column), not yet in its sizer.
    wxRadioBox* CreateChoiceBox(const wxArrayString& choices);
    // Puts the new box in the old one's place and destroys the old one. The
    // new box selects the entry with the old selection's text, else the first.
    void ReplaceChoiceBox(wxRadioBox* oldBox, wxRadioBox* newBox);
    // Fits the dialog around the panel, then gives it its size and centres it.
    void FinishLayout();

    wxPanel* m_Panel = nullptr;
    wxBoxSizer* m_PanelSizer = nullptr;
    bxUsableInterfaces m_Interfaces;
};
