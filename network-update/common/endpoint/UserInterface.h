// How the update endpoint and the window's dialogs reach the user: message
// boxes and file choices. The window installs the toolkit's modal boxes and
// file dialogs (app/ToolkitUserInterface), nfu its own lines on standard
// error; tests install one that records and answers. Without one, messages
// go to the log and every question is answered No.
#pragma once

#include "common/support/UpdateRecord.h"

#include <wx/string.h>

#include <vector>

class wxWindow;

class bxUserInterface {
public:
    virtual ~bxUserInterface() = default;

    // A modal, centred message box. style: the toolkit's button and icon
    // flags (wxOK | wxICON_INFORMATION, ...); returns the answer (wxOK,
    // wxYES, wxNO, wxCANCEL).
    virtual int ShowMessage(const wxString& message, const wxString& caption, long style,
                            wxWindow* parent) = 0;

    // A modal open-file dialog; style: the toolkit's wxFD_ flags. Returns the chosen
    // full path, or the empty text when the user cancels.
    virtual wxString ChooseFileToOpen(wxWindow* parent, const wxString& message,
                                      const wxString& defaultDir, const wxString& defaultFile,
                                      const wxString& wildcard, long style, const wxString& name) = 0;

    // The firmware file dialog: as ChooseFileToOpen, with the number of
    // devices updated at once (`parallel`, 1 to 64) and the firmware text
    // the devices should report afterwards (`expectedFirmware`, empty: any)
    // beside the file: the proposals in, the choices out. By default only
    // the file is asked for.
    virtual wxString ChooseFirmwareFile(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                        const wxString& wildcard, long style, const wxString& name, int& parallel,
                                        wxString& expectedFirmware)
    {
        (void)parallel;
        (void)expectedFirmware;
        return ChooseFileToOpen(parent, message, wxString(), defaultFile, wildcard, style, name);
    }

    // Asks once before an update run touches the first device, naming the
    // image and the number of devices; true to go on. By default a Yes/No
    // box with the caption "Confirm", Yes the default.
    virtual bool ConfirmUpdate(const wxString& question, wxWindow* parent);

    // The end of an update run with more than one device at a time: what
    // became of each device (`records`, in pool order), and the same as
    // text (`summary`). By default the text in a box with the caption
    // "Message"; the window shows the records in a results dialog.
    virtual void ShowRunResults(const wxString& summary, const std::vector<bxUpdateRecord>& records,
                                wxWindow* parent);

    // A modal save-file dialog; as ChooseFileToOpen.
    virtual wxString ChooseFileToSave(wxWindow* parent, const wxString& message,
                                      const wxString& defaultDir, const wxString& defaultFile,
                                      const wxString& wildcard, long style, const wxString& name) = 0;
};

// The implementation in use: the one installed last, else the front end's.
// Asserts when called while a bxModalFreeScope is active.
bxUserInterface& bxGetUserInterface();

// Installs an implementation (not owned); null goes back to the front end's.
void bxSetUserInterface(bxUserInterface* userInterface);

// The front end's own implementation (not owned), which serves whenever no
// other is installed: the window's boxes and dialogs. Without one, messages
// go to the log and questions are answered No.
void bxSetFrontEndUserInterface(bxUserInterface* userInterface);

// Marks code that runs inside the update endpoint's socket handler or timer
// tick. A modal box opened there would run its nested event loop inside that
// callback, and on GTK the callback's source is not dispatched again until the
// box closes: no datagram would be read, or no tick would run, while a person
// reads the box. Such boxes go through the endpoint's prompt queue instead;
// reaching for the user interface inside the scope is a programming error.
class bxModalFreeScope {
public:
    bxModalFreeScope() { ++s_Depth; }
    ~bxModalFreeScope() { --s_Depth; }
    bxModalFreeScope(const bxModalFreeScope&) = delete;
    bxModalFreeScope& operator=(const bxModalFreeScope&) = delete;

    static bool IsActive() { return s_Depth > 0; }

private:
    static int s_Depth;
};
