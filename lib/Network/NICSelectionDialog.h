// The dialog in which the user picks the network interface through which the
// devices are reached. Built once, then only shown and hidden; closing it
// tells the parent window through bxEVT_INTERFACE_SELECTED.
#pragma once

#include "Network/InterfaceDialogBase.h"

#include <cstdint>

class wxStaticText;

// Sent (id -1, synchronously) to the parent's event handler when the dialog
// is closed with an interface to choose; the receiver reads
// GetSelectedAddress and GetSelectedBroadcast.
wxDECLARE_EVENT(bxEVT_INTERFACE_SELECTED, wxCommandEvent);

class bxNICSelectionDialog : public bxInterfaceDialogBase {
public:
    bxNICSelectionDialog(wxWindow* parent, const wxString& title);

    // Re-reads the adapters and rebuilds the radio box, keeping the selected
    // label when it is still there (the first entry otherwise).
    void RebuildChoices() override;
    // Takes over the radio box's selection as the selected interface.
    void UpdateSelection();

    // Host order; 0 until an interface was selected.
    uint32_t GetSelectedAddress() const { return m_SelectedAddress; }
    uint32_t GetSelectedBroadcast() const { return m_SelectedBroadcast; }
    // Number of usable interfaces.
    int GetInterfaceCount() const { return static_cast<int>(m_Interfaces.GetCount()); }

    // The radio box (null while no interface is usable) and the text shown instead.
    wxRadioBox* GetChoiceBox() const { return m_RadioBox; }
    wxStaticText* GetNoAdapterText() const { return m_NoAdapterText; }

private:
    void OnClose(wxCloseEvent& event);

    wxRadioBox* m_RadioBox = nullptr;
    wxStaticText* m_NoAdapterText = nullptr;
    uint32_t m_SelectedAddress = 0;
    uint32_t m_SelectedBroadcast = 0;
};
