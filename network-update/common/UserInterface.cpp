/*
 * Shows message boxes and file choices as modal wxWidgets dialogs, and hands out the
 * implementation that callers go through. bxGetUserInterface returns the installed one, or the
 * static toolkit one when none is installed. The firmware choice adds two controls to the file
 * dialog: their proposals travel through file-level variables, and their values are found again by
 * control name after the user confirms.
 */
#include "common/UserInterface.h"

#include <wx/debug.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// These names tie CreateFirmwareControls to ChooseFirmwareFile, which looks the controls up by
// them after the dialog has closed.
const char* const PARALLEL_CONTROL = "parallel";
const char* const EXPECTED_FIRMWARE_CONTROL = "expected_firmware";
// What the extra controls of the next firmware dialog propose: the toolkit
// calls the creator without context.
int g_ParallelProposal = 1;
wxString g_ExpectedFirmwareProposal;

// "Devices updated at once" and "Firmware after the update" beside the
// file choice.
wxWindow* CreateFirmwareControls(wxWindow* parent)
{
    auto* panel = new wxPanel(parent);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(panel, wxID_ANY, _("Devices updated at once")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             8);
    // The range 1 to 64 bounds what the user can choose, and so what ChooseFirmwareFile hands back
    // as `parallel`.
    auto* spin = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                1, 64, g_ParallelProposal);
    spin->SetName(PARALLEL_CONTROL);
    row->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    row->Add(new wxStaticText(panel, wxID_ANY, _("Firmware after the update")), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto* expected = new wxTextCtrl(panel, wxID_ANY, g_ExpectedFirmwareProposal);
    expected->SetName(EXPECTED_FIRMWARE_CONTROL);
    expected->SetHint(_("(any)"));
    // At least as wide as twelve capital M in the field's own font; -1 leaves the height to the
    // toolkit.
    expected->SetMinSize(wxSize(expected->GetTextExtent("MMMMMMMMMMMM").x, -1));
    row->Add(expected, 1, wxALIGN_CENTER_VERTICAL);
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

    // `parallel` and `expectedFirmware` go both ways: they hold the proposals on entry and the
    // user's choices on return. A cancelled dialog returns the empty text and leaves both as they
    // were.
    wxString ChooseFirmwareFile(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                const wxString& wildcard, long style, const wxString& name, int& parallel,
                                wxString& expectedFirmware) override
    {
        // Both proposals must be stored before ShowModal(), because the creator reads them when
        // the dialog builds its extra controls.
        g_ParallelProposal = parallel;
        g_ExpectedFirmwareProposal = expectedFirmware;
        wxFileDialog dialog(parent, message, wxEmptyString, defaultFile, wildcard, style | wxFD_OPEN,
                            wxDefaultPosition, wxDefaultSize, name);
        dialog.SetExtraControlCreator(&CreateFirmwareControls);
        if (dialog.ShowModal() != wxID_OK)
            return wxString();
        // The values are read while `dialog` still exists, since it owns the controls. If the
        // extra panel or one of its controls is not found, the matching argument keeps its
        // proposal.
        if (wxWindow* extra = dialog.GetExtraControl()) {
            if (auto* spin = wxDynamicCast(extra->FindWindow(PARALLEL_CONTROL), wxSpinCtrl))
                parallel = spin->GetValue();
            // Surrounding blanks are removed, so " 2.1 " becomes "2.1" and a field of blanks
            // becomes empty. The hint is not part of the value.
            if (auto* text = wxDynamicCast(extra->FindWindow(EXPECTED_FIRMWARE_CONTROL), wxTextCtrl))
                expectedFirmware = text->GetValue().Strip(wxString::both);
        }
        return dialog.GetPath();
    }

    wxString ChooseFileToSave(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                              const wxString& defaultFile, const wxString& wildcard, long style,
                              const wxString& name) override
    {
        return Choose(parent, message, defaultDir, defaultFile, wildcard, style | wxFD_SAVE, name);
    }

private:
    // Shared by the open and save choices, which differ only in the wxFD_ flag they add to
    // `style`.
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

// Asks through the virtual ShowMessage, so an installed implementation answers this question too.
// Any answer but wxYES counts as a refusal.
bool bxUserInterface::ConfirmUpdate(const wxString& question, wxWindow* parent)
{
    return ShowMessage(question, _("Confirm"), wxYES_NO | wxICON_QUESTION, parent) == wxYES;
}

bxUserInterface& bxGetUserInterface()
{
    // Checked before the implementation is chosen, so a call from inside the scope is also caught
    // when tests have installed their own. It reports only in builds with wxWidgets assertions
    // enabled; otherwise the call goes on.
    wxASSERT_MSG(!bxModalFreeScope::IsActive(),
                 "a box or dialog opened inside the update endpoint's socket handler or tick: "
                 "raise it through the endpoint's prompt queue");
    return g_InstalledUserInterface ? *g_InstalledUserInterface : g_ToolkitUserInterface;
}

void bxSetUserInterface(bxUserInterface* userInterface) { g_InstalledUserInterface = userInterface; }
