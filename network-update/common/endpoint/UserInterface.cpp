/*
 * Decides which implementation answers the program's boxes and dialogs, and supplies the default
 * behaviour. The installed and the front end's pointers are kept apart, so clearing the first
 * uncovers the second; the logging object behind both means that a caller gets a valid reference
 * even before any setup. The base class defaults go through the virtual ShowMessage and so appear
 * in the manner of the implementation in use.
 */
#include "common/endpoint/UserInterface.h"

#include <wx/debug.h>
#include <wx/defs.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace {

// Without a front end's service (a test, a tool): messages go to the log,
// questions are answered No, file choices are cancelled.
class LoggingUserInterface : public bxUserInterface {
public:
    int ShowMessage(const wxString& message, const wxString& caption, long style, wxWindow*) override
    {
        wxLogMessage("%s: %s", caption, message);
        // Tested before wxCANCEL: a box with Yes, No and Cancel answers wxNO.
        if (style & wxYES_NO)
            return wxNO;
        return (style & wxCANCEL) ? wxCANCEL : wxOK;
    }
    wxString ChooseFileToOpen(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        return wxString();
    }
    wxString ChooseFileToSave(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        return wxString();
    }
};

LoggingUserInterface g_LoggingUserInterface;
bxUserInterface* g_FrontEndUserInterface = nullptr;
bxUserInterface* g_InstalledUserInterface = nullptr;

}  // namespace

// A count, not a flag, so that scopes can nest: when an inner one ends, 2 falls to 1 and
// IsActive() stays true.
int bxModalFreeScope::s_Depth = 0;

bool bxUserInterface::ConfirmUpdate(const wxString& question, wxWindow* parent)
{
    return ShowMessage(question, _("Confirm"), wxYES_NO | wxICON_QUESTION, parent) == wxYES;
}

void bxUserInterface::ShowRunResults(const wxString& summary, const std::vector<bxUpdateRecord>&, wxWindow* parent)
{
    ShowMessage(summary, _("Message"), wxOK | wxICON_INFORMATION, parent);
}

bxUserInterface& bxGetUserInterface()
{
    // Checked before the choice, so it also fires where the logging implementation would serve.
    wxASSERT_MSG(!bxModalFreeScope::IsActive(),
                 "a box or dialog opened inside the update endpoint's socket handler or tick: "
                 "raise it through the endpoint's prompt queue");
    if (g_InstalledUserInterface)
        return *g_InstalledUserInterface;
    return g_FrontEndUserInterface ? *g_FrontEndUserInterface : g_LoggingUserInterface;
}

void bxSetUserInterface(bxUserInterface* userInterface) { g_InstalledUserInterface = userInterface; }

void bxSetFrontEndUserInterface(bxUserInterface* userInterface) { g_FrontEndUserInterface = userInterface; }
