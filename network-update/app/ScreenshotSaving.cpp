/*
 * Proposes a file name for a received picture and queues a prompt that asks for the path and
 * writes the file. The prompt carries its own copies of the bytes and the name, so it needs
 * neither argument once it runs; parent is kept as a plain pointer and must still be valid then.
 */
#include "app/ScreenshotSaving.h"

#include "app/WholeFile.h"
#include "common/endpoint/EndpointListener.h"
#include "common/endpoint/PromptQueue.h"
#include "common/endpoint/UserInterface.h"

#include <wx/filedlg.h>
#include <wx/intl.h>

#include <string>

namespace {

const char* const BITMAP_WILDCARD = "Bitmap (*bmp)|*bmp";

}  // namespace

wxString bxScreenshotFileName(const wxString& deviceName, const wxDateTime& when)
{
    wxString name = deviceName.Strip(wxString::both);
    // A name of blanks only is empty after the strip and gets the substitute too.
    if (name.empty())
        name = "screenshot";
    // Replaces character by character, so the length stays: "Pump 3/4" becomes "Pump 3_4".
    for (wxString::iterator c = name.begin(); c != name.end(); ++c)
        if (*c < 0x20 || *c == 0x7F || wxString("\\/:*?\"<>|").Find(*c) != wxNOT_FOUND)
            *c = '_';
    return name + "-" + when.Format("%Y%m%d-%H%M") + ".bmp";
}

void bxOfferScreenshot(bxPromptQueue& prompts, wxWindow* parent, const bxScreenshot& screenshot,
                       const wxString& deviceName)
{
    const std::string bitmap(screenshot.bitmap.begin(), screenshot.bitmap.end());
    // The time is taken when the picture is offered, not when the user gets to answer.
    const wxString proposal = bxScreenshotFileName(deviceName, wxDateTime::Now());
    prompts.Raise([parent, bitmap, proposal] {
        const wxString caption = _("Save Screenshot");
        const wxString path = bxGetUserInterface().ChooseFileToSave(
            parent, caption, wxEmptyString, proposal, BITMAP_WILDCARD, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, "filedlg");
        if (path.empty())
            return;
        std::string error;
        if (!bxWriteWholeFile(path, bitmap, error))
            bxGetUserInterface().ShowMessage(
                wxString::Format(_("The screenshot could not be saved to %s: %s"), path,
                                 wxString::FromUTF8(error.c_str())),
                caption, wxOK | wxICON_ERROR, parent);
    });
}
