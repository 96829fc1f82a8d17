// How the endpoint reaches the user of nfu: messages go to standard error
// (unless --quiet), and the files it would ask for come from the command
// line. Nothing ever opens a window.
#pragma once

#include "common/endpoint/UserInterface.h"

#include <cstdio>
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
    // Every message the endpoint gave, also the ones --quiet kept quiet.
    const std::vector<wxString>& GetMessages() const { return m_Messages; }

private:
    bool m_Quiet;
    wxString m_OpenPath;
    wxString m_SavePath;
    int m_SaveRequests = 0;
    std::vector<wxString> m_Messages;
};
