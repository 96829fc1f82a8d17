#include "app/ScreenshotSaving.h"

#include "common/endpoint/EndpointListener.h"
#include "common/endpoint/PromptQueue.h"
#include "common/endpoint/UserInterface.h"

#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/intl.h>

namespace {

const char* const BITMAP_WILDCARD = "Bitmap (*bmp)|*bmp";

}  // namespace

void bxOfferScreenshot(bxPromptQueue& prompts, wxWindow* parent, const bxScreenshot& screenshot)
{
    std::vector<uint8_t> bitmap = screenshot.bitmap;
    prompts.Raise([parent, bitmap] {
        const wxString path = bxGetUserInterface().ChooseFileToSave(parent, _("title"), wxEmptyString, "image.bmp",
                                                                    BITMAP_WILDCARD, wxFD_SAVE, "filedlg");
        if (path.empty())
            return;
        wxFile file;
        if (!file.Create(path, true))
            return;  // the toolkit has logged why
        file.Write(bitmap.data(), bitmap.size());
    });
}
