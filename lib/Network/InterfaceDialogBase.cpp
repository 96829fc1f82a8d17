/*
 * Builds the window the interface dialogs share and swaps its radio box when the adapters have
 * been read again. The base constructor fills m_Interfaces but adds no radio box; the derived
 * constructor does that and then calls FinishLayout.
 */
#include "Network/InterfaceDialogBase.h"

#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

#include <cstdio>

namespace {

const int kChoiceBoxId = 1;

}  // namespace

bxInterfaceDialogBase::bxInterfaceDialogBase(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(600, 450), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX,
               "dialog")
{
    m_Panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    m_PanelSizer = new wxBoxSizer(wxVERTICAL);
    m_Panel->SetSizer(m_PanelSizer);
    RefreshAdapters();
}

bool bxInterfaceDialogBase::Show(bool show)
{
    // Runs on hiding too, so Show(false) also reads the adapters again.
    RebuildChoices();
    return wxDialog::Show(show);
}

void bxInterfaceDialogBase::RefreshAdapters()
{
    std::fputs("Update Network Interfaces\n", stdout);
    std::fflush(stdout);
    m_Interfaces.Refresh();
}

wxRadioBox* bxInterfaceDialogBase::CreateChoiceBox(const wxArrayString& choices)
{
    return new wxRadioBox(m_Panel, kChoiceBoxId, _("Network Interface Options"), wxDefaultPosition, wxDefaultSize,
                          choices, 1, wxRA_SPECIFY_COLS, wxDefaultValidator, "radioBox");
}

void bxInterfaceDialogBase::ReplaceChoiceBox(wxRadioBox* oldBox, wxRadioBox* newBox)
{
    // The old selection has to be read before the old box is destroyed. The match is
    // case-sensitive and covers the whole label, address included, so an adapter whose address
    // changed counts as gone and entry 0 is taken.
    const int keep = newBox->FindString(oldBox->GetStringSelection(), true);
    m_PanelSizer->Replace(oldBox, newBox);
    oldBox->Destroy();
    newBox->SetSelection(keep != wxNOT_FOUND ? keep : 0);
}

void bxInterfaceDialogBase::FinishLayout()
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    dialogSizer->Add(m_Panel, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(dialogSizer);
    SetSize(600, 500);
    Centre(wxBOTH);
}
