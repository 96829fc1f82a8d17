/*
 * Answers the front end's requests with modal toolkit dialogs, each of which blocks until the user
 * closes it. File choices return the path, or an empty string when cancelled. The firmware dialog
 * needs a detour: its two extra fields are built by a plain function without arguments of its own,
 * so their starting values travel through file-level variables, and their results are read back by
 * control name.
 */
#include "app/ToolkitUserInterface.h"

#include "app/RunResultsDialog.h"

#include <wx/app.h>

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

// These names tie CreateFirmwareControls to ChooseFirmwareFile, which finds the controls by them
// after the dialog closes.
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
    // The controls are children of the panel and the panel a child of the dialog, so the toolkit
    // destroys them and nothing here deletes them.
    auto* panel = new wxPanel(parent);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(panel, wxID_ANY, _("Devices updated at once")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto* spin = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                                64, g_ParallelProposal);
    spin->SetName(PARALLEL_CONTROL);
    row->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    row->Add(new wxStaticText(panel, wxID_ANY, _("Firmware after the update")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             8);
    auto* expected = new wxTextCtrl(panel, wxID_ANY, g_ExpectedFirmwareProposal);
    expected->SetName(EXPECTED_FIRMWARE_CONTROL);
    expected->SetHint(_("(any)"));
    // Measured in the field's own font, so the room for twelve wide characters follows the font
    // size; -1 leaves the height to the toolkit.
    expected->SetMinSize(wxSize(expected->GetTextExtent("MMMMMMMMMMMM").x, -1));
    row->Add(expected, 1, wxALIGN_CENTER_VERTICAL);
    // GTK gives the extra control the size it has: without fitting, the
    // label and most of the field were cut off.
    panel->SetSizerAndFit(row);
    return panel;
}

}  // namespace

int bxToolkitUserInterface::ShowMessage(const wxString& message, const wxString& caption, long style, wxWindow* parent)
{
    return wxMessageBox(message, caption, style | wxCENTRE, parent);
}

wxString bxToolkitUserInterface::ChooseFileToOpen(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                                                  const wxString& defaultFile, const wxString& wildcard, long style,
                                                  const wxString& name)
{
    return Choose(parent, message, defaultDir, defaultFile, wildcard, style | wxFD_OPEN, name);
}

// parallel and expectedFirmware go both ways: they come in as proposals and go out as the user's
// choice. Cancelling leaves both untouched.
wxString bxToolkitUserInterface::ChooseFirmwareFile(wxWindow* parent, const wxString& message,
                                                    const wxString& defaultFile, const wxString& wildcard, long style,
                                                    const wxString& name, int& parallel, wxString& expectedFirmware)
{
    // Must be set before the dialog is shown, since the creator function reads them when it builds
    // the controls.
    g_ParallelProposal = parallel;
    g_ExpectedFirmwareProposal = expectedFirmware;
    wxFileDialog dialog(parent, message, wxEmptyString, defaultFile, wildcard, style | wxFD_OPEN, wxDefaultPosition,
                        wxDefaultSize, name);
    dialog.SetExtraControlCreator(&CreateFirmwareControls);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    // Without an extra control, or with one of the two not found, the caller's value stays as it
    // was: wxDynamicCast yields null for a missing window or another class.
    if (wxWindow* extra = dialog.GetExtraControl()) {
        if (auto* spin = wxDynamicCast(extra->FindWindow(PARALLEL_CONTROL), wxSpinCtrl))
            parallel = spin->GetValue();
        if (auto* text = wxDynamicCast(extra->FindWindow(EXPECTED_FIRMWARE_CONTROL), wxTextCtrl))
            expectedFirmware = text->GetValue().Strip(wxString::both);
    }
    return dialog.GetPath();
}

wxString bxToolkitUserInterface::ChooseFileToSave(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                                                  const wxString& defaultFile, const wxString& wildcard, long style,
                                                  const wxString& name)
{
    return Choose(parent, message, defaultDir, defaultFile, wildcard, style | wxFD_SAVE, name);
}

// Shared by opening and saving, which differ only in the flag their callers add to the style. The
// empty result means cancelled.
wxString bxToolkitUserInterface::Choose(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                                        const wxString& defaultFile, const wxString& wildcard, long style,
                                        const wxString& name)
{
    wxFileDialog dialog(parent, message, defaultDir, defaultFile, wildcard, style, wxDefaultPosition, wxDefaultSize,
                        name);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

void bxToolkitUserInterface::Install()
{
    // Created at the first call and kept until the program ends, so the registered pointer stays
    // valid; a second call registers the same object again.
    static bxToolkitUserInterface toolkit;
    bxSetFrontEndUserInterface(&toolkit);
}

// The summary is not used; the dialog is made from the records alone.
void bxToolkitUserInterface::ShowRunResults(const wxString&, const std::vector<bxUpdateRecord>& records,
                                            wxWindow* parent)
{
    // Without a parent the application's top window is used, so wxTheApp must exist in that case.
    // The dialog may live on the stack because ShowModal returns only after it is closed.
    bxRunResultsDialog dialog(parent ? parent : wxTheApp->GetTopWindow(), records);
    dialog.ShowModal();
}
