#include "Network/NICSelectionDialog.h"

#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>

wxDEFINE_EVENT(bxEVT_INTERFACE_SELECTED, wxCommandEvent);

namespace {

const int kChoiceBoxId = 1;

}  // namespace

bxNICSelectionDialog::bxNICSelectionDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(600, 450),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog")
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    m_Panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    m_PanelSizer = new wxBoxSizer(wxVERTICAL);
    m_Panel->SetSizer(m_PanelSizer);
    RefreshAdapters();

    m_NoAdapterText = new wxStaticText(m_Panel, wxID_ANY, "No network adapters connected.", wxDefaultPosition,
                                       wxDefaultSize, 0, "staticText");
    m_NoAdapterText->Hide();
    if (m_Interfaces.GetCount() > 0) {
        m_RadioBox = CreateChoiceBox();
        m_PanelSizer->Add(m_RadioBox, 0, wxEXPAND | wxALL, 5);
    } else {
        m_NoAdapterText->Show();
        m_PanelSizer->Add(m_NoAdapterText, 0, wxEXPAND | wxALL, 5);
    }
    UpdateSelection();

    dialogSizer->Add(m_Panel, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(dialogSizer);
    SetSize(600, 500);
    Centre(wxBOTH);
    Bind(wxEVT_CLOSE_WINDOW, &bxNICSelectionDialog::OnClose, this);
}

bool bxNICSelectionDialog::Show(bool show)
{
    RebuildChoices();
    return wxDialog::Show(show);
}

void bxNICSelectionDialog::RefreshAdapters()
{
    std::fputs("Update Network Interfaces\n", stdout);
    std::fflush(stdout);
    m_Interfaces.Refresh();
}

wxRadioBox* bxNICSelectionDialog::CreateChoiceBox()
{
    return new wxRadioBox(m_Panel, kChoiceBoxId, _("Network Interface Options"), wxDefaultPosition, wxDefaultSize,
                          m_Interfaces.GetLabels(), 1, wxRA_SPECIFY_COLS, wxDefaultValidator, "radioBox");
}

void bxNICSelectionDialog::RebuildChoices()
{
    RefreshAdapters();
    const bool haveLabels = m_Interfaces.GetCount() > 0;
    if (!m_RadioBox && !haveLabels)
        return;

    if (!m_RadioBox) {
        m_NoAdapterText->Hide();
        m_PanelSizer->Detach(m_NoAdapterText);
        m_RadioBox = CreateChoiceBox();
        m_PanelSizer->Insert(0, m_RadioBox, 0, wxEXPAND | wxALL, 5);
        m_RadioBox->SetSelection(0);
    } else if (!haveLabels) {
        m_NoAdapterText->Show();
        m_PanelSizer->Replace(m_RadioBox, m_NoAdapterText);
        m_RadioBox->Destroy();
        m_RadioBox = nullptr;
    } else {
        const wxString selectedLabel = m_RadioBox->GetStringSelection();
        wxRadioBox* newBox = CreateChoiceBox();
        m_PanelSizer->Replace(m_RadioBox, newBox);
        m_RadioBox->Destroy();
        m_RadioBox = newBox;
        const int keep = m_Interfaces.FindLabel(selectedLabel);
        m_RadioBox->SetSelection(keep >= 0 ? keep : 0);
    }
    m_Panel->Layout();
}

void bxNICSelectionDialog::UpdateSelection()
{
    if (!m_RadioBox || m_RadioBox->GetCount() == 0)
        return;
    const int selection = m_RadioBox->GetSelection();
    if (selection < 0 || static_cast<size_t>(selection) >= m_Interfaces.GetCount())
        return;
    m_SelectedAddress = m_Interfaces.Get(selection).address;
    m_SelectedBroadcast = m_Interfaces.Get(selection).broadcast;
}

void bxNICSelectionDialog::OnClose(wxCloseEvent& event)
{
    UpdateSelection();
    if (m_RadioBox && !m_Interfaces.GetDescriptions().empty() && GetParent()) {
        wxCommandEvent selected(bxEVT_INTERFACE_SELECTED, -1);
        selected.SetEventObject(this);
        GetParent()->GetEventHandler()->ProcessEvent(selected);
    }
    event.Skip();  // the toolkit's default handling hides the dialog
}
