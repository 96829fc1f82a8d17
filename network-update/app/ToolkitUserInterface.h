// The window's way to reach the user: the toolkit's modal message boxes and
// file dialogs, the firmware dialog with its two extra fields. Installed by
// the application at start; tests that need real dialogs install it too.
#pragma once

#include "common/endpoint/UserInterface.h"

class bxToolkitUserInterface : public bxUserInterface {
public:
    // Makes the one instance the front end's user interface.
    static void Install();

    int ShowMessage(const wxString& message, const wxString& caption, long style, wxWindow* parent) override;
    wxString ChooseFileToOpen(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                              const wxString& defaultFile, const wxString& wildcard, long style,
                              const wxString& name) override;
    // With "Devices updated at once" and "Firmware after the update" beside
    // the file choice.
    wxString ChooseFirmwareFile(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                const wxString& wildcard, long style, const wxString& name, int& parallel,
                                wxString& expectedFirmware) override;
    // The results dialog ("Update Results").
    void ShowRunResults(const wxString& summary, const std::vector<bxUpdateRecord>& records,
                        wxWindow* parent) override;
    wxString ChooseFileToSave(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                              const wxString& defaultFile, const wxString& wildcard, long style,
                              const wxString& name) override;

private:
    static wxString Choose(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                           const wxString& defaultFile, const wxString& wildcard, long style, const wxString& name);
};
