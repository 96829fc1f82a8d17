/*
 * Lets the user choose one usable adapter and reports the choice to the parent when the window
 * closes. The panel's sizer holds either the radio box or the no-adapter text, and m_RadioBox is
 * null while the text is in place. RebuildChoices moves between these two states but leaves the
 * selected addresses alone; they change only in UpdateSelection.
 */
#include "Network/NICSelectionDialog.h"

#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxDEFINE_EVENT(bxEVT_INTERFACE_SELECTED, wxCommandEvent);

bxNICSelectionDialog::bxNICSelectionDialog(wxWindow* parent, const wxString& title)
    : bxInterfaceDialogBase(parent, title)
{
    m_NoAdapterText = new wxStaticText(m_Panel, wxID_ANY, _("No network adapters connected."), wxDefaultPosition,
                                       wxDefaultSize, 0, "staticText");
    m_NoAdapterText->Hide();
    if (m_Interfaces.GetCount() > 0) {
        m_RadioBox = CreateChoiceBox(m_Interfaces.GetLabels());
        m_PanelSizer->Add(m_RadioBox, 0, wxEXPAND | wxALL, 5);
    } else {
        m_NoAdapterText->Show();
        m_PanelSizer->Add(m_NoAdapterText, 0, wxEXPAND | wxALL, 5);
    }
    UpdateSelection();
    FinishLayout();
    Bind(wxEVT_CLOSE_WINDOW, &bxNICSelectionDialog::OnClose, this);
}

void bxNICSelectionDialog::RebuildChoices()
{
    RefreshAdapters();
    const bool haveLabels = m_Interfaces.GetCount() > 0;
    if (!m_RadioBox && !haveLabels)
        return;

    if (!m_RadioBox) {
        m_NoAdapterText->Hide();
        // Detach takes the text out of the sizer without destroying it, so it can return when the
        // adapters disappear again.
        m_PanelSizer->Detach(m_NoAdapterText);
        m_RadioBox = CreateChoiceBox(m_Interfaces.GetLabels());
        m_PanelSizer->Insert(0, m_RadioBox, 0, wxEXPAND | wxALL, 5);
        m_RadioBox->SetSelection(0);
    } else if (!haveLabels) {
        m_NoAdapterText->Show();
        m_PanelSizer->Replace(m_RadioBox, m_NoAdapterText);
        m_RadioBox->Destroy();
        // UpdateSelection and OnClose test this pointer to learn whether there is a choice, so it
        // must not outlive the box.
        m_RadioBox = nullptr;
    } else {
        wxRadioBox* newBox = CreateChoiceBox(m_Interfaces.GetLabels());
        ReplaceChoiceBox(m_RadioBox, newBox);
        m_RadioBox = newBox;
    }
    m_Panel->Layout();
}

void bxNICSelectionDialog::UpdateSelection()
{
    if (!m_RadioBox || m_RadioBox->GetCount() == 0)
        return;
    const int selection = m_RadioBox->GetSelection();
    // Returning early keeps the addresses selected before, as it does when there is no radio box.
    if (selection < 0 || static_cast<size_t>(selection) >= m_Interfaces.GetCount())
        return;
    m_SelectedAddress = m_Interfaces.Get(selection).address;
    m_SelectedBroadcast = m_Interfaces.Get(selection).broadcast;
}

void bxNICSelectionDialog::OnClose(wxCloseEvent& event)
{
    // Must come before the event: the parent's handler runs inside ProcessEvent and reads the
    // addresses there.
    UpdateSelection();
    if (m_RadioBox && !m_Interfaces.GetDescriptions().empty() && GetParent()) {
        wxCommandEvent selected(bxEVT_INTERFACE_SELECTED, -1);
        selected.SetEventObject(this);
        GetParent()->GetEventHandler()->ProcessEvent(selected);
    }
    event.Skip();  // the toolkit's default handling hides the dialog
}
