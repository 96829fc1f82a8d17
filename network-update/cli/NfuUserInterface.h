// How the endpoint reaches the user of nfu: messages go to standard error
// (unless --quiet) in nfu's own words, and the files it would ask for come
// from the command line. Nothing ever opens a window. The texts the
// endpoint words for the window's boxes (a restart of the computer, a
// success box) are either said by nfu itself where it knows more, or put in
// nfu's words here. The toolkit's own log lines reach standard error only
// with --verbose (bxNfuLog).
#pragma once

#include "common/endpoint/UserInterface.h"

#include <wx/log.h>

#include <cstdio>
#include <set>
#include <vector>

class bxNfuUserInterface : public bxUserInterface {
public:
    explicit bxNfuUserInterface(bool quiet) : m_Quiet(quiet) { bxSetUserInterface(this); }
    ~bxNfuUserInterface() override { bxSetUserInterface(nullptr); }

    // "nfu: <message>" on standard error; a question is answered No.
    int ShowMessage(const wxString& message, const wxString& caption, long style, wxWindow* parent) override;
    // The file given on the command line.
    wxString ChooseFileToOpen(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override;
    wxString ChooseFileToSave(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override;

    void SetFileToOpen(const wxString& path) { m_OpenPath = path; }
    void SetFileToSave(const wxString& path) { m_SavePath = path; }
    // How often the endpoint asked where to save.
    int GetSaveRequests() const { return m_SaveRequests; }
    // Every message the endpoint gave, also the ones --quiet kept quiet or
    // nfu says itself.
    const std::vector<wxString>& GetMessages() const { return m_Messages; }
    // A message that nfu says in its own words elsewhere (a device's failure
    // in the progress and the summary): not shown again.
    void SaidElsewhere(const wxString& message) { m_SaidElsewhere.insert(message); }

    // What nfu says for a message of the endpoint: nfu's own words for the
    // window's texts, empty for those nfu says itself where it knows more,
    // the message itself for all others.
    static wxString InOwnWords(const wxString& message);

private:
    bool m_Quiet;
    wxString m_OpenPath;
    wxString m_SavePath;
    int m_SaveRequests = 0;
    std::vector<wxString> m_Messages;
    std::set<wxString> m_SaidElsewhere;
};

// The toolkit's log in nfu: nothing on standard error unless --verbose, then
// "nfu: debug: <text>" (the toolkit's time stamps and its "Error:" words
// left out). What goes wrong nfu says itself.
class bxNfuLog : public wxLog {
public:
    // `stream`: standard error (tests pass their own).
    explicit bxNfuLog(bool verbose, FILE* stream = stderr) : m_Verbose(verbose), m_Stream(stream) {}

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override;

private:
    bool m_Verbose;
    FILE* m_Stream;
};
