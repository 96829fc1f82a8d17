// The persistent variant of the interface choice: offers "Use all network
// interfaces" besides each usable adapter, stores the choice under
// "NetworkInterface" and keeps the chosen broadcast addresses process-wide.
#pragma once

#include "Network/InterfaceDialogBase.h"

#include <wx/arrstr.h>

class wxConfigBase;

class bxSettingsDialog : public bxInterfaceDialogBase {
public:
    // config: where the choice is read and stored (not owned; may be null,
    // then nothing is read or stored).
    bxSettingsDialog(wxWindow* parent, const wxString& title, wxConfigBase* config);

    // Re-reads the adapters and rebuilds the radio box, keeping the selected
    // label when it is still there ("Use all network interfaces" otherwise).
    void RebuildChoices() override;
    // Sets the process-wide interface set from the radio box's selection.
    void UpdateInterfaceSet();
    // UpdateInterfaceSet, then stores the chosen adapter's description (or
    // "All") under "NetworkInterface".
    void SaveSettings(wxConfigBase* config);

    wxRadioBox* GetChoiceBox() const { return m_RadioBox; }

    // The chosen interface: an adapter description or "All".
    static const wxString& GetInterfaceName();
    // The broadcast addresses ("a.b.c.d") of the chosen interfaces.
    static const wxArrayString& GetInterfaceSet();

    static const char* const kConfigKey;      // "NetworkInterface"
    static const char* const kAllInterfaces;  // "All"

private:
    wxRadioBox* CreateColouredChoiceBox();
    void SelectStoredInterface();
    void OnClose(wxCloseEvent& event);

    wxRadioBox* m_RadioBox = nullptr;
    wxConfigBase* m_Config = nullptr;
};
