#include "app/WholeFile.h"

#include "common/support/UpdateRecord.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/log.h>

bool bxWriteWholeFile(const wxString& path, const std::string& text, std::string& error)
{
    // The reason goes into the caller's box, not into a second one.
    wxLogNull quiet;
    wxFFile file;
    if (!file.Open(path, "wb")) {
        error = bxUtf8(wxSysErrorMsgStr());
        return false;
    }
    const bool written = file.Write(text.data(), text.size()) == text.size();
    if (!file.Close() || !written) {
        error = bxUtf8(wxSysErrorMsgStr());
        wxRemoveFile(path);
        return false;
    }
    return true;
}
