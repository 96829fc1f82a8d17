/*
 * Turns the endpoint's message boxes and file dialogs into standard error lines and preset
 * answers. ShowMessage records a message, lets InOwnWords reword or drop it, and prints what
 * remains after Printable has cleaned it. The file choosers return paths stored beforehand, so
 * these must be set before the endpoint asks. The log class prints separately, through its own
 * stream and switch.
 */
#include "cli/NfuUserInterface.h"

#include "common/endpoint/DeviceFacts.h"
#include "cli/TextTable.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

// Messages are recognised by their translated text, so each literal must match the endpoint's
// wording exactly and both must be translated in the same language. A text that matches none comes
// back unchanged.
wxString bxNfuUserInterface::InOwnWords(const wxString& message)
{
    // Said by nfu itself, with what it knows: the port (Prepare), the
    // outcome of a MAC/serial assignment and of a screenshot request (their
    // commands), the devices not updated (each device's line and the
    // summary).
    const wxString saidByNfu[] = {
        _("Error initializing the Firmware Update Socket.\n"
          "There might be another Pellmora or Drossel application running.\n"
          "Another solution might be to switch of your Firewall and restart your computer."),
        _("MAC And Serial Succesfully set!"),
        _("Failed Setting MAC And Serial"),
        _("unable to set macaddress"),
        _("The device did not send a screenshot."),
        _("socket error"),
        _("Some of the devices are not updated because the selected firmware is not suitable for them"),
        _("Some of the devices are not updated because their IP address is not known"),
    };
    for (const wxString& text : saidByNfu)
        if (message == text)
            return wxString();
    if (message == _("ip broadcast failed"))
        return _("the socket does not allow broadcasts: devices may not be found");
    if (message == _("ip reuse failed"))
        return _("the socket does not allow another program on UDP port 6464");
    return message;
}

int bxNfuUserInterface::ShowMessage(const wxString& message, const wxString&, long style, wxWindow*)
{
    m_Messages.push_back(message);
    wxString text = InOwnWords(message);
    // The lookup uses the endpoint's original message, not the reworded text, so SaidElsewhere
    // must be given the original too.
    if (!m_Quiet && !text.empty() && m_SaidElsewhere.count(message) == 0) {
        // Gives every line its own prefix: "a\nb" prints as "nfu: a" and "nfu: b".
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
    // Counted even when no path was set, so a request to save can be told from none.
    ++m_SaveRequests;
    return m_SavePath;
}

void bxNfuLog::DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&)
{
    if (!m_Verbose)
        return;
    // wxLog levels rise as severity falls, so the first test also takes in fatal errors, and
    // whatever lies beyond a warning is shown as debug.
    const char* kind = level <= wxLOG_Error ? "error" : level == wxLOG_Warning ? "warning" : "debug";
    std::fprintf(m_Stream, "nfu: %s: %s\n", kind, bxTextTable::Printable(bxUtf8(text)).c_str());
    std::fflush(m_Stream);
}
