#include "common/UserInterface.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace {

class ToolkitUserInterface : public bxUserInterface {
public:
    int ShowMessage(const wxString& message, const wxString& caption, long style,
                    wxWindow* parent) override
    {
        return wxMessageBox(message, caption, style | wxCENTRE, parent);
    }

    wxString ChooseFileToOpen(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                              const wxString& defaultFile, const wxString& wildcard, long style,
                              const wxString& name) override
    {
        return Choose(parent, message, defaultDir, defaultFile, wildcard, style | wxFD_OPEN, name);
    }

    wxString ChooseFileToSave(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                              const wxString& defaultFile, const wxString& wildcard, long style,
                              const wxString& name) override
    {
        return Choose(parent, message, defaultDir, defaultFile, wildcard, style | wxFD_SAVE, name);
    }

private:
    static wxString Choose(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                           const wxString& defaultFile, const wxString& wildcard, long style,
                           const wxString& name)
    {
        wxFileDialog dialog(parent, message, defaultDir, defaultFile, wildcard, style,
                            wxDefaultPosition, wxDefaultSize, name);
        return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
    }
};

ToolkitUserInterface g_ToolkitUserInterface;
bxUserInterface* g_InstalledUserInterface = nullptr;

}  // namespace

bxUserInterface& bxGetUserInterface()
{
    return g_InstalledUserInterface ? *g_InstalledUserInterface : g_ToolkitUserInterface;
}

void bxSetUserInterface(bxUserInterface* userInterface) { g_InstalledUserInterface = userInterface; }
