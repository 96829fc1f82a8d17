// How the update endpoint and the device dialogs reach the user: message
// boxes and file choices. By default they are the toolkit's modal message
// boxes and file dialogs; tests install an implementation that records and
// answers, and another front end may install its own.
#pragma once

#include <wx/string.h>

class wxWindow;

class bxUserInterface {
public:
    virtual ~bxUserInterface() = default;

    // A modal, centred message box. style: buttons and icon as for
    // wxMessageBox (wxOK | wxICON_INFORMATION, ...); returns its answer
    // (wxOK, wxYES, wxNO, wxCANCEL).
    virtual int ShowMessage(const wxString& message, const wxString& caption, long style,
                            wxWindow* parent) = 0;

    // A modal open-file dialog; style as for wxFileDialog. Returns the chosen
    // full path, or the empty text when the user cancels.
    virtual wxString ChooseFileToOpen(wxWindow* parent, const wxString& message,
                                      const wxString& defaultDir, const wxString& defaultFile,
                                      const wxString& wildcard, long style, const wxString& name) = 0;

    // A modal save-file dialog; as ChooseFileToOpen.
    virtual wxString ChooseFileToSave(wxWindow* parent, const wxString& message,
                                      const wxString& defaultDir, const wxString& defaultFile,
                                      const wxString& wildcard, long style, const wxString& name) = 0;
};

// The implementation in use: the one installed last, else the toolkit's.
bxUserInterface& bxGetUserInterface();

// Installs an implementation (not owned); null goes back to the toolkit's.
void bxSetUserInterface(bxUserInterface* userInterface);
