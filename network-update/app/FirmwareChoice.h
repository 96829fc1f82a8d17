// The Update command's questions before a run: the firmware file (beside it
// how many devices are updated at once and the firmware they should report
// afterwards), the image read from it, and the confirmation naming the image
// and the number of devices. Then the endpoint's update run starts.
#pragma once

#include <wx/string.h>

class bxFirmwareImage;
class bxUpdateSocket;
class wxWindow;

class bxFirmwareChoice {
public:
    // `parent`: of the dialogs and boxes (null: none).
    bxFirmwareChoice(bxUpdateSocket& endpoint, wxWindow* parent);

    // Asks, loads and starts the update of the selected devices; true when it
    // started. Only when the endpoint is idle and its socket works (else the
    // user is told so before a file is asked for); nothing starts when the
    // user cancels, the file is no image, or something else started while a
    // question was open.
    bool ChooseAndStart();

    // The file the dialog proposes: the last one chosen.
    const wxString& GetPath() const { return m_Path; }
    void SetPath(const wxString& path) { m_Path = path; }

private:
    // The file dialog; the empty text when cancelled.
    wxString ChooseFile();
    // False, having told the user why, when the file cannot be used.
    bool Load(const wxString& path, bxFirmwareImage& image);
    bool Confirm(const bxFirmwareImage& image);

    bxUpdateSocket& m_Endpoint;
    wxWindow* m_Parent;
    wxString m_Path;
};
