#include "common/UserInterface.h"

#include <wx/debug.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace {

const char* const PARALLEL_CONTROL = "parallel";
// What the extra control of the next firmware dialog proposes: the toolkit
// calls the creator without context.
int g_ParallelProposal = 1;

// "Devices updated at once" beside the file choice.
wxWindow* CreateParallelControl(wxWindow* parent)
{
    auto* panel = new wxPanel(parent);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(panel, wxID_ANY, _("Devices updated at once")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             8);
    auto* spin = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                1, 64, g_ParallelProposal);
    spin->SetName(PARALLEL_CONTROL);
    row->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
    // GTK gives the extra control the size it has: without fitting, the
    // label and most of the field were cut off.
    panel->SetSizerAndFit(row);
    return panel;
}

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

    wxString ChooseFirmwareFile(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                const wxString& wildcard, long style, const wxString& name, int& parallel) override
    {
        g_ParallelProposal = parallel;
        wxFileDialog dialog(parent, message, wxEmptyString, defaultFile, wildcard, style | wxFD_OPEN,
                            wxDefaultPosition, wxDefaultSize, name);
        dialog.SetExtraControlCreator(&CreateParallelControl);
        if (dialog.ShowModal() != wxID_OK)
            return wxString();
        if (wxWindow* extra = dialog.GetExtraControl())
            if (auto* spin = wxDynamicCast(extra->FindWindow(PARALLEL_CONTROL), wxSpinCtrl))
                parallel = spin->GetValue();
        return dialog.GetPath();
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
