#include "common/UserInterface.h"

#include <wx/debug.h>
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

int bxModalFreeScope::s_Depth = 0;

bxUserInterface& bxGetUserInterface()
{
    wxASSERT_MSG(!bxModalFreeScope::IsActive(),
                 "a box or dialog opened inside the update endpoint's socket handler or tick: "
                 "raise it through the endpoint's prompt queue");
    return g_InstalledUserInterface ? *g_InstalledUserInterface : g_ToolkitUserInterface;
}

void bxSetUserInterface(bxUserInterface* userInterface) { g_InstalledUserInterface = userInterface; }
