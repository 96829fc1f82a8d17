#include "cli/NfuUserInterface.h"

#include "common/endpoint/DeviceFacts.h"
#include "cli/TextTable.h"

#include <wx/msgdlg.h>

int bxNfuUserInterface::ShowMessage(const wxString& message, const wxString&, long style, wxWindow*)
{
    m_Messages.push_back(message);
    if (!m_Quiet) {
        wxString text = message;
        text.Replace("\n", "\nnfu: ");
        std::fprintf(stderr, "nfu: %s\n", bxTextTable::Printable(bxUtf8(text), true).c_str());
        std::fflush(stderr);
    }
    return (style & wxYES_NO) ? wxNO : wxOK;
}

wxString bxNfuUserInterface::ChooseFileToOpen(wxWindow*, const wxString&, const wxString&, const wxString&,
                                              const wxString&, long, const wxString&)
{
    return m_OpenPath;
}

wxString bxNfuUserInterface::ChooseFileToSave(wxWindow*, const wxString&, const wxString&, const wxString&,
                                              const wxString&, long, const wxString&)
{
    ++m_SaveRequests;
    return m_SavePath;
}
